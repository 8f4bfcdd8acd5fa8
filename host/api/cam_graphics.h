// The host's graphics window as the modules reach it: temporary graphics and repaints.
#pragma once

#include <windows.h>

#include "cam_types.h"

// Temporary graphics: drawn over the part until removed, never stored in it. Every add answers the
// new item's id (1 and up, never reused in a session) or -1. Colours are indices into the part's
// colour table; the sketching calls draw in colour 15 unless told otherwise.

// Temporary axes at origin in the orientation of matrix (rows: X, Y, Z), drawn at a size relative
// to the window (size x the view height); the id of the temporary item, or -1.
KELVO_EXPORT int GrTempAddAxes(const matrix_33& matrix, const p_3d& origin, double size);
// A point marker at a world point.
KELVO_EXPORT int GrTempAddPoint(const p_3d& point, int color = 15);
// A line between two world points.
KELVO_EXPORT int GrTempAddLine(const l_3d& line, int color = 15);
// An arc as the host's arc record describes it (centre in the coordinates of its view); -1 when
// the part lacks the arc's view or the radius is not positive.
KELVO_EXPORT int GrTempAddArc(const a_3d& arc, int color = 15);
// Give an existing temporary line or arc new geometry; false when the id is not a line
// (an arc) on screen or the new arc is not drawable, which leaves the item as it was.
KELVO_EXPORT bool GrTempUpdateLine(int id, const l_3d& line);
KELVO_EXPORT bool GrTempUpdateArc(int id, const a_3d& arc);
// repaint: redraw the graphics window at once.
KELVO_EXPORT void GrTempRemove(int id, bool repaint = false);
KELVO_EXPORT void GrTempRemoveAll();
// The number of temporary items on screen (for the host's own checks and tests).
KELVO_EXPORT int GrTempCount();
KELVO_EXPORT void RepaintGraphics(bool hidden = false);
