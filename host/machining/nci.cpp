// The part's binary NCI file: sections of fixed-size records, one section per operation.
#include "cam_operations.h"

namespace camhost {

bool RegenerateHostOperation(operation&) { return false; }

}  // namespace camhost
