// The indexed plane search on its own: the rotation, the grid walk with its tie order, the limits
// that keep every head's search short, and the angle comments.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "PlaneSearch.h"

namespace {

// Grid angles, AxisDef ranges and the a and b of a SearchResult are in degrees, while
// RotateAboutAxis and SearchResult::angle use radians, so the tests convert with kPi / 180.
constexpr double kPi = 3.14159265358979323846;

// Builds an AxisDef whose grid runs from min to max in steps of step degrees, turning about the
// given direction vector.
AxisDef Axis(const char16_t* name, P3D direction, double step, double min, double max) {
    AxisDef axis;
    axis.name = name;
    axis.x = direction.x;
    axis.y = direction.y;
    axis.z = direction.z;
    axis.step = step;
    axis.min = min;
    axis.max = max;
    return axis;
}

// Pairs two axes into a head under a fixed name, so each case varies only the axes.
HeadDef Head(const AxisDef& a, const AxisDef& b) {
    HeadDef head;
    head.name = u"test";
    head.a = a;
    head.b = b;
    return head;
}

// Compares component by component, so a failure names the axis; a tolerance of 0 demands exact
// equality.
void ExpectNear(const P3D& actual, const P3D& expected, double tolerance = 1e-12) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(RotateAboutAxisTest, TurnsCounterClockwiseSeenFromTheAxisTipAndKeepsItsInputs) {
    struct Case {
        const char* name;
        P3D v, k;
        double angle;
        P3D expected;
    } cases[] = {
        {"x about z by a quarter turn gives y", {1, 0, 0}, {0, 0, 1}, kPi / 2, {0, 1, 0}},
        {"z about x by a quarter turn gives -y", {0, 0, 1}, {1, 0, 0}, kPi / 2, {0, -1, 0}},
        {"the part along the axis stays", {1, 0, 5}, {0, 0, 1}, kPi, {-1, 0, 5}},
        {"about the diagonal by a third turn the axes cycle", {1, 0, 0}, P3D(1, 1, 1) / std::sqrt(3.0), 2 * kPi / 3,
         {0, 1, 0}},
        {"a zero axis scales by the cosine", {0, 0, 1}, {0, 0, 0}, 2 * kPi / 3, {0, 0, -0.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const P3D v = c.v, k = c.k;
        // out starts at (9, 9, 9), so a result that leaned on out's old value would show, and the
        // returned reference must be out itself.
        P3D out(9, 9, 9);
        P3D& answer = RotateAboutAxis(out, v, k, c.angle);
        EXPECT_EQ(&answer, &out);
        ExpectNear(out, c.expected);
        EXPECT_EQ(v.x, c.v.x);
        EXPECT_EQ(k.z, c.k.z);
    }
}

TEST(SearchNearestTest, TheExampleHeadTriesEveryGridDirectionWithBothEndsIncluded) {
    // The count is the product of the two axes' angle counts, each walk counting both its min and
    // its max.
    const SearchResult r = SearchNearest(P3D(0.3, -0.2, 0.9).Normalized(), ExampleHead());
    EXPECT_EQ(r.candidates, 145 * 361);
    // A grid that does not land on its maximum by repeated addition stops before it.
    HeadDef head = ExampleHead();
    head.a.step = 0.1;
    head.a.min = 0.0;
    head.a.max = 0.3;  // 0.1 + 0.1 + 0.1 is just above 0.3
    // With min equal to max, B holds the single angle 0, so the count is A's alone: 0, 0.1 and
    // 0.2, since 0.1 + 0.1 + 0.1 gives 0.30000000000000004 and fails the test against max.
    head.b.min = head.b.max = 0.0;
    EXPECT_EQ(SearchNearest(P3D(1, 0, 0), head).candidates, 3);
}

TEST(SearchNearestTest, AQuarterDegreeGridReachesDirectionsBetweenTheCoarserGrids) {
    // A about X, B about Y: the target lies on the quarter-degree grid only.
    const HeadDef head = Head(Axis(u"A", {1, 0, 0}, 0.25, -180, 180), Axis(u"B", {0, 1, 0}, 0.25, -180, 180));
    ASSERT_EQ(CheckHead(head), HeadCheck::Searchable);
    // Turning the start direction (0, 0, 1) about X by a gives (0, -sin a, cos a); turning that
    // about Y by b gives the target below, so A is applied first and B second.
    const double a = 37.25 * kPi / 180, b = -101.75 * kPi / 180;
    const P3D target(std::cos(a) * std::sin(b), -std::sin(a), std::cos(a) * std::cos(b));
    const SearchResult r = SearchNearest(target, head);
    // 360 / 0.25 + 1 = 1441 angles per axis, both -180 and 180 included.
    EXPECT_EQ(r.candidates, 1441LL * 1441);
    EXPECT_NEAR(r.angle, 0, 1e-12);
    ExpectNear(r.direction, target);
    // The same direction is met at A 180 - a, B b + 180 as well.
    EXPECT_TRUE((r.a == 37.25 && r.b == -101.75) || (r.a == 142.75 && r.b == 78.25)) << r.a << " " << r.b;
}

// A candidate replaces the best so far only when strictly nearer, so among equal directions the
// earliest in the walk is kept; A ascending takes precedence over B, and the start direction
// precedes every grid direction.
TEST(SearchNearestTest, OfEqualDirectionsTheFirstMetWins) {
    struct Case {
        const char* name;
        HeadDef head;
        P3D target;
        double a, b;
    } cases[] = {
        // Axis A along the start direction turns nothing, so every A angle ties: the lowest wins.
        {"equal over A: the lowest A", Head(Axis(u"A", {0, 0, 1}, 10, -10, 10), Axis(u"B", {1, 0, 0}, 90, -90, 90)),
         {0, 1, 0}, -10, -90},
        // -180 and +180 about X reach (0, 0, -1) equally near: the lower B wins.
        {"equal over B: the lowest B", Head(Axis(u"A", {0, 0, 1}, 5, 0, 5), Axis(u"B", {1, 0, 0}, 180, -180, 180)),
         {0, 0, -1}, 0, -180},
        // Every grid direction is as far from X as the start direction: the start keeps 0 and 0,
        // although 0 is not on either grid.
        {"the start direction wins ties", Head(Axis(u"A", {0, 0, 1}, 10, 5, 25), Axis(u"B", {1, 0, 0}, 10, 5, 85)),
         {1, 0, 0}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SearchResult r = SearchNearest(c.target, c.head);
        EXPECT_EQ(r.a, c.a);
        EXPECT_EQ(r.b, c.b);
    }
}

// A range whose min is above its max holds no angle; either empty axis empties the whole grid, so
// the start direction (0, 0, 1) at A 0 and B 0 is returned, 45° from (0, 1, 1) / √2.
TEST(SearchNearestTest, RangesThatHoldNoAngleLeaveTheStartDirection) {
    const P3D target = P3D(0, 1, 1).Normalized();
    HeadDef aEmpty = ExampleHead();
    aEmpty.a.min = 10;
    aEmpty.a.max = 5;
    HeadDef bEmpty = ExampleHead();
    bEmpty.b.min = 1;
    bEmpty.b.max = -1;
    for (const HeadDef& head : {aEmpty, bEmpty}) {
        const SearchResult r = SearchNearest(target, head);
        EXPECT_EQ(r.candidates, 0);
        ExpectNear(r.direction, {0, 0, 1}, 0);
        EXPECT_EQ(r.a, 0);
        EXPECT_EQ(r.b, 0);
        EXPECT_NEAR(r.angle, kPi / 4, 1e-15);
    }
}

TEST(SearchNearestTest, AZeroAxisDirectionScalesTheVectorSoItPointsBackBeyondNinetyDegrees) {
    // Only axis A turns; B has no length, so each candidate is v cos(b).
    const HeadDef head = Head(Axis(u"A", {1, 0, 0}, 1, -50, -50), Axis(u"B", {0, 0, 0}, 150, 0, 150));
    const P3D v(0, std::sin(50 * kPi / 180), std::cos(50 * kPi / 180));
    const SearchResult r = SearchNearest(-v, head);
    EXPECT_EQ(r.a, -50);
    EXPECT_EQ(r.b, 150);
    ExpectNear(r.direction, v * std::cos(150 * kPi / 180));
    EXPECT_NEAR(r.angle, 0, 1e-12);
}

// The rejected grids show the order of checks: a NaN or infinity anywhere gives NotFinite even
// when the step is also bad; an A range without angles gives NoDirection before any step is looked
// at; and an A grid too large on its own gives TooManyCandidates even when B is empty.
TEST(CheckHeadTest, RefusesGridsThatWouldNotEndOrNotSoonOrHoldNoDirection) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        AxisDef a, b;
        HeadCheck expected;
    } cases[] = {
        {"the example head", ExampleHead().a, ExampleHead().b, HeadCheck::Searchable},
        {"A step 0", Axis(u"A", {1, 0, 0}, 0, 0, 10), ExampleHead().b, HeadCheck::StepDoesNotAdvance},
        {"B step below 0", ExampleHead().a, Axis(u"B", {1, 0, 0}, -1, 0, 10), HeadCheck::StepDoesNotAdvance},
        {"B step not a number", ExampleHead().a, Axis(u"B", {1, 0, 0}, nan, 0, 10), HeadCheck::NotFinite},
        {"an infinite A step", Axis(u"A", {1, 0, 0}, inf, 0, 10), ExampleHead().b, HeadCheck::NotFinite},
        {"an A direction that is not a number", Axis(u"A", {nan, 0, 1}, 1, 0, 10), ExampleHead().b,
         HeadCheck::NotFinite},
        {"an infinite B direction", ExampleHead().a, Axis(u"B", {0, -inf, 0}, 1, 0, 10), HeadCheck::NotFinite},
        {"a step too small to move a large angle", Axis(u"A", {1, 0, 0}, 1, 1e17, 1e17 + 100), ExampleHead().b,
         HeadCheck::StepDoesNotAdvance},
        {"a range from minus infinity", Axis(u"A", {1, 0, 0}, 1, -inf, 0), ExampleHead().b, HeadCheck::NotFinite},
        {"a range to infinity", Axis(u"A", {1, 0, 0}, 1, 0, inf), ExampleHead().b, HeadCheck::NotFinite},
        {"too many directions", Axis(u"A", {1, 0, 0}, 0.001, 0, 360), ExampleHead().b, HeadCheck::TooManyCandidates},
        {"the largest grid", Axis(u"A", {1, 0, 0}, 1, 1, 10000), Axis(u"B", {0, 1, 0}, 1, 1, 10000),
         HeadCheck::Searchable},
        {"one direction more", Axis(u"A", {1, 0, 0}, 1, 1, 10000), Axis(u"B", {0, 1, 0}, 1, 0, 10000),
         HeadCheck::TooManyCandidates},
        {"the finest grid of the editor", Axis(u"A", {1, 0, 0}, 0.5, -180, 180), Axis(u"B", {0, 1, 0}, 0.5, -180, 180),
         HeadCheck::Searchable},
        {"a quarter-degree grid from a head file", Axis(u"A", {1, 0, 0}, 0.25, -180, 180),
         Axis(u"B", {0, 1, 0}, 0.25, -180, 180), HeadCheck::Searchable},
        {"a tenth-degree grid from a head file", Axis(u"A", {1, 0, 0}, 0.1, -180, 180),
         Axis(u"B", {0, 1, 0}, 0.1, -180, 180), HeadCheck::Searchable},
        {"a hundredth-degree grid", Axis(u"A", {1, 0, 0}, 0.01, -180, 180), Axis(u"B", {0, 1, 0}, 0.01, -180, 180),
         HeadCheck::TooManyCandidates},
        {"too many A angles with no B angle", Axis(u"A", {1, 0, 0}, 1e-6, 0, 1000), Axis(u"B", {0, 1, 0}, 1, 1, 0),
         HeadCheck::TooManyCandidates},
        {"a bad step on an empty range is never used", Axis(u"A", {1, 0, 0}, 0, 10, 0), Axis(u"B", {1, 0, 0}, 0, 0, 10),
         HeadCheck::NoDirection},
        {"a bad B step matters only when A has angles", Axis(u"A", {1, 0, 0}, 1, 10, 0), Axis(u"B", {1, 0, 0}, 0, 0, 10),
         HeadCheck::NoDirection},
        {"a range that is not a number", Axis(u"A", {1, 0, 0}, 0, nan, 10), ExampleHead().b, HeadCheck::NotFinite},
        {"a B To that is not a number", ExampleHead().a, Axis(u"B", {0, 1, 0}, 1, 0, nan), HeadCheck::NotFinite},
        {"A From above To", Axis(u"A", {1, 0, 0}, 2.5, 100, -100), ExampleHead().b, HeadCheck::NoDirection},
        {"B From above To", ExampleHead().a, Axis(u"B", {0, 1, 0}, 1, 1, -1), HeadCheck::NoDirection},
        {"From equal to To is one angle", Axis(u"A", {1, 0, 0}, 1, 5, 5), Axis(u"B", {0, 1, 0}, 1, -5, -5),
         HeadCheck::Searchable},
        {"a step beyond the range still holds its From angle", Axis(u"A", {1, 0, 0}, 3, 0, 1),
         Axis(u"B", {0, 1, 0}, 3, 0, 1), HeadCheck::Searchable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CheckHead(Head(c.a, c.b)), c.expected);
    }
}

// Each angle is rounded to three decimals, then trailing zeros and a bare point are dropped:
// 0.0004 becomes 0.000 and so "+0", 179.9996 becomes 180.000 and so "+180"; zero and positive
// angles get "+", and an empty name leaves only the signed number.
TEST(AngleCommentTest, ThreeDecimalsWithoutTrailingZerosOrPoint) {
    struct Case {
        const char16_t* axis;
        double angle;
        const char16_t* expected;
    } cases[] = {
        {u"A", 45, u"A+45"},     {u"B", -30, u"B-30"},        {u"A", 12.5, u"A+12.5"},  {u"A", 0, u"A+0"},
        {u"A", -0.25, u"A-0.25"}, {u"C1", 100, u"C1+100"},     {u"A", 0.0004, u"A+0"},   {u"A", 2.0004, u"A+2"},
        {u"A", 179.9996, u"A+180"}, {u"", -7.125, u"-7.125"},
    };
    for (const auto& c : cases) {
        AxisDef axis;
        axis.name = c.axis;
        EXPECT_EQ(AngleComment(axis, c.angle).Str(), std::u16string(c.expected)) << c.angle;
    }
}

}  // namespace
