// Geometry helpers of the host: the distance from a point to a line, and splines broken into lines.
#pragma once

#include <afxtempl.h>

#include "cam_types.h"

// Distance from the point to the line. infinite false: to the segment between the two end points
// (the foot is clamped to them, and is exactly an end point where it clamps); true: to the unbounded
// line through them. A line whose end points coincide acts as its first end point. *foot receives
// the nearest point.
KELVO_EXPORT double dist_p_line_3d(const p_3d& point, const l_3d& line, p_3d& foot, bool infinite);

// Appends to *lines the chords of a polyline that follows the spline entity within the tolerance:
// no point of the curve lies farther than the tolerance from its chord (judged by the control
// points of the chord's piece of curve, which bound it), in the curve's direction, rational
// splines included; where weights of both signs leave no bound, the piece is halved. Whatever
// the tolerance, a spline gives at most 65536 lines (or one a span, for a spline of more spans);
// where that bound stops the refinement, the lines are as fine as it allows. A tolerance of 0 or
// below breaks the spline that finely, but chords that lie on the curve stay whole: no tolerance
// is taken finer than the rounding of the curve's points, 64 x DBL_EPSILON x the largest coordinate
// of its control points, so a straight spline gives one line a span. False, appending nothing,
// for a tolerance that is not a number or is infinitely large, a null list, an entity that is no
// spline or a spline of fewer than two points.
KELVO_EXPORT bool break_spline_const_error_lines(const ent* entity, double tolerance, CArray<l_3d>* lines);
