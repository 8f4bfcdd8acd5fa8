// The host's line geometry: point-to-line distance, splines broken into lines within a tolerance,
// and the OK message box with texts from a resource library.
#include <afxtempl.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "cam_geometry.h"
#include "cam_ui.h"
#include "graphics/curves.h"
#include "part_fixture.h"

namespace {

struct LineCase {
    const char* name;
    p_3d point;
    bool infinite;
    p_3d foot;
    double distance;
};

TEST(LineGeometry, DistanceFromAPointToALine) {
    const l_3d line{{1, 1, 0}, {5, 1, 0}};
    const LineCase cases[] = {
        {"above the middle", {3, 4, 0}, false, {3, 1, 0}, 3},
        {"before the start: the first end", {-2, 5, 0}, false, {1, 1, 0}, 5},
        {"past the end: the second end", {8, 1, 4}, false, {5, 1, 0}, 5},
        {"past the end, unbounded", {8, 1, 4}, true, {8, 1, 0}, 4},
        {"on the line", {2, 1, 0}, false, {2, 1, 0}, 0},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        p_3d foot;
        EXPECT_DOUBLE_EQ(dist_p_line_3d(c.point, line, foot, c.infinite), c.distance);
        EXPECT_DOUBLE_EQ(foot.x, c.foot.x);
        EXPECT_DOUBLE_EQ(foot.y, c.foot.y);
        EXPECT_DOUBLE_EQ(foot.z, c.foot.z);
    }
    // A line of no length is its first end point.
    p_3d foot;
    EXPECT_DOUBLE_EQ(dist_p_line_3d({4, 5, 1}, l_3d{{1, 1, 1}, {1, 1, 1}}, foot, true), 5);
    EXPECT_EQ(foot.x, 1.0);
}

// The largest distance of the spline from the polyline, sampled finely. The lines follow the
// curve in order, so each sample looks among the lines around where the one before found its
// nearest (a bound from above on the distance from all of them).
double Deviation(const SplineCurve& curve, const CArray<l_3d>& lines) {
    const std::vector<double> range = camhost::SplineKnotBreaks(curve);
    constexpr int kSamples = 2000;
    const INT_PTR reach = lines.GetSize() / kSamples * 4 + 64;
    double worst = 0;
    INT_PTR last = 0;
    for (int i = 0; i <= kSamples; ++i) {
        const P3D on = camhost::SplinePoint(curve, range.front() + (range.back() - range.front()) * i / kSamples);
        double nearest = HUGE_VAL;
        const INT_PTR from = std::max<INT_PTR>(0, last - reach), to = std::min(lines.GetSize(), last + reach);
        for (INT_PTR k = from; k < to; ++k) {
            p_3d foot;
            const double d = dist_p_line_3d(on, lines[k], foot, false);
            if (d < nearest) {
                nearest = d;
                last = k;
            }
        }
        worst = std::max(worst, nearest);
    }
    return worst;
}

ent SplineEntity(const SplineCurve& curve) {
    ent e{};
    e.kind = ENT_SPLINE;
    e.u.sp.curve = &curve;
    return e;
}

TEST(LineGeometry, ASplineBreaksIntoLinesWithinTheTolerance) {
    // A quarter of the unit circle as a rational quadratic: its points are exactly on the circle.
    SplineCurve quarter;
    quarter.degree = 2;
    quarter.points = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    quarter.weights = {1, std::sqrt(0.5), 1};
    quarter.knots = {0, 0, 0, 1, 1, 1};
    const ent e = SplineEntity(quarter);
    size_t previous = 0;
    for (double tolerance : {0.1, 0.01, 0.001, 0.0001}) {
        SCOPED_TRACE(tolerance);
        CArray<l_3d> lines;
        ASSERT_TRUE(break_spline_const_error_lines(&e, tolerance, &lines));
        EXPECT_LE(Deviation(quarter, lines), tolerance);
        EXPECT_GT(static_cast<size_t>(lines.GetSize()), previous);
        previous = static_cast<size_t>(lines.GetSize());
        for (INT_PTR i = 0; i < lines.GetSize(); ++i)  // chord ends on the circle, in order
            EXPECT_NEAR(P3D(lines[i].ep2).Magnitude(), 1.0, 1e-12);
        EXPECT_EQ(lines[0].ep1.x, 1.0);
        EXPECT_NEAR(lines[lines.GetSize() - 1].ep2.y, 1.0, 1e-15);
    }
    // Lines are appended after what the list holds.
    CArray<l_3d> lines;
    lines.Add({{9, 9, 9}, {8, 8, 8}});
    ASSERT_TRUE(break_spline_const_error_lines(&e, 0.1, &lines));
    EXPECT_EQ(lines[0].ep1.x, 9.0);

    // A polyline spline needs no more than its own spans.
    SplineCurve polyline;
    polyline.degree = 1;
    polyline.points = {{0, 0, 0}, {3, 0, 0}, {3, 4, 0}, {0, 4, 1}};
    CArray<l_3d> spans;
    const ent p = SplineEntity(polyline);
    ASSERT_TRUE(break_spline_const_error_lines(&p, 1e-9, &spans));
    EXPECT_EQ(spans.GetSize(), 3);
}

TEST(LineGeometry, SplineBreakingRefusesWhatItCannotDoAndStaysBounded) {
    SplineCurve wave;
    wave.degree = 3;
    for (int i = 0; i < 12; ++i) wave.points.push_back({i * 1.0, (i % 2) * 4.0, 0});
    const ent e = SplineEntity(wave);
    const double refused[] = {std::numeric_limits<double>::quiet_NaN(), HUGE_VAL};
    for (double tolerance : refused) {
        CArray<l_3d> lines;
        EXPECT_FALSE(break_spline_const_error_lines(&e, tolerance, &lines)) << tolerance;
        EXPECT_EQ(lines.GetSize(), 0);
    }
    CArray<l_3d> lines;
    ent line{};
    line.kind = ENT_LINE;
    EXPECT_FALSE(break_spline_const_error_lines(&line, 0.1, &lines));
    EXPECT_FALSE(break_spline_const_error_lines(&e, 0.1, nullptr));
    SplineCurve single;
    single.points = {{1, 1, 1}};
    const ent one = SplineEntity(single);
    EXPECT_FALSE(break_spline_const_error_lines(&one, 0.1, &lines));

    // However small the tolerance, the number of lines has a bound.
    ASSERT_TRUE(break_spline_const_error_lines(&e, 1e-300, &lines));
    EXPECT_LE(lines.GetSize(), 65536);
    EXPECT_GT(lines.GetSize(), 1000);

    // A tolerance of 0 or below breaks the spline as finely as that bound lets it.
    for (double tolerance : {0.0, -1.0, -HUGE_VAL}) {
        CArray<l_3d> finest;
        ASSERT_TRUE(break_spline_const_error_lines(&e, tolerance, &finest)) << tolerance;
        ASSERT_EQ(finest.GetSize(), lines.GetSize()) << tolerance;
        for (INT_PTR i = 0; i < finest.GetSize(); ++i)
            ASSERT_EQ(std::memcmp(&finest[i], &lines[i], sizeof(l_3d)), 0) << i;
    }
}

// The Bezier control points, in the curve's parameter 0..1, of a polynomial of the given
// coefficients (lowest power first).
std::vector<double> BezierOfPolynomial(const std::vector<double>& power) {
    const int n = static_cast<int>(power.size()) - 1;
    auto choose = [](int a, int b) {
        double c = 1;
        for (int i = 1; i <= b; ++i) c = c * (a - b + i) / i;
        return c;
    };
    std::vector<double> bezier(n + 1, 0.0);
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= j; ++i) bezier[j] += choose(j, i) / choose(n, i) * power[i];
    return bezier;
}

// x = t, y = k t (1 - t) (t - 1/4) (t - 1/2) (t - 3/4): on its chord at the quarter points, and
// 3.5 off it between them for k = 1000.
SplineCurve QuarterWave() {
    const double k = 1000;
    // t (1 - t) (t - 1/4) (t - 1/2) (t - 3/4), expanded.
    const std::vector<double> y = {0, -3.0 / 32 * k, 25.0 / 32 * k, -70.0 / 32 * k, 2.5 * k, -k};
    const std::vector<double> by = BezierOfPolynomial(y);
    SplineCurve curve;
    curve.degree = 5;
    for (int j = 0; j <= 5; ++j) curve.points.push_back({j / 5.0, by[j], 0});
    return curve;
}

struct CurvedCase {
    const char* name;
    SplineCurve curve;
};

std::vector<CurvedCase> CurvedSplines() {
    std::vector<CurvedCase> cases;
    cases.push_back({"degree 5, on its chord at the quarter points", QuarterWave()});
    SplineCurve heavy;  // a weight that pulls the curve hard towards its middle point
    heavy.degree = 2;
    heavy.points = {{0, 0, 0}, {5, 20, 3}, {10, 0, 0}};
    heavy.weights = {1, 40, 1};
    cases.push_back({"degree 2, a heavy weight", heavy});
    SplineCurve negative = heavy;  // every weight negated: the same curve
    negative.weights = {-1, -40, -1};
    cases.push_back({"degree 2, every weight negative", negative});
    SplineCurve mixed = heavy;  // a negative weight, the denominator stays positive
    mixed.weights = {1, -0.5, 1};
    cases.push_back({"degree 2, weights of both signs", mixed});
    SplineCurve zero = heavy;  // a weight of 0
    zero.weights = {1, 0, 2};
    cases.push_back({"degree 2, a weight of 0", zero});
    SplineCurve wavy;  // several spans of uneven length, weights uneven
    wavy.degree = 3;
    for (int i = 0; i < 9; ++i) wavy.points.push_back({i * 2.0, (i % 3 - 1) * 6.0, (i % 2) * 1.5});
    wavy.knots = {0, 0, 0, 0, 0.1, 0.15, 0.5, 0.55, 0.9, 1, 1, 1, 1};
    wavy.weights = {1, 3, 0.2, 1, 7, 1, 0.5, 2, 1};
    cases.push_back({"degree 3, uneven knots and weights", wavy});
    SplineCurve high;  // degree 9, control points zigzagging in 3D
    high.degree = 9;
    for (int i = 0; i < 10; ++i) high.points.push_back({i * 1.0, (i % 2) * 30.0 - 15, (i % 3) * 8.0});
    cases.push_back({"degree 9", high});
    return cases;
}

// Every point of the curve, sampled densely, lies within the tolerance of the lines, for every
// degree and weight; however small the tolerance, the count of lines stays bounded.
TEST(LineGeometry, ACurvedSplineStaysWithinTheToleranceOfItsLines) {
    for (const CurvedCase& c : CurvedSplines()) {
        const ent e = SplineEntity(c.curve);
        for (double tolerance : {0.01, 0.001, 0.0}) {
            SCOPED_TRACE(std::string(c.name) + ", tolerance " + std::to_string(tolerance));
            CArray<l_3d> lines;
            ASSERT_TRUE(break_spline_const_error_lines(&e, tolerance, &lines));
            ASSERT_LE(lines.GetSize(), 65536);
            // At tolerance 0 the bound on lines stops the halving; the chords are then so short
            // that the curve is within far less than the tolerances above.
            EXPECT_LE(Deviation(c.curve, lines), tolerance > 0 ? tolerance : 1e-4);
        }
    }
    // The first case leaves its single chord by 3.5: the lines are more than one.
    const SplineCurve wave = QuarterWave();
    CArray<l_3d> chord;
    chord.Add(l_3d{{0, 0, 0}, {1, 0, 0}});
    EXPECT_NEAR(Deviation(wave, chord), 3.5, 0.1);
}

struct StraightCase {
    const char* name;
    int degree;
    P3D from, to;
    int points;               // evenly spaced from `from` to `to`
    std::vector<double> weights;
};

// A straight spline is its own chords, however small the tolerance: the rounding of its points
// (relative to the size of its coordinates) does not count as leaving it.
TEST(LineGeometry, AStraightSplineStaysWholeAtEveryToleranceAndScale) {
    const StraightCase shapes[] = {
        {"degree 1, oblique", 1, {0.1, 0.7, 0.3}, {2.9, 1.3, 5.7}, 2, {}},
        {"degree 3, oblique, four spans", 3, {0.1, 0.7, 0.3}, {2.9, 1.3, 5.7}, 7, {}},
        {"degree 1, along x", 1, {0, 0, 0}, {3, 0, 0}, 2, {}},
        {"degree 3, along z", 3, {1, 2, -4}, {1, 2, 5}, 6, {}},
        {"degree 2, rational, oblique", 2, {-1.3, 0.2, 0.9}, {0.7, -3.1, 2.2}, 3, {1, 0.3, 2}},
    };
    struct Placement {
        const char* name;
        double scale;
        P3D offset;
    } placements[] = {{"unit", 1, {}}, {"tiny", 1e-6, {}}, {"huge", 1e6, {}}, {"far from the origin", 1, {1e6, -3e5, 7e5}}};
    for (const StraightCase& shape : shapes) {
        for (const Placement& at : placements) {
            SplineCurve curve;
            curve.degree = shape.degree;
            curve.weights = shape.weights;
            const P3D a = shape.from * at.scale + at.offset, b = shape.to * at.scale + at.offset;
            for (int i = 0; i < shape.points; ++i) curve.points.push_back(a + (b - a) * (i / (shape.points - 1.0)));
            const size_t spans = camhost::SplineKnotBreaks(curve).size() - 1;
            const ent e = SplineEntity(curve);
            for (double tolerance : {0.0, -1.0, 1e-300}) {
                SCOPED_TRACE(std::string(shape.name) + ", " + at.name + ", tolerance " + std::to_string(tolerance));
                CArray<l_3d> lines;
                ASSERT_TRUE(break_spline_const_error_lines(&e, tolerance, &lines));
                ASSERT_EQ(static_cast<size_t>(lines.GetSize()), spans);
                EXPECT_EQ(std::memcmp(&lines[0].ep1, &curve.points.front(), sizeof(p_3d)), 0);
                EXPECT_EQ(std::memcmp(&lines[lines.GetSize() - 1].ep2, &curve.points.back(), sizeof(p_3d)), 0);
            }
        }
    }
}

// A curved spline at tolerance 0 is still broken as finely as the bound allows, at any scale.
TEST(LineGeometry, ACurvedSplineAtToleranceZeroBreaksFinelyAtEveryScale) {
    for (double radius : {1e-6, 1.0, 1e6}) {
        SCOPED_TRACE(radius);
        SplineCurve quarter;
        quarter.degree = 2;
        quarter.points = {{radius, 0, 0}, {radius, radius, 0}, {0, radius, 0}};
        quarter.weights = {1, std::sqrt(0.5), 1};
        const ent e = SplineEntity(quarter);
        CArray<l_3d> lines;
        ASSERT_TRUE(break_spline_const_error_lines(&e, 0.0, &lines));
        ASSERT_GT(lines.GetSize(), 30000);
        ASSERT_LE(lines.GetSize(), 65536);
        // Chords of at most 1e-4 of the radius, ends on the circle: none strays more than 2e-9 of it.
        for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
            ASSERT_LE((P3D(lines[i].ep2) - P3D(lines[i].ep1)).Magnitude(), 1e-4 * radius) << i;
            ASSERT_NEAR(P3D(lines[i].ep2).Magnitude(), radius, 1e-12 * radius) << i;
        }
    }
}

TEST(LineGeometry, CArrayRefusesIndicesOutsideIt) {
    CArray<int> values;
    EXPECT_EQ(values.Add(4), 0);
    EXPECT_EQ(values.Add(5), 1);
    EXPECT_EQ(values[1], 5);
    for (INT_PTR bad : {INT_PTR(-1), INT_PTR(2)}) {
        try {
            values.GetAt(bad);
            ADD_FAILURE() << "no exception for " << bad;
        } catch (CInvalidArgException* e) {
            e->Delete();
        }
    }
    values.RemoveAll();
    EXPECT_TRUE(values.IsEmpty());
    EXPECT_EQ(values.GetData(), nullptr);
}

class OkBoxTest : public parttest::NewPartTest {
protected:
    kelvotest::Library m_resources{kelvotest::BinDir() + "/zezivo/Kelvo/TiltavoRes.so"};
};

TEST_F(OkBoxTest, TakesTextAndTitleFromTheResourceLibrary) {
    ASSERT_TRUE(m_resources);
    camhost::ClearTranscript();
    EXPECT_EQ(message_box_ok(203, 200, 1, m_resources.get(), nullptr), IDOK);
    EXPECT_TRUE(kelvotest::TranscriptHas("\"The contour operation is out of date: regenerate it first.\" title \"Tiltavo\""))
        << kelvotest::TranscriptText();

    // Without an instance: MFC's current resource handle, as while the module runs.
    const HINSTANCE host = AfxGetResourceHandle();
    AfxSetResourceHandle(m_resources.get());
    kelvotest::Queue({"answer ok"});
    EXPECT_EQ(message_box_ok(9999, 200, 1, nullptr, nullptr), IDOK);
    AfxSetResourceHandle(host);
    EXPECT_TRUE(kelvotest::TranscriptHas("\"(string 9999 is missing)\" title \"Tiltavo\" -> ok"));
}

}  // namespace
