// The main operation list as text, for the "operations" script verb and its tests.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

namespace camhost {

// One line per operation, in list order: id, operation text, group name, selection, operation
// number and NCI file name, e.g. `operation 2 "Finish" in "Pocket": selected, number 1, NCI "a.nci"`.
KELVO_EXPORT std::vector<std::string> OperationListText();

}  // namespace camhost
