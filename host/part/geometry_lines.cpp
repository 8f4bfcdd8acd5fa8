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
    camhost::SplineBezier piece;  // the curve from here to the next knot
};

// A bound on the distance of the curve from the chord between a and b: the farthest of the
// piece's control points. With weights of one sign each point of the curve is a mean of them with
// non-negative factors, so it lies in their hull, and the distance from a segment, convex, is
// largest at a corner of it. Weights of both signs or 0 give no bound (infinity) until halving
// makes them of one sign.
double ChordError(const Knot& a, const Knot& b) {
    const auto& points = a.piece.points;
    bool positive = true, negative = true;
    for (const auto& h : points) {
        positive = positive && h[3] > 0.0;
        negative = negative && h[3] < 0.0;
    }
    if (!positive && !negative) return HUGE_VAL;
    const l_3d chord{a.point, b.point};
    double worst = 0.0;
    for (const auto& h : points) {
        p_3d foot;
        const double d = dist_p_line_3d(P3D(h[0] / h[3], h[1] / h[3], h[2] / h[3]), chord, foot, false);
        if (!(d <= worst)) worst = std::isnan(d) ? HUGE_VAL : d;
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
    const std::vector<camhost::SplineBezier> spans = camhost::SplineBezierSpans(curve);
    if (spans.empty()) return false;

    std::vector<Knot> knots;
    for (const camhost::SplineBezier& span : spans)
        knots.push_back({span.t0, camhost::SplinePoint(curve, span.t0), false, span});
    knots.push_back({spans.back().t1, camhost::SplinePoint(curve, spans.back().t1), true, {}});
    // Halve every chord that strays, round by round, so that where the bound stops it the
    // refinement is even along the curve.
    for (;;) {
        std::vector<size_t> split;
        for (size_t i = 0; i + 1 < knots.size(); ++i) {
            Knot& a = knots[i];
            if (a.within) continue;
            const double mid = a.t + (knots[i + 1].t - a.t) / 2.0;
            a.within = !(mid > a.t && mid < knots[i + 1].t) || ChordError(a, knots[i + 1]) <= tolerance;
            if (a.within)
                a.piece = {};
            else
                split.push_back(i);
        }
        if (split.empty() || knots.size() - 1 + split.size() > kMaxSplineLines) break;
        std::vector<Knot> finer;
        finer.reserve(knots.size() + split.size());
        size_t next = 0;
        for (size_t i = 0; i < knots.size(); ++i) {
            finer.push_back(std::move(knots[i]));
            if (next < split.size() && split[next] == i) {
                Knot half{0.0, P3D(), false, {}};
                camhost::SplitBezier(camhost::SplineBezier(finer.back().piece), finer.back().piece, half.piece);
                half.t = half.piece.t0;
                half.point = camhost::SplinePoint(curve, half.t);
                finer.push_back(std::move(half));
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
