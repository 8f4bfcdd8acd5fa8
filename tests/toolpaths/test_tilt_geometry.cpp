// Guide geometry of the tilt operation: the guide lists from the chains, the nearest guide point and
// its tie order, the distance to an arc, the tool tip and axis point of a move, and the index
// against the plain scan.
#include <cmath>
#include <cstring>
#include <random>

#include "GuideIndex.h"
#include "TiltGeometry.h"
#include "cam_geometry.h"
#include "cam_input.h"
#include "cam_planes.h"
#include "graphics/curves.h"
#include "tilt_fixture.h"

using namespace tilttest;

namespace {

// Guide lists of a work record, owned here.
struct Guides {
    CArray<l_3d> lines;
    CArray<a_3d> arcs;
    CArray<p_3d> points;
    TiltWorkRecord work{};

    explicit Guides(int opId = 0) {
        work.opId = opId;
        work.lines = &lines;
        work.arcs = &arcs;
        work.points = &points;
    }
};

// An arc record of that view with its end points as the host computes them.
a_3d Arc(const p_3d& centre, double r, double start, double sweep, short view = 1) {
    a_3d arc{};
    arc.c = centre;
    arc.r = r;
    arc.sa = start;
    arc.sw = sweep;
    arc.view = view;
    const Matrix33 m(get_view_matrix(view));
    arc.ep1 = m.ViewToWorld(P3D(centre) + P3D(r * std::cos(start), r * std::sin(start), 0));
    arc.ep2 = m.ViewToWorld(P3D(centre) + P3D(r * std::cos(start + sweep), r * std::sin(start + sweep), 0));
    return arc;
}

bool SameBits(const p_3d& a, const p_3d& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void ExpectPoint(const p_3d& got, const p_3d& expected, double tolerance = 1e-12) {
    EXPECT_NEAR(got.x, expected.x, tolerance);
    EXPECT_NEAR(got.y, expected.y, tolerance);
    EXPECT_NEAR(got.z, expected.z, tolerance);
}

using TiltGeometryTest = TiltTest;

TEST_F(TiltGeometryTest, CollectsTheChainsInOrderAndTurnsClockwiseArcsAround) {
    const operation tilt = AddTilt();
    const int line = StoreLine({0, 0, 0}, {10, 0, 0});
    const int arc = StoreArc({10, 5, 0}, 5, 0.5, -1.0);
    const int point = StorePoint({3, 3, 3});
    const int line2 = StoreLine({-4, 0, 0}, {-8, 0, 0});
    machtest::StoreChain(tilt.op_idn, {line, arc});
    machtest::StoreChain(tilt.op_idn, {point, line2});
    Guides g(tilt.op_idn);

    ASSERT_EQ(CollectGuideGeometry(g.work, 0.01), 0);
    ASSERT_EQ(g.lines.GetSize(), 2);
    EXPECT_EQ(g.lines[0].ep2.x, 10.0);
    EXPECT_EQ(g.lines[1].ep2.x, -8.0);
    ASSERT_EQ(g.arcs.GetSize(), 1);
    EXPECT_EQ(g.arcs[0].sa, 0.5 - 1.0 + kTwoPi);
    EXPECT_EQ(g.arcs[0].sw, 1.0);
    ent stored{};
    bool found = false;
    GetEntityByID(arc, &stored, &found);
    EXPECT_TRUE(SameBits(g.arcs[0].ep1, stored.u.ar.ep1));  // the end points stay as they are
    EXPECT_TRUE(SameBits(g.arcs[0].ep2, stored.u.ar.ep2));
    ASSERT_EQ(g.points.GetSize(), 1);
    EXPECT_EQ(g.points[0].z, 3.0);

    // A second collection starts from empty lists.
    ASSERT_EQ(CollectGuideGeometry(g.work, 0.01), 0);
    EXPECT_EQ(g.lines.GetSize(), 2);
}

TEST_F(TiltGeometryTest, NoChainsOrNothingUsableIsNoGuideGeometry) {
    const operation tilt = AddTilt();
    Guides g(tilt.op_idn);
    g.points.Add({1, 1, 1});  // left from before: emptied
    EXPECT_EQ(CollectGuideGeometry(g.work, 0.01), 5);
    EXPECT_EQ(g.points.GetSize(), 0);
}

TEST_F(TiltGeometryTest, ASplineAtToleranceZeroOrBelowBecomesTheFinestLines) {
    const operation tilt = AddTilt();
    SplineCurve curve;
    machtest::StoreChain(tilt.op_idn, {StoreSpline(curve, 2, {{0, 0, 0}, {5, 5, 0}, {10, 0, 0}})});
    Guides finest(tilt.op_idn);
    ASSERT_EQ(CollectGuideGeometry(finest.work, 1e-300), 0);
    for (double tolerance : {0.0, -0.5}) {
        SCOPED_TRACE(tolerance);
        Guides g(tilt.op_idn);
        ASSERT_EQ(CollectGuideGeometry(g.work, tolerance), 0);
        EXPECT_GT(g.lines.GetSize(), 1000);
        EXPECT_EQ(g.lines.GetSize(), finest.lines.GetSize());
    }
}

TEST_F(TiltGeometryTest, ASplineBecomesLinesAtTheSourcesTolerance) {
    const operation tilt = AddTilt();
    SplineCurve curve;
    machtest::StoreChain(tilt.op_idn, {StoreSpline(curve, 3, {{0, 0, 0}, {10, 20, 0}, {30, -20, 5}, {40, 0, 0}})});
    Guides coarse(tilt.op_idn), fine(tilt.op_idn);

    ASSERT_EQ(CollectGuideGeometry(coarse.work, 0.5), 0);
    ASSERT_EQ(CollectGuideGeometry(fine.work, 0.001), 0);
    EXPECT_EQ(coarse.arcs.GetSize() + coarse.points.GetSize(), 0);
    EXPECT_GT(fine.lines.GetSize(), coarse.lines.GetSize());
    for (const Guides* g : {&coarse, &fine}) {
        const INT_PTR n = g->lines.GetSize();
        ASSERT_GT(n, 1);
        ExpectPoint(g->lines[0].ep1, curve.points.front());
        ExpectPoint(g->lines[n - 1].ep2, curve.points.back());
        for (INT_PTR i = 1; i < n; ++i) EXPECT_TRUE(SameBits(g->lines[i].ep1, g->lines[i - 1].ep2));
    }
    // Every curve point lies within the tolerance of the polyline.
    for (int i = 0; i <= 400; ++i) {
        const P3D on = camhost::SplinePoint(curve, i / 400.0);
        double nearest = 1e9;
        for (INT_PTR k = 0; k < fine.lines.GetSize(); ++k) {
            p_3d foot;
            nearest = std::min(nearest, dist_p_line_3d(on, fine.lines[k], foot, false));
        }
        EXPECT_LE(nearest, 0.001) << "at " << i / 400.0;
    }
}

struct TieCase {
    const char* name;
    std::vector<l_3d> lines;
    std::vector<a_3d> arcs;
    std::vector<p_3d> points;
    p_3d query;
    p_3d expected;
};

TEST_F(TiltGeometryTest, EquallyNearCandidatesGoToTheFirstTheScanMeets) {
    // From the origin: the line y = 1, the upper half of the unit circle about (0, -2) and the point
    // (1, 0, 0) are all exactly 1 away.
    const l_3d upper{{-1, 1, 0}, {1, 1, 0}};
    const l_3d upper2{{-2, 1, 0}, {2, 1, 0}};
    const l_3d lower{{-1, -1, 0}, {1, -1, 0}};
    const a_3d below = Arc({0, -2, 0}, 1, 0.0, 3.14);
    const TieCase cases[] = {
        {"line and arc", {upper}, {below}, {}, {0, 0, 0}, {0, 1, 0}},
        {"two lines", {upper, lower}, {}, {}, {0, 0, 0}, {0, 1, 0}},
        {"two lines, other order", {lower, upper, upper2}, {}, {}, {0, 0, 0}, {0, -1, 0}},
        {"arc and point", {}, {below}, {{1, 0, 0}}, {0, 0, 0}, {0, -1, 0}},
        {"point and a nearer line", {upper}, {}, {{0, 0.5, 0}}, {0, 0.75, 0}, {0, 1, 0}},
        {"two points", {}, {}, {{0, 0, 2}, {0, 2, 0}}, {0, 0, 0}, {0, 0, 2}},
        {"nothing", {}, {}, {}, {5, 5, 5}, {0, 0, 0}},
    };
    for (const TieCase& c : cases) {
        SCOPED_TRACE(c.name);
        Guides g;
        for (const l_3d& l : c.lines) g.lines.Add(l);
        for (const a_3d& a : c.arcs) g.arcs.Add(a);
        for (const p_3d& p : c.points) g.points.Add(p);
        ExpectPoint(FindNearestGuidePointScan(g.work, c.query), c.expected, 0.0);
        GuideIndex index(g.lines, g.arcs, g.points);
        ExpectPoint(index.Nearest(c.query), c.expected, 0.0);
    }
}

struct ArcCase {
    const char* name;
    a_3d arc;
    p_3d point;
    p_3d foot;
};

TEST_F(TiltGeometryTest, DistanceToAnArc) {
    const double r = 1.0;
    a_3d halfTurn = Arc({0, 0, 0}, r, 0.0, 3.141592653589793);
    halfTurn.ep2 = {-1, 0, 0};  // both ends exactly as far from points on the y axis
    const a_3d passesZero = Arc({0, 0, 0}, r, 5.5, 1.5);
    auto at = [](double angle, double radius, double z = 0.0) {
        return p_3d{radius * std::cos(angle), radius * std::sin(angle), z};
    };
    const a_3d front = Arc({1, 2, 3}, 2, 0.0, 1.0, 2);  // front view (x, y, z) is world (x, -z, y)
    const ArcCase cases[] = {
        {"on the axis: first end point", Arc({0, 0, 0}, 2, 0.5, 1.0), {0, 0, 5}, Arc({0, 0, 0}, 2, 0.5, 1.0).ep1},
        {"passing zero, at 6.0", passesZero, at(6.0, 3.0), at(6.0, 1.0)},
        {"passing zero, at 0.5", passesZero, at(0.5, 0.25, 4.0), at(0.5, 1.0)},
        {"passing zero, at 3.0: the nearer end, the second", passesZero, at(3.0, 2.0), passesZero.ep2},
        {"passing zero, at 4.5: the nearer end, the first", passesZero, at(4.5, 2.0), passesZero.ep1},
        {"ends equally near: the second", halfTurn, {0, -3, 0}, {-1, 0, 0}},
        {"front view", front, {1 + 6 * std::cos(0.5), -7, 2 + 6 * std::sin(0.5)},
         {1 + 2 * std::cos(0.5), -3, 2 + 2 * std::sin(0.5)}},
    };
    for (const ArcCase& c : cases) {
        SCOPED_TRACE(c.name);
        p_3d foot;
        const double d = DistPointToArc(c.point, c.arc, foot);
        ExpectPoint(foot, c.foot);
        EXPECT_NEAR(d, PointDistance(c.point, c.foot), 1e-12);
        p_3d cached;
        EXPECT_EQ(DistPointToArc(c.point, c.arc, ArcView(c.arc.view), cached), d);
        EXPECT_TRUE(SameBits(cached, foot));
    }
}

struct TiltCase {
    const char* name;
    std::int16_t gcode;
    p_3d end;            // the move's end point in the source's tool plane
    bool metric;
    std::uint8_t direction;
    std::uint8_t tipFlag;
    short sourceView;    // the source's tool plane
    short outputView;    // the tilt operation's tool plane
    p_3d tip;
    p_3d axisPoint;
};

TEST_F(TiltGeometryTest, TheTipAndAxisPointOfAMove) {
    // The guide: the point (0, 0, 10) of the world.
    const TiltCase cases[] = {
        {"feed, towards the guide", NCI_FEED, {0, 0, 0}, true, 0, 0, 1, 1, {0, 0, 0}, {0, 0, 25}},
        {"feed, away from it", NCI_FEED, {0, 0, 0}, true, 1, 0, 1, 1, {0, 0, 0}, {0, 0, -25}},
        {"inch part: one unit", NCI_FEED, {0, 0, 0}, false, 0, 0, 1, 1, {0, 0, 0}, {0, 0, 1}},
        {"on the guide point: no axis", NCI_FEED, {0, 0, 10}, true, 0, 0, 1, 1, {0, 0, 10}, {0, 0, 10}},
        {"sideways", NCI_FEED, {3, -4, 10}, true, 0, 0, 1, 1, {3, -4, 10}, {3 - 15, -4 + 20, 10}},
        // Tip points: the tool turns 2 above the tip, and the tip lies 2 back along the axis.
        {"tip points", NCI_FEED, {0, 0, 0}, true, 0, 1, 1, 1, {0, 0, 0}, {0, 0, 25}},
        {"tip points, away", NCI_FEED, {0, 0, 0}, true, 1, 1, 1, 1, {0, 0, 4}, {0, 0, -21}},
        {"rapid: the source's tool axis", NCI_RAPID, {1, 2, 3}, true, 0, 0, 1, 1, {1, 2, 3}, {1, 2, 28}},
        {"rapid, front tool plane", NCI_RAPID, {1, 2, 3}, true, 0, 0, 2, 1, {1, -3, 2}, {1, -28, 2}},
        // Output in the front view: world (x, y, z) is (x, z, -y) there.
        {"output in the front view", NCI_FEED, {0, 0, 0}, true, 0, 0, 1, 2, {0, 0, 0}, {0, 25, 0}},
    };
    for (const TiltCase& c : cases) {
        SCOPED_TRACE(c.name);
        camhost::CurrentPart().SetMetric(c.metric);
        Guides g;
        g.points.Add({0, 0, 10});
        operation source;
        std::memset(&source, 0, sizeof source);
        source.tool.tip_offset = 2.0;
        source.u.contour.tip_flag = c.tipFlag;
        source.tpln = get_view_matrix(c.sourceView);
        std::memset(&cur_op, 0, sizeof cur_op);
        cur_op.u.addin.direction = c.direction;
        cur_op.tpln = get_view_matrix(c.outputView);
        cur_op.tpln_view = c.outputView;
        const nci_bin move = Move(c.gcode, c.end);
        p_3d tip, axisPoint;
        ComputeTiltedPoint(g.work, source, move, tip, axisPoint);
        ExpectPoint(tip, c.tip);
        ExpectPoint(axisPoint, c.axisPoint);
    }
}

// Random guide geometry with exact ties placed on purpose, and queries that meet them.
struct RandomScene {
    CArray<l_3d> lines;
    CArray<a_3d> arcs;
    CArray<p_3d> points;
    std::vector<p_3d> queries;
};

void MakeScene(unsigned seed, RandomScene& s) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> coord(-50.0, 50.0), unit(0.0, 1.0);
    auto point = [&] { return p_3d{coord(rng), coord(rng), coord(rng) * 0.2}; };
    // Coordinates on a coarse grid make many distances exactly equal.
    auto grid = [&] { return p_3d{std::floor(coord(rng) / 5) * 5, std::floor(coord(rng) / 5) * 5, 0.0}; };
    const short views[] = {1, 2, 5, 7, 8, 0, 42, -20};  // 42: a view the part lacks; -20: the world
    const int lines = 20 + static_cast<int>(rng() % 60), arcs = 20 + static_cast<int>(rng() % 60),
              points = 5 + static_cast<int>(rng() % 30);
    for (int i = 0; i < lines; ++i) {
        l_3d l = rng() % 3 == 0 ? l_3d{grid(), grid()} : l_3d{point(), point()};
        if (rng() % 10 == 0) l.ep2 = l.ep1;  // a line of no length
        s.lines.Add(l);
        if (rng() % 8 == 0) s.lines.Add(l);  // the same line twice
    }
    for (int i = 0; i < arcs; ++i) {
        const short view = views[rng() % 8];
        const p_3d c = rng() % 3 == 0 ? grid() : point();
        a_3d a = Arc(c, 1.0 + 10.0 * unit(rng), unit(rng) * kTwoPi, unit(rng) * kTwoPi, view);
        if (rng() % 6 == 0) a.sw = kTwoPi - a.sa + 0.5 * unit(rng);  // passes angle zero
        if (rng() % 10 == 0) a.r = -a.r;
        s.arcs.Add(a);
        if (rng() % 8 == 0 && s.lines.GetSize() > 0) s.lines.Add({a.ep1, s.lines[0].ep1});  // a shared end
    }
    for (int i = 0; i < points; ++i) {
        const p_3d p = rng() % 2 ? grid() : point();
        s.points.Add(p);
        if (rng() % 5 == 0) s.points.Add(p);
    }
    if (seed % 7 == 0) s.lines.Add({{NAN, 0, 0}, {1, 1, 1}});  // a line that is nowhere
    for (int i = 0; i < 300; ++i) {
        switch (rng() % 6) {
        case 0:  // on a grid point: equally near several grid elements
            s.queries.push_back(grid());
            break;
        case 1:  // at an element's end or on a guide point
            s.queries.push_back(rng() % 2 ? s.lines[static_cast<INT_PTR>(rng() % s.lines.GetSize())].ep2
                                          : s.points[static_cast<INT_PTR>(rng() % s.points.GetSize())]);
            break;
        case 2:  // on an arc's axis
        {
            const a_3d& a = s.arcs[static_cast<INT_PTR>(rng() % s.arcs.GetSize())];
            s.queries.push_back(view_to_world_pt({a.c.x, a.c.y, a.c.z + coord(rng)}, a.view));
            break;
        }
        case 3:  // halfway between two points of the grid
        {
            const p_3d a = grid(), b = grid();
            s.queries.push_back({(a.x + b.x) / 2, (a.y + b.y) / 2, 0.0});
            break;
        }
        default:
            s.queries.push_back(point());
            break;
        }
    }
}

TEST_F(TiltGeometryTest, TheIndexAnswersThePlainScansPointToTheBit) {
    Matrix33 turned;
    turned.RotateAboutAxis(0, 30.0).RotateAboutAxis(2, 20.0);
    ASSERT_TRUE(Cnc::Globals::Planes::GetPlanes().AddView(8, turned, u"Turned"));
    int compared = 0;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        RandomScene s;
        MakeScene(seed, s);
        Guides g;
        g.work.lines = &s.lines;
        g.work.arcs = &s.arcs;
        g.work.points = &s.points;
        GuideIndex index(s.lines, s.arcs, s.points);
        for (const p_3d& q : s.queries) {
            const p_3d scanned = FindNearestGuidePointScan(g.work, q);
            const p_3d indexed = index.Nearest(q);
            if (!SameBits(scanned, indexed)) {
                ADD_FAILURE() << "seed " << seed << " at (" << q.x << ", " << q.y << ", " << q.z << "): scan (" << scanned.x
                              << ", " << scanned.y << ", " << scanned.z << "), index (" << indexed.x << ", " << indexed.y
                              << ", " << indexed.z << ")";
                return;
            }
            ++compared;
        }
    }
    EXPECT_EQ(compared, 60 * 300);
}

}  // namespace
