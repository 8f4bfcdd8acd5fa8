// The host's line geometry: point-to-line distance and splines broken into lines within a tolerance.
#include "cam_geometry.h"

#include <cfloat>
#include <cmath>
#include <vector>

#include "graphics/curves.h"

double dist_p_line_3d(const p_3d& point, const l_3d& line, p_3d& foot, bool infinite) {
    const P3D p(point), a(line.ep1), b(line.ep2);
    const P3D d = b - a;
    const double len2 = d.Dot(d);
    // t: where the foot lies along the line, 0 at the first end point and 1 at the second.
    const double t = len2 > 0.0 ? (p - a).Dot(d) / len2 : 0.0;
    if (!infinite && !(t > 0.0))
        foot = a;
    else if (!infinite && t >= 1.0)
        foot = b;
    else
        foot = a + d * t;
    return (p - P3D(foot)).Magnitude();
}

namespace {

constexpr size_t kMaxSplineLines = 65536;
// A point of the curve is a weighted mean of its control points, so its rounding, and that of its
// distance from a chord, stays within some units in the last place of their largest coordinate.
constexpr double kRoundingUnits = 64 * DBL_EPSILON;

// The largest coordinate of the control points, by magnitude: the size the rounding scales with.
double CoordinateSize(const SplineCurve& curve) {
    double size = 0.0;
    for (const p_3d& p : curve.points)
        size = std::fmax(size, std::fmax(std::fabs(p.x), std::fmax(std::fabs(p.y), std::fabs(p.z))));
    return size;
}

struct Knot {
    double t;
    P3D point;
    bool within;  // the chord from here to the next knot follows the curve within the tolerance
};

// Largest distance of the curve from the chord between a and b, at the quarter points between.
double ChordError(const SplineCurve& curve, const Knot& a, const Knot& b) {
    const l_3d chord{a.point, b.point};
    double worst = 0.0;
    for (int k = 1; k <= 3; ++k) {
        const P3D on = camhost::SplinePoint(curve, a.t + (b.t - a.t) * k / 4.0);
        p_3d foot;
        const double d = dist_p_line_3d(on, chord, foot, false);
        if (d > worst) worst = d;
    }
    return worst;
}

}  // namespace

bool break_spline_const_error_lines(const ent* entity, double tolerance, CArray<l_3d>* lines) {
    if (!lines || !entity || entity->kind != ENT_SPLINE || !entity->u.sp.curve) return false;
    if (std::isnan(tolerance) || tolerance == HUGE_VAL) return false;
    const SplineCurve& curve = *entity->u.sp.curve;
    // 0 or below asks for no error at all: every chord that leaves the curve is halved until the
    // bound on lines stops it. Leaving it by no more than rounding does not count, or a straight
    // spline would break as finely as a curved one.
    tolerance = std::fmax(tolerance, kRoundingUnits * CoordinateSize(curve));
    const std::vector<double> breaks = camhost::SplineKnotBreaks(curve);
    if (breaks.size() < 2) return false;

    std::vector<Knot> knots;
    for (double t : breaks) knots.push_back({t, camhost::SplinePoint(curve, t), false});
    // Halve every chord that strays, round by round, so that where the bound stops it the
    // refinement is even along the curve.
    for (;;) {
        std::vector<size_t> split;
        for (size_t i = 0; i + 1 < knots.size(); ++i) {
            Knot& a = knots[i];
            if (a.within) continue;
            const double mid = a.t + (knots[i + 1].t - a.t) / 2.0;
            a.within = !(mid > a.t && mid < knots[i + 1].t) || !(ChordError(curve, a, knots[i + 1]) > tolerance);
            if (!a.within) split.push_back(i);
        }
        if (split.empty() || knots.size() - 1 + split.size() > kMaxSplineLines) break;
        std::vector<Knot> finer;
        finer.reserve(knots.size() + split.size());
        size_t next = 0;
        for (size_t i = 0; i < knots.size(); ++i) {
            finer.push_back(knots[i]);
            if (next < split.size() && split[next] == i) {
                const double mid = knots[i].t + (knots[i + 1].t - knots[i].t) / 2.0;
                finer.push_back({mid, camhost::SplinePoint(curve, mid), false});
                ++next;
            }
        }
        knots.swap(finer);
    }

    bool added = false;
    for (size_t i = 0; i + 1 < knots.size(); ++i) {
        const P3D& a = knots[i].point;
        const P3D& b = knots[i + 1].point;
        if (a.x == b.x && a.y == b.y && a.z == b.z) continue;
        lines->Add(l_3d{a, b});
        added = true;
    }
    return added;
}
