// The host's graphics window as the modules reach it: temporary graphics and repaints.
#pragma once

#include <windows.h>

#include "cam_types.h"

// Temporary axes at origin in the orientation of matrix (rows: X, Y, Z), drawn at a size relative
// to the window; the id of the temporary item, or -1.
KELVO_EXPORT int GrTempAddAxes(const matrix_33& matrix, const p_3d& origin, double size);
KELVO_EXPORT void GrTempRemove(int id);
KELVO_EXPORT void GrTempRemoveAll();
// The number of temporary items on screen (for the host's own checks and tests).
KELVO_EXPORT int GrTempCount();
KELVO_EXPORT void RepaintGraphics(bool hidden = false);
