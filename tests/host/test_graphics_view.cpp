// The graphics view: its projection, the pixels it draws, plane activation and the bounding box.
#include <cmath>
#include <cstring>

#include "cam_input.h"
#include "cam_planes.h"
#include "cam_undo.h"
#include "graphics/curves.h"
#include "graphics_fixture.h"

using namespace graphicstest;
using parttest::Line;

namespace {

using GraphicsViewTest = GraphicsTest;

TEST_F(GraphicsViewTest, ScreenMappingIsTheProjectionTheViewIsDrawnWith) {
    const MeshSurface square = Square(0, 0, 10);
    AddMesh(square);
    PlainView(5, 5, 20);  // 40 pixels a unit on the 1001 x 800 view

    // The view is 20 units high over 800 pixels, so 40 pixels a unit; the origin lies 5 units left
    // of and below the centre (5, 5), which puts it 200 pixels left of 500.5 and 200 pixels below
    // row 400.
    int sx = 0, sy = 0;
    uu_to_scrn(0, 0, sx, sy);
    EXPECT_EQ(sx, 300);  // 500.5 - 200: the pixel that holds it
    EXPECT_EQ(sy, 200) << "screen y counts up from the bottom";
    p_2d back{};
    // The way back uses the middle of the pixel: y is (200.5 - 400) / 40 + 5 = 0.0125, which is
    // why y comes back as half a pixel and not 0.
    scrn_to_uu(sx, sy, back);
    EXPECT_NEAR(back.x, 0, 1e-12);  // the middle of pixel 300 is 300.5
    EXPECT_NEAR(back.y, 0.5 / 40, 1e-12);

    // One value for each pixel of the whole view, so the count is width times height.
    const std::vector<std::uint32_t> px = camhost::GraphicsViewPixels();
    ASSERT_EQ(px.size(), 1001u * 800u);
    EXPECT_TRUE(IsReddish(PixelAt(px, 5, 5)));
    // Just inside and just outside the square's top-left corner: the picture is upright.
    EXPECT_TRUE(IsReddish(PixelAt(px, 0.1, 9.9)));
    EXPECT_TRUE(IsWhite(PixelAt(px, -0.1, 10.1)));
    EXPECT_TRUE(IsWhite(PixelAt(px, 11, 5)));
    // The square spans 400 pixels: its left edge is 300.5 pixels in from the picture's left.
    EXPECT_TRUE(IsWhite(ScreenPixel(px, 299, 400)));
    // Pixel 299 lies wholly left of the edge at 300.5; 303 is taken a few pixels in, clear of the
    // pixel the edge crosses.
    EXPECT_TRUE(IsReddish(ScreenPixel(px, 303, 400)));
}

TEST_F(GraphicsViewTest, BackgroundIsPlainOrAGradientInItsDirection) {
    // The view's rectangle starts at the origin and has the size the pixel picture has.
    const CRect view = GetCurrentViewCRect();
    EXPECT_EQ(view.left, 0);
    EXPECT_EQ(view.top, 0);
    EXPECT_EQ(view.right, 1001);
    EXPECT_EQ(view.bottom, 800);
    gr_back_color = 1;           // blue (0, 0, 170)
    gr_gradient_end_color = 15;  // white
    // Each case gives the expected colours at the middles of the four edges. Across a gradient's
    // direction the colour is halfway between the ends: (0 + 255) / 2 is about 128 and (170 + 255)
    // / 2 is about 212.
    struct Case {
        const char* name;
        bool gradient;
        short direction;
        Rgb top, bottom, left, right;
    } cases[] = {
        {"plain", false, 0, {0, 0, 170}, {0, 0, 170}, {0, 0, 170}, {0, 0, 170}},
        {"top to bottom", true, 0, {0, 0, 170}, {255, 255, 255}, {128, 128, 212}, {128, 128, 212}},
        {"left to right", true, 1, {128, 128, 212}, {128, 128, 212}, {0, 0, 170}, {255, 255, 255}},
        {"bottom to top", true, 2, {255, 255, 255}, {0, 0, 170}, {128, 128, 212}, {128, 128, 212}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUseGradientBkgnd(c.gradient);
        gradient_direction = c.direction;
        EXPECT_EQ(UseGradientBkgnd(), c.gradient);
        const std::vector<std::uint32_t> px = camhost::GraphicsViewPixels();
        // Four levels a channel leave room for the rounding of the blend and for sampling one
        // pixel in from an edge.
        auto near = [](const Rgb& a, const Rgb& b) {
            return std::abs(a.r - b.r) <= 4 && std::abs(a.g - b.g) <= 4 && std::abs(a.b - b.b) <= 4;
        };
        // Screen rows count up from the bottom, so row 799 is the top edge and row 0 the bottom.
        EXPECT_TRUE(near(ScreenPixel(px, 500, 799), c.top));
        EXPECT_TRUE(near(ScreenPixel(px, 500, 0), c.bottom));
        EXPECT_TRUE(near(ScreenPixel(px, 0, 400), c.left));
        EXPECT_TRUE(near(ScreenPixel(px, 1000, 400), c.right));
    }
}

TEST_F(GraphicsViewTest, VisibleEntitiesInTheirColoursSelectedHighlightedTemporaryOnTop) {
    const MeshSurface square = Square(0, 0, 10);
    AddMesh(square, 4);
    const MeshSurface hidden = Square(20, 0, 10);
    AddMesh(hidden, 2, 5);
    set_level_visible(5, false);
    ent line = Line(0, -5, 10, -5);
    line.color = 1;
    camhost::CurrentPart().AddEntity(line, false);
    ent selected = Line(0, -8, 10, -8);
    selected.color = 1;
    DB_LIST_ENT* sel = camhost::CurrentPart().AddEntity(selected, false);
    // The flag is set straight on the stored entity; the drawing reads it and shows the line
    // highlighted.
    sel->eptr->sel |= SEL_SELECTED;
    // A quarter circle as a rational quadratic spline, radius 4 about (-10, 0).
    SplineCurve quarter;
    quarter.degree = 2;
    quarter.points = {{-6, 0, 0}, {-6, 4, 0}, {-10, 4, 0}};
    quarter.knots = {0, 0, 0, 1, 1, 1};
    // A middle weight of cos 45° makes the rational quadratic an exact circular arc.
    quarter.weights = {1, std::sqrt(0.5), 1};
    ent spline{};
    spline.kind = ENT_SPLINE;
    spline.level = 1;
    spline.color = 2;
    spline.u.sp.curve = &quarter;
    camhost::CurrentPart().AddEntity(spline, false);
    // The temporary line at x = 2 runs across the red square, so its pixel shows whether it is
    // drawn over the part.
    const int over = GrTempAddLine(l_3d{{2, 0, 0}, {2, 10, 0}}, 1);
    // A height of 40 about (5, 0) takes in y from -20 to 20, so every entity above is in view.
    PlainView(5, 0, 40);

    const std::vector<std::uint32_t> px = camhost::GraphicsViewPixels();
    EXPECT_TRUE(IsReddish(PixelAt(px, 5, 5)));
    EXPECT_TRUE(IsWhite(PixelAt(px, 25, 5))) << "entities on a hidden level are not drawn";
    const Rgb blue = PixelAt(px, 5, -5);
    EXPECT_TRUE(blue.b > 120 && blue.r < 60 && blue.g < 60);
    const Rgb yellow = PixelAt(px, 5, -8);
    EXPECT_TRUE(yellow.r > 200 && yellow.g > 200 && yellow.b < 150) << "a selected line is drawn highlighted";
    // At parameter 0.5 the symmetric arc gives its 45° point, about (-7.17, 2.83).
    const P3D mid = camhost::SplinePoint(quarter, 0.5);
    EXPECT_NEAR(P3D(mid - P3D(-10, 0, 0)).Magnitude(), 4, 1e-9) << "weights make the spline a circle";
    const Rgb green = PixelAt(px, mid.x, mid.y);
    EXPECT_TRUE(green.g > 120 && green.r < 60) << "the spline is drawn through its evaluated points";
    const Rgb temp = PixelAt(px, 2, 5);
    EXPECT_TRUE(temp.b > 120 && temp.r < 60) << "temporary graphics are drawn over the part";
    GrTempRemove(over);
}

TEST_F(GraphicsViewTest, AChangedMeshIsDrawnAsItIsNow) {
    const MeshSurface first = Square(0, 0, 10);
    DB_LIST_ENT* node = AddMesh(first);
    // At 20 pixels a unit the 1001-pixel width spans about x -15 to 35, so the square is in view
    // both before and after it moves.
    PlainView(10, 5, 40);
    EXPECT_TRUE(IsReddish(PixelAt(camhost::GraphicsViewPixels(), 5, 5)));

    const MeshSurface moved = Square(12, 0, 10);
    // The copy keeps the entity's other fields; only the mesh pointer is changed before
    // ChangeEntity stores it back.
    ent changed = *node->eptr;
    changed.u.mesh.mesh = &moved;
    ASSERT_TRUE(camhost::CurrentPart().ChangeEntity(node, changed));
    const std::vector<std::uint32_t> px = camhost::GraphicsViewPixels();
    EXPECT_TRUE(IsWhite(PixelAt(px, 5, 5)));
    EXPECT_TRUE(IsReddish(PixelAt(px, 17, 5)));
}

TEST_F(GraphicsViewTest, TheGraphicsViewPlaneOrientsTheViewTheConstructionPlaneDoesNot) {
    MastercamPlanes& planes = Cnc::Globals::Planes::GetPlanes();
    ASSERT_TRUE(planes.SetActivePlane(PlaneType::GraphicsView, 2));  // front
    matrix_33 m{};
    p_2d centre{};
    double height = 0;
    GetCurrentViewSetup(m, centre, height);
    EXPECT_TRUE(Matrix33(m).IsEqual(planes.GetPlanePtrByID(2)->GetMatrix33()));

    // Changing the construction plane leaves the view matrix at the front view's.
    ASSERT_TRUE(planes.SetActivePlane(PlaneType::Construction, 3));
    GetCurrentViewSetup(m, centre, height);
    EXPECT_TRUE(Matrix33(m).IsEqual(planes.GetPlanePtrByID(2)->GetMatrix33()));

    // A mesh standing in the world XZ plane faces the front view.
    MeshSurface wall;
    wall.vertices = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};
    wall.triangles = {0, 1, 2, 0, 2, 3};
    AddMesh(wall);
    // Seen from the front, view y is world z, so (5, 8) falls inside the wall.
    PlainView(5, 5, 20);
    EXPECT_TRUE(IsReddish(PixelAt(camhost::GraphicsViewPixels(), 5, 8)));

    // The identity matrix is a valid orientation and is taken.
    SetGrView(Matrix33());
    GetCurrentViewSetup(m, centre, height);
    EXPECT_TRUE(Matrix33(m).IsEqual(Matrix33()));
    matrix_33 skew = Matrix33();
    // With this entry the rows are no longer of unit length and at right angles, so SetGrView
    // refuses the matrix and the identity stays.
    skew.m[0][1] = 0.5;
    SetGrView(skew);
    GetCurrentViewSetup(m, centre, height);
    EXPECT_TRUE(Matrix33(m).IsEqual(Matrix33())) << "a matrix that is no orientation is refused";
}

TEST_F(GraphicsViewTest, ViewSettingsRefuseWhatCannotBeShown) {
    // A valid height of 50 is set first, so each refused call below shows up as the height staying
    // 50.
    set_parms(p_2d{1, 2}, 50);
    struct Case {
        const char* name;
        p_2d centre;
        double height;
    } refused[] = {
        {"zero height", {0, 0}, 0.0},
        {"negative height", {0, 0}, -3.0},
        {"infinite height", {0, 0}, INFINITY},
        {"centre not a number", {NAN, 0}, 10.0},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        set_parms(c.centre, c.height);
        EXPECT_EQ(get_wk_height(), 50);
    }
    EXPECT_FALSE(camhost::SetGraphicsViewSize(0, 100));
    EXPECT_TRUE(camhost::SetGraphicsViewSize(300, 200));
    EXPECT_EQ(GetCurrentViewCRect().right, 300);
    EXPECT_EQ(GetCurrentViewCRect().bottom, 200);
    EXPECT_EQ(camhost::GraphicsViewPixels().size(), 300u * 200u);
}

TEST_F(GraphicsViewTest, BoundingBoxOfTheVisibleEntitiesIsTakenBackWithItsTransaction) {
    camhost::CurrentPart().AddEntity(Line(-2, 1, 8, 3), false);
    // This line is on level 7, and that level is hidden below, so its far ends do not widen the
    // box.
    ent far = Line(100, 100, 200, 200, 7);
    camhost::CurrentPart().AddEntity(far, false);
    set_level_visible(7, false);
    const int before = camhost::CurrentPart().EntityCount();

    BBOX_PARAMS params;
    std::memset(&params, 0, sizeof params);
    reinterpret_cast<bool*>(&params)[0] = true;
    reinterpret_cast<bool*>(&params)[3] = true;
    reinterpret_cast<bool*>(&params)[80] = true;
    CncGaf::UtArray<DB_LIST_ENT*> created(10);
    double box[6] = {};
    // The four outline lines are created inside this transaction; ending it takes them back, as
    // the entity count then shows.
    UndoTransStart();
    EXPECT_TRUE(MakeBoundingBoxRectangular(params, box, created, false, true));
    EXPECT_EQ(created.GetSize(), 4) << "the outline's four lines";
    EXPECT_EQ(camhost::CurrentPart().EntityCount(), before + 4);
    UndoTransTerminate();
    EXPECT_EQ(camhost::CurrentPart().EntityCount(), before);
    // Only the visible line counts: x runs from -2 to 8 and y from 1 to 3.
    const double expected[4] = {-2, 8, 1, 3};
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(box[i], expected[i]) << i;

    // In the front plane the box's y is world z.
    ASSERT_TRUE(Cnc::Globals::Planes::GetPlanes().SetActivePlane(PlaneType::Construction, 2));
    CncGaf::UtArray<DB_LIST_ENT*> none(10);
    // Without geometry the box is still measured, but no lines are added.
    params.create_geometry = false;
    EXPECT_TRUE(MakeBoundingBoxRectangular(params, box, none, false, true));
    EXPECT_EQ(none.GetSize(), 0);
    // Both lines lie at z = 0, so in the front plane the box's y range is 0 to 0.
    EXPECT_DOUBLE_EQ(box[2], 0);
    EXPECT_DOUBLE_EQ(box[3], 0);

    set_level_visible(1, false);
    box[0] = 42;
    // With level 1 hidden too, nothing is visible: the call answers false and leaves the box as it
    // was.
    EXPECT_FALSE(MakeBoundingBoxRectangular(params, box, none, false, true)) << "nothing visible";
    EXPECT_EQ(box[0], 42);
}

TEST_F(GraphicsViewTest, TheMainFrameIsOneLivingWindow) {
    CWnd* frame = get_MainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(::IsWindow(frame->GetSafeHwnd()));
    // A second call returns the same window, not a new one.
    EXPECT_EQ(get_MainFrame()->GetSafeHwnd(), frame->GetSafeHwnd());
}

TEST(SplineCurves, ClampedSplinesRunFromTheFirstToTheLastPoint) {
    SplineCurve c;
    c.degree = 3;
    c.points = {{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0}, {6, 1, 1}};
    for (const bool ownKnots : {false, true}) {
        SCOPED_TRACE(ownKnots ? "own knots" : "uniform knots");
        // Clamped own knots for degree 3 repeat each end value four times: 5 points plus 3 plus 1
        // makes 9 knots. An empty list asks for uniform knots.
        c.knots = ownKnots ? std::vector<double>{0, 0, 0, 0, 2, 5, 5, 5, 5} : std::vector<double>{};
        // Sixteen segments give seventeen points, the first and last being the curve's ends.
        const std::vector<P3D> line = camhost::SplinePolyline(c, 16);
        ASSERT_EQ(line.size(), 17u);
        EXPECT_NEAR(line.front().x, 0, 1e-12);
        EXPECT_NEAR(line.back().x, 6, 1e-12);
        EXPECT_NEAR(line.back().z, 1, 1e-12);
    }
    SplineCurve single;
    single.points = {{1, 2, 3}};
    // A single point gives itself, and a curve with no points gives an empty line.
    EXPECT_EQ(camhost::SplinePolyline(single).size(), 1u);
    EXPECT_TRUE(camhost::SplinePolyline(SplineCurve{}).empty());
}

}  // namespace
