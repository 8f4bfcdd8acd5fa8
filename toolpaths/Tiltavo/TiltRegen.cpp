// Regeneration of the tilt operation (not written yet: every regeneration fails).
#include "TiltRegen.h"

int RegenerateTiltToolpath() { return 3; }
