// Curves as polylines: arcs of the host's arc record and splines from their knots and weights.
#pragma once

#include <array>
#include <vector>

#include "cam_types.h"

namespace camhost {

// World points along the arc (its centre in the coordinates of its view), segments at most
// maxStep radians apart; the first and last point are the arc's ends.
KELVO_EXPORT std::vector<P3D> ArcPolyline(const a_3d& arc, double maxStep = 0.05);
// The spline at parameter t of its knot range (clamped to it); the curve's first point when it has
// fewer than two points.
KELVO_EXPORT P3D SplinePoint(const SplineCurve& curve, double t);
// World points along the spline, `segments` steps evenly over its parameter range.
KELVO_EXPORT std::vector<P3D> SplinePolyline(const SplineCurve& curve, int segments = 64);
// The distinct knot values over the spline's parameter range, ascending: the ends of its spans,
// within each of which the curve is one polynomial piece. Empty for fewer than two points.
KELVO_EXPORT std::vector<double> SplineKnotBreaks(const SplineCurve& curve);

// One span of a spline as a Bezier curve over [t0, t1]: its degree + 1 control points in
// homogeneous coordinates (x*w, y*w, z*w, w), w 1 for a non-rational spline.
struct SplineBezier {
    double t0 = 0, t1 = 0;
    std::vector<std::array<double, 4>> points;
};
// The spline's spans as Bezier curves, in the order of SplineKnotBreaks. Empty for fewer than two
// points or a knot range of no length.
KELVO_EXPORT std::vector<SplineBezier> SplineBezierSpans(const SplineCurve& curve);
// The two halves of a Bezier curve split at the middle of its parameter range.
KELVO_EXPORT void SplitBezier(const SplineBezier& whole, SplineBezier& first, SplineBezier& second);

}  // namespace camhost
