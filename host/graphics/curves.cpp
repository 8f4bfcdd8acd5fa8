// Curves as polylines: arcs from centre, radius and angles in their view; splines by de Boor.
#include "graphics/curves.h"

#include <algorithm>
#include <cmath>

#include "cam_input.h"

namespace camhost {

// The arc is sampled in its view's coordinates (centre x and y, constant centre z), and each
// sample is mapped to world by the view matrix. A quarter arc, with sweep 1.5708 and maxStep 0.05,
// gets ceil(31.4) = 32 steps, so 33 points.
std::vector<P3D> ArcPolyline(const a_3d& arc, double maxStep) {
    const Matrix33 view(get_view_matrix(arc.view));
    // A non-finite sweep becomes 0, which still yields two points, both at the start angle.
    const double sweep = std::isfinite(arc.sw) ? std::clamp(arc.sw, -2 * M_PI, 2 * M_PI) : 0.0;
    // A maxStep below 1e-3 counts as 1e-3, and at least one step is always taken.
    const int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / std::max(maxStep, 1e-3))));
    std::vector<P3D> points;
    points.reserve(steps + 1);
    for (int i = 0; i <= steps; ++i) {
        const double a = arc.sa + sweep * i / steps;
        const P3D local(arc.c.x + arc.r * std::cos(a), arc.c.y + arc.r * std::sin(a), arc.c.z);
        points.push_back(view.ViewToWorld(local));
    }
    return points;
}

namespace {

// The knot vector the curve uses: its own, or a clamped uniform one.
std::vector<double> Knots(const SplineCurve& c, int degree) {
    const size_t n = c.points.size();
    // Supplied knots are used only when their count is exactly points + degree + 1. Otherwise, for
    // 5 points at degree 3, inner is 2 and j runs from -3 to 5, giving 0,0,0,0,0.5,1,1,1,1.
    if (c.knots.size() == n + degree + 1) return c.knots;
    std::vector<double> k(n + degree + 1);
    const int inner = static_cast<int>(n) - degree;  // spans
    for (size_t i = 0; i < k.size(); ++i) {
        const int j = static_cast<int>(i) - degree;
        k[i] = j <= 0 ? 0.0 : j >= inner ? 1.0 : static_cast<double>(j) / inner;
    }
    return k;
}

int Degree(const SplineCurve& c) {
    const int n = static_cast<int>(c.points.size());
    // The upper bound is points - 1, but never above 15, so the p + 1 control points fit Blossom's
    // d[16]. For 3 points and degree 5 the degree used is 2; fewer than two points give 1.
    return std::clamp(c.degree, 1, std::max(1, std::min(15, n - 1)));  // de Boor keeps 16 points
}

// The blossom of span s's polynomial at u[0..p-1], in homogeneous coordinates: de Boor's scheme
// with u[r - 1] at level r. At u all t it is the curve's point at t.
std::array<double, 4> Blossom(const SplineCurve& c, const std::vector<double>& k, int p, int s, const double* u) {
    // Weights apply only when there is one per point; otherwise every weight is 1 and the curve is
    // polynomial.
    const bool rational = c.weights.size() == c.points.size();
    double d[16][4];
    for (int j = 0; j <= p; ++j) {
        const int i = s - p + j;
        const double w = rational ? c.weights[i] : 1.0;
        d[j][0] = c.points[i].x * w;
        d[j][1] = c.points[i].y * w;
        d[j][2] = c.points[i].z * w;
        d[j][3] = w;
    }
    for (int r = 1; r <= p; ++r) {
        // j runs downward so that d[j - 1] still holds level r - 1 when d[j] is overwritten. A
        // zero-length knot interval gives a = 0, which takes d[j - 1].
        for (int j = p; j >= r; --j) {
            const int i = s - p + j;
            const double den = k[i + p - r + 1] - k[i];
            const double a = den == 0.0 ? 0.0 : (u[r - 1] - k[i]) / den;
            for (int m = 0; m < 4; ++m) d[j][m] = (1 - a) * d[j - 1][m] + a * d[j][m];
        }
    }
    return {d[p][0], d[p][1], d[p][2], d[p][3]};
}

P3D Evaluate(const SplineCurve& c, const std::vector<double>& k, int p, double t) {
    const int n = static_cast<int>(c.points.size());
    t = std::clamp(t, k[p], k[n]);
    // The span s with k[s] <= t < k[s+1], the last non-empty one at the end of the range.
    int s = p;
    while (s < n - 1 && t >= k[s + 1]) ++s;
    double u[15];
    std::fill(u, u + p, t);
    const std::array<double, 4> h = Blossom(c, k, p, s, u);
    const double w = h[3] == 0.0 ? 1.0 : h[3];
    return P3D(h[0] / w, h[1] / w, h[2] / w);
}

}  // namespace

P3D SplinePoint(const SplineCurve& curve, double t) {
    if (curve.points.empty()) return P3D();
    if (curve.points.size() < 2) return P3D(curve.points[0]);
    const int p = Degree(curve);
    return Evaluate(curve, Knots(curve, p), p, t);
}

std::vector<P3D> SplinePolyline(const SplineCurve& curve, int segments) {
    std::vector<P3D> points;
    if (curve.points.size() < 2) {
        if (!curve.points.empty()) points.push_back(P3D(curve.points[0]));
        return points;
    }
    const int p = Degree(curve);
    const std::vector<double> k = Knots(curve, p);
    const double t0 = k[p], t1 = k[curve.points.size()];
    segments = std::max(1, segments);
    // With 4 segments over 0..1 the parameters are 0, 0.25, 0.5, 0.75 and 1, so the polyline has
    // segments + 1 points.
    for (int i = 0; i <= segments; ++i) points.push_back(Evaluate(curve, k, p, t0 + (t1 - t0) * i / segments));
    return points;
}

std::vector<SplineBezier> SplineBezierSpans(const SplineCurve& curve) {
    std::vector<SplineBezier> spans;
    if (curve.points.size() < 2) return spans;
    const int p = Degree(curve);
    const std::vector<double> k = Knots(curve, p);
    const int n = static_cast<int>(curve.points.size());
    for (int s = p; s < n; ++s) {
        // Repeated knots make empty spans. They are skipped, so each entry covers a parameter
        // range of positive length.
        if (!(k[s] < k[s + 1])) continue;
        SplineBezier span;
        span.t0 = k[s];
        span.t1 = k[s + 1];
        // Control point j is the blossom at t0 (p - j times) and t1 (j times).
        for (int j = 0; j <= p; ++j) {
            double u[15];
            std::fill(u, u + p, span.t0);
            // For p = 3 and j = 1, u is {t0, t0, t1}. j = 0 gives the span's start point and j = p
            // its end point.
            std::fill(u + p - j, u + p, span.t1);
            span.points.push_back(Blossom(curve, k, p, s, u));
        }
        spans.push_back(std::move(span));
    }
    return spans;
}

// This is de Casteljau at the midpoint. Each level records the row's first entry for the first
// half and its last live entry for the second, then averages neighbours. Points P0, P1, P2 give
// the halves P0, (P0+P1)/2, (P0+2P1+P2)/4 and (P0+2P1+P2)/4, (P1+P2)/2, P2. Averaging in
// homogeneous coordinates keeps rational spans exact.
void SplitBezier(const SplineBezier& whole, SplineBezier& first, SplineBezier& second) {
    const size_t n = whole.points.size();
    const double mid = whole.t0 + (whole.t1 - whole.t0) / 2.0;
    first.t0 = whole.t0;
    first.t1 = second.t0 = mid;
    second.t1 = whole.t1;
    first.points.resize(n);
    second.points.resize(n);
    std::vector<std::array<double, 4>> row = whole.points;
    for (size_t level = 0; level < n; ++level) {
        first.points[level] = row[0];
        second.points[n - 1 - level] = row[n - 1 - level];
        for (size_t i = 0; i + 1 < n - level; ++i)
            for (int c = 0; c < 4; ++c) row[i][c] = (row[i][c] + row[i + 1][c]) / 2.0;
    }
}

std::vector<double> SplineKnotBreaks(const SplineCurve& curve) {
    std::vector<double> breaks;
    if (curve.points.size() < 2) return breaks;
    const int p = Degree(curve);
    const std::vector<double> k = Knots(curve, p);
    // Only values strictly above the last one kept are added. For clamped knots over 5 points at
    // degree 3, k[3..5] = 0, 0.5, 1 gives exactly those three breaks.
    for (size_t i = p; i <= curve.points.size(); ++i)
        if (breaks.empty() || k[i] > breaks.back()) breaks.push_back(k[i]);
    // When every knot in range is equal, the single value is doubled so that there is a start and
    // an end.
    if (breaks.size() < 2) breaks.push_back(breaks.front());
    return breaks;
}

}  // namespace camhost
