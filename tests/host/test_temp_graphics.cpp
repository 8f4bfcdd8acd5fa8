// Temporary graphics: items with ids that keep their geometry, update in place and go on removal.
#include "cam_graphics.h"
#include "graphics/temp_graphics.h"
#include "part_fixture.h"

using namespace parttest;

namespace {

using TempGraphicsTest = NewPartTest;

// A circle of radius 2 at (x, y) in the front view (view 2), as the sketcher passes its cursor.
a_3d FrontCircle(double x, double y, double r = 2.0) {
    a_3d a{};
    a.c = {x, y, 0};
    a.r = r;
    a.sa = 0;
    a.sw = 6.283185307179586;
    a.view = 2;
    return a;
}

TEST_F(TempGraphicsTest, EachKindKeepsItsGeometryUnderItsOwnId) {
    // One item of each kind is added; ids are handed out in call order, so each later id is
    // larger.
    const int axes = GrTempAddAxes(Matrix33(), p_3d{1, 2, 3}, 0.06);
    const int point = GrTempAddPoint(p_3d{4, 5, 6});
    const int line = GrTempAddLine(l_3d{{0, 0, 0}, {10, 0, 0}}, 4);
    const int arc = GrTempAddArc(FrontCircle(3, 4));
    // A valid id is positive; -1 is what a refused add returns, as ArcsThatCannotBeDrawnAreRefused
    // shows.
    ASSERT_GT(axes, 0);
    EXPECT_LT(axes, point);
    EXPECT_LT(point, line);
    EXPECT_LT(line, arc);
    EXPECT_EQ(GrTempCount(), 4);

    const camhost::TempItem* a = camhost::FindTempItem(axes);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->kind, camhost::TempKind::Axes);
    EXPECT_DOUBLE_EQ(a->point.z, 3);
    EXPECT_DOUBLE_EQ(a->size, 0.06);
    // The point was added without a colour and takes 15, while the line was given 4 explicitly.
    EXPECT_EQ(camhost::FindTempItem(point)->color, 15) << "sketch graphics draw in colour 15";
    EXPECT_EQ(camhost::FindTempItem(line)->color, 4);
    // The line keeps its end points as given.
    EXPECT_DOUBLE_EQ(camhost::FindTempItem(line)->line.ep2.x, 10);

    // The front view's rows are X (1,0,0), Y (0,0,1), Z (0,-1,0): the view point (3+2, 4, 0)
    // lies at world (5, 0, 4), where the arc starts and ends.
    const camhost::TempItem* c = camhost::FindTempItem(arc);
    ASSERT_NE(c, nullptr);
    EXPECT_NEAR(c->arc.ep1.x, 5, 1e-9);
    EXPECT_NEAR(c->arc.ep1.y, 0, 1e-9);
    EXPECT_NEAR(c->arc.ep1.z, 4, 1e-9);

    // The transcript logs each add with four decimals; the arc is logged with its view-space
    // centre and view number, not the world points stored in the item.
    EXPECT_TRUE(kelvotest::TranscriptHas("temporary axes at (1.0000, 2.0000, 3.0000)"));
    EXPECT_TRUE(kelvotest::TranscriptHas("temporary line (0.0000, 0.0000, 0.0000) to (10.0000, 0.0000, 0.0000)"));
    EXPECT_TRUE(kelvotest::TranscriptHas("temporary arc at (3.0000, 4.0000, 0.0000) radius 2.0000 view 2"));
    // Removes every item this test added.
    GrTempRemoveAll();
}

TEST_F(TempGraphicsTest, UpdatesMoveOnlyAnItemOfTheirKind) {
    const int cursor = GrTempAddArc(FrontCircle(0, 0));
    const int rubber = GrTempAddLine(l_3d{{0, 0, 0}, {0, 0, 0}});

    // Moving the cursor circle to centre (7, 1) with radius 2 puts its end point at view (9, 1,
    // 0), which is world x 9, as the next checks read.
    EXPECT_TRUE(GrTempUpdateArc(cursor, FrontCircle(7, 1)));
    EXPECT_DOUBLE_EQ(camhost::FindTempItem(cursor)->arc.c.x, 7);
    EXPECT_NEAR(camhost::FindTempItem(cursor)->arc.ep1.x, 9, 1e-9) << "end points follow the centre";

    EXPECT_TRUE(GrTempUpdateLine(rubber, l_3d{{1, 1, 0}, {2, 3, 0}}));
    EXPECT_DOUBLE_EQ(camhost::FindTempItem(rubber)->line.ep2.y, 3);

    // A line id given to the arc update, an unknown id and an undrawable arc change nothing.
    EXPECT_FALSE(GrTempUpdateArc(rubber, FrontCircle(5, 5)));
    EXPECT_EQ(camhost::FindTempItem(rubber)->kind, camhost::TempKind::Line);
    EXPECT_FALSE(GrTempUpdateLine(cursor, l_3d{}));
    EXPECT_FALSE(GrTempUpdateLine(9999, l_3d{}));
    // A zero radius is refused by the update as by the add, so the centre below still reads 7 from
    // the last accepted update.
    EXPECT_FALSE(GrTempUpdateArc(cursor, FrontCircle(1, 1, 0.0)));
    EXPECT_DOUBLE_EQ(camhost::FindTempItem(cursor)->arc.c.x, 7);
    GrTempRemoveAll();
}

TEST_F(TempGraphicsTest, ArcsThatCannotBeDrawnAreRefused) {
    struct Case {
        const char* name;
        a_3d arc;
    } cases[] = {
        {"zero radius", FrontCircle(0, 0, 0.0)},
        {"negative radius", FrontCircle(0, 0, -1.0)},
        {"view the part lacks", [] { a_3d a = FrontCircle(0, 0); a.view = 77; return a; }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each refused add returns -1 and adds nothing, so the count stays 0 case after case.
        EXPECT_EQ(GrTempAddArc(c.arc), -1);
        EXPECT_EQ(GrTempCount(), 0);
    }
}

TEST_F(TempGraphicsTest, RemovalTakesOneOrAllAndIdsAreNotReused) {
    const int a = GrTempAddPoint(p_3d{});
    const int b = GrTempAddPoint(p_3d{1, 0, 0});
    // Removing a by its id leaves b in place; with true as the second argument, the transcript
    // checks below expect both a removal and a repaint line.
    GrTempRemove(a, true);
    EXPECT_EQ(camhost::FindTempItem(a), nullptr);
    ASSERT_NE(camhost::FindTempItem(b), nullptr);
    EXPECT_TRUE(kelvotest::TranscriptHas("temporary item removed"));
    EXPECT_TRUE(kelvotest::TranscriptHas("repaint"));

    // An id never handed out is ignored without error, leaving the count at 1.
    GrTempRemove(12345);  // unknown: nothing happens
    EXPECT_EQ(GrTempCount(), 1);
    GrTempRemoveAll();
    EXPECT_EQ(GrTempCount(), 0);
    // After RemoveAll the count is 0, yet the next id still exceeds b, so ids keep counting up
    // past removed items.
    EXPECT_GT(GrTempAddPoint(p_3d{}), b) << "a new item never takes an old id";
    GrTempRemoveAll();
}

}  // namespace
