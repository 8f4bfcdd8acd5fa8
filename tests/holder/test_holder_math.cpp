// The holder profile's arithmetic: the axis turn, arcs to chords, counting, flipping and the sizes
// of the stages, as tables of named cases.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "HolderMath.h"

namespace {

const double kPi = 3.141592653589793;

// Builds a line record from (x1, y1) to (x2, y2) with the rest of the record zeroed; Arc does the
// same from centre, radius, start angle and sweep.
ProfileSegment Line(double x1, double y1, double x2, double y2) {
    ProfileSegment s{};
    s.kind = 'L';
    s.li.e1 = p_2d{x1, y1};
    s.li.e2 = p_2d{x2, y2};
    return s;
}

ProfileSegment Arc(double cx, double cy, double r, double sa, double sw) {
    ProfileSegment s{};
    s.kind = 'A';
    s.ar.c = p_2d{cx, cy};
    s.ar.r = r;
    s.ar.sa = sa;
    s.ar.sw = sw;
    return s;
}

struct ChordCase {
    const char* name;
    double r, sweep, t;
    int chords;
};

// Zero sweep, and a tolerance that is zero, negative or NaN, give no chords. A radius at or below
// the tolerance gives one chord. A vanishing tolerance or a huge radius both hit kMaxChordsPerArc.
TEST(HolderMath, ArcsBecomeTheChordCountOfTheFormulaAndStayBounded) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const ChordCase cases[] = {
        {"quarter of radius 10 at 0.1", 10, kPi / 2, 0.1, 6},
        {"half of radius 5 at 0.2", 5, kPi, 0.2, 6},
        {"full circle of radius 50 at 0.02", 50, 2 * kPi, 0.02, 112},
        {"clockwise quarter counts the same", 10, -kPi / 2, 0.1, 6},
        {"radius equal to the tolerance: one line", 0.1, kPi, 0.1, 1},
        {"radius below the tolerance: one line", 0.05, 2 * kPi, 0.2, 1},
        {"sweep 0: no line", 10, 0, 0.1, 0},
        {"tolerance 0: no line", 10, kPi, 0, 0},
        {"negative tolerance: no line", 10, kPi, -0.1, 0},
        {"tolerance that is no number: no line", 10, kPi, nan, 0},
        {"vanishing tolerance: the bound", 1000, 2 * kPi, 1e-300, kMaxChordsPerArc},
        {"large arc at the smallest field value: the bound", 1e9, 2 * kPi, 0.02, kMaxChordsPerArc},
    };
    for (const ChordCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ArcChordCount(c.r, c.sweep, c.t), c.chords);
        std::vector<ProfileSegment> profile;
        // AppendArcChords must add exactly ArcChordCount lines. Each arc starts at angle 0.25, so
        // its first point is (r cos 0.25, r sin 0.25).
        AppendArcChords(Arc(0, 0, c.r, 0.25, c.sweep), c.t, profile);
        ASSERT_EQ(static_cast<int>(profile.size()), c.chords);
        if (profile.empty()) continue;
        // The chords run from the arc's start point to its end point, each end on the arc.
        EXPECT_NEAR(profile.front().li.e1.x, c.r * std::cos(0.25), 1e-9 * c.r);
        EXPECT_NEAR(profile.back().li.e2.y, c.r * std::sin(0.25 + c.sweep), 1e-6 * c.r);
        // Each chord starts where the previous one ends. The tolerances scale with r, so the 1e9
        // radius is judged relative to its size.
        for (size_t i = 1; i < profile.size(); ++i) {
            EXPECT_EQ(profile[i].kind, 'L');
            EXPECT_NEAR(profile[i].li.e1.x, profile[i - 1].li.e2.x, 1e-9 * c.r);
        }
    }
}

struct AxisCase {
    const char* name;
    p_2d first, second, pick;
    double rotation;
};

TEST(HolderMath, TheAxisTurnsFromThePickedEndOntoPlusY) {
    // The upright axis picked near (0, 0) gives base − π/2; picked near (0, 50) it gives base −
    // 3π/2, half a turn more. An axis along +X, a tie, and one of length 0 or 1e-7 keep the base.
    const double base = 1.570796326794896;
    const AxisCase cases[] = {
        {"upright, picked at the first end", {0, 0}, {0, 50}, {0, 1}, base - kPi / 2},
        {"upright, picked near the second end", {0, 0}, {0, 50}, {0, 49}, base - 3 * kPi / 2},
        {"along +X", {-3, 2}, {7, 2}, {-2, 2}, base},
        {"a tie counts as the first end", {0, 0}, {10, 0}, {5, 3}, base},
        {"length 0", {4, 4}, {4, 4}, {9, 9}, base},
        {"length below the limit", {4, 4}, {4 + 1e-7, 4}, {0, 0}, base},
    };
    for (const AxisCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(AxisRotation(c.first, c.second, c.pick), c.rotation);
    }
    // The sixteen-digit base, not the nearest double to pi/2.
    EXPECT_EQ(AxisRotation({1, 1}, {1, 1}, {0, 0}), 1.570796326794896);
    EXPECT_NE(AxisRotation({1, 1}, {1, 1}, {0, 0}), 1.5707963267948966);
}

TEST(HolderMath, FlippingTwiceGivesTheProfileBack) {
    std::vector<ProfileSegment> profile = {Line(0, 0, 12.5, 0), Line(12.5, 0, 12.5, 20), Line(12.5, 20, 20.25, 31.75),
                                           Line(20.25, 31.75, 0, 31.75)};
    const std::vector<ProfileSegment> first = profile;
    for (int flip = 0; flip < 2; ++flip) {
        // A half turn followed by reversing the record order flips the profile end for end; doing
        // this twice must restore every point within 1e-9.
        RotateProfile(profile, kPi);
        ReverseProfile(profile);
        if (flip == 0) {
            // End for end: x and y change sign, the first record becomes the last.
            EXPECT_NEAR(profile.back().li.e2.x, 0.0, 1e-9);
            EXPECT_NEAR(profile.back().li.e1.x, -12.5, 1e-9);
            EXPECT_NEAR(profile.front().li.e1.y, -31.75, 1e-9);
        }
    }
    ASSERT_EQ(profile.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_NEAR(profile[i].li.e1.x, first[i].li.e1.x, 1e-9);
        EXPECT_NEAR(profile[i].li.e1.y, first[i].li.e1.y, 1e-9);
        EXPECT_NEAR(profile[i].li.e2.x, first[i].li.e2.x, 1e-9);
        EXPECT_NEAR(profile[i].li.e2.y, first[i].li.e2.y, 1e-9);
    }
}

TEST(HolderMath, OnlyRecordsWithHeightCount) {
    const std::vector<ProfileSegment> profile = {Line(0, 0, 12, 0), Line(12, 0, 12, 20), Line(12, 20, 30, 20.00005),
                                                 Line(30, 20, 30, 20.001), Line(30, 30, 30, 20)};
    // The records rise by 0, 20, 0.00005, 0.001 and −10 in y. Against 0.0001, the rises of 20,
    // 0.001 and −10 count, giving 3.
    EXPECT_EQ(CountProfileSegments(profile, 0.0001), 3);
    EXPECT_EQ(CountProfileSegments(profile, -0.0001), 3) << "the tolerance counts by its size";
    EXPECT_EQ(CountProfileSegments({}, 0.0001), 0);
}

TEST(HolderMath, AReversedArcStartsAtItsEndAndRunsBack) {
    struct Case {
        const char* name;
        double sa, sw, start;
    } cases[] = {
        {"plain", 0.5, 1.0, 1.5},
        {"past a full turn comes back by one", 6.0, 1.0, 7.0 - 2 * kPi},
        {"below minus a full turn comes up by one", -6.0, -1.0, -7.0 + 2 * kPi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileSegment arc = Arc(0, 0, 3, c.sa, c.sw);
        // The reversed arc starts at sa + sw with the sweep negated. 7 lies past 2π and becomes 7
        // − 2π, while −7 lies below −2π and becomes −7 + 2π.
        ReverseArc(arc);
        EXPECT_DOUBLE_EQ(arc.ar.sa, c.start);
        EXPECT_DOUBLE_EQ(arc.ar.sw, -c.sw);
    }
}

TEST(HolderMath, StageSizesRoundToTwoDecimalsMetricAndThreeInch) {
    struct Case {
        const char* name;
        double value;
        bool metric;
        double rounded;
    } cases[] = {
        {"diameter of radius 12.3456, metric", 2 * 12.3456, true, 24.69},
        {"diameter of radius 12.3456, inch", 2 * 12.3456, false, 24.691},
        {"half rounds up", 1.005 + 1e-12, true, 1.01},
        {"height 10", 10.0, true, 10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Metric sizes keep two decimals and inch sizes three, so 24.6912 gives 24.69 and 24.691.
        // The double nearest 1.005 lies just below it, so 1e-12 is added to test a true half.
        EXPECT_DOUBLE_EQ(RoundHolderSize(c.value, c.metric), c.rounded);
    }
}

}  // namespace
