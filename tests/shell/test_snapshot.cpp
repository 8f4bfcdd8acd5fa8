// The graphics-window snapshot: zoom to the visible geometry, the captured square, its row order,
// and the graphics state put back.
#include "../host/graphics_fixture.h"
#include "SnapShot.h"

#include <algorithm>

using namespace graphicstest;
using parttest::Line;

namespace {

using ElectrodeShot = CSnapShotT<380, 400>;
using FixtureShot = CSnapShotT<280, 300>;

// A view of one part unit a pixel, centred on the origin, in the top view.
class SnapShotTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        set_parms(p_2d{0, 0}, 800);
    }
    // A rectangle of lines from (x0, y0) to (x1, y1).
    static void Rectangle(double x0, double y0, double x1, double y1) {
        camhost::CurrentPart().AddEntity(Line(x0, y0, x1, y0), false);
        camhost::CurrentPart().AddEntity(Line(x1, y0, x1, y1), false);
        camhost::CurrentPart().AddEntity(Line(x1, y1, x0, y1), false);
        camhost::CurrentPart().AddEntity(Line(x0, y1, x0, y0), false);
    }
};

struct ZoomCase {
    const char* name;
    int fit;  // 380: the electrode report's snapshot, 280: the fixture editor's
    double x0, y0, x1, y1;
    double expectedHeight;
};

class SnapShotZoomTest : public SnapShotTest, public testing::WithParamInterface<ZoomCase> {};

TEST_P(SnapShotZoomTest, TheBoxSpansTheFitSizeInItsLargerDirection) {
    const ZoomCase& c = GetParam();
    Rectangle(c.x0, c.y0, c.x1, c.y1);
    const int top = Cnc::Globals::Planes::GetPlanes().GetActivePlaneID(PlaneType::GraphicsView);
    if (c.fit == 380) {
        ElectrodeShot shot;
        shot.TakeView(top);
        EXPECT_EQ(shot.GetWidth(), 400);
        EXPECT_EQ(shot.GetHeight(), 400);
    } else {
        FixtureShot shot;
        shot.TakeView(top);
        EXPECT_EQ(shot.GetWidth(), 300);
    }
    EXPECT_NEAR(get_wk_height(), c.expectedHeight, 1e-9);
    matrix_33 m{};
    p_2d centre{};
    double height = 0;
    GetCurrentViewSetup(m, centre, height);
    // The box's middle, to the pixel of the view before the zoom (one part unit).
    EXPECT_NEAR(centre.x, (c.x0 + c.x1) / 2, 1.0);
    EXPECT_NEAR(centre.y, (c.y0 + c.y1) / 2, 1.0);
}

const ZoomCase kZoomCases[] = {
    // 760 x 190 pixels: k = min(380 / 760, 380 / 190) = 0.5, the view height doubles.
    {"HalfOfAWideBox", 380, -380, -95, 380, 95, 1600},
    // 380 x 200 pixels: k = 1, only the centre moves.
    {"BoxAlreadyAtFitSize", 380, 10, 10, 390, 210, 800},
    // The same box in the fixture editor: k = min(280 / 380, 280 / 200).
    {"FixtureEditorFactor", 280, 10, 10, 390, 210, 800 / (280.0 / 380)},
    // No width: fit / dx is infinite, k comes from the height (380 / 200).
    {"ZeroWidth", 380, 50, -100, 50, 100, 800 / 1.9},
    // Nothing visible: no box, no zoom; the square is still captured.
    {"NothingVisible", 380, 0, 0, 0, 0, 800},
};

INSTANTIATE_TEST_SUITE_P(SnapShot, SnapShotZoomTest, testing::ValuesIn(kZoomCases),
                         [](const testing::TestParamInfo<ZoomCase>& info) { return std::string(info.param.name); });

TEST_F(SnapShotTest, AfterTheZoomAWideBoxSpansTheFitSize) {
    Rectangle(-380, -95, 380, 95);
    ElectrodeShot shot;
    shot.TakeView(1);
    int a[2], b[2];
    uu_to_scrn(-380, -95, &a[0], &a[1]);
    uu_to_scrn(380, 95, &b[0], &b[1]);
    EXPECT_EQ(b[0] - a[0], 380);
    EXPECT_EQ(b[1] - a[1], 95);
}

// A box of 12.8 by 6.9 pixels that the view's whole pixels round to 13 by 7: the zoom of about 29
// (21 for the fixture editor) would multiply that rounding, so the picture must still hold the whole
// box, at the fit size, in the middle.
TEST_F(SnapShotTest, ASmallBoxIsWholeInThePictureAtTheFitSize) {
    struct Case {
        const char* name;
        int fit, side;
    } cases[] = {{"electrode report", 380, 400}, {"fixture editor", 280, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        camhost::NewPart();
        camhost::ResetGraphicsView();
        PlainView(0, 0, 800);
        MeshSurface box = Square(0, 0, 1);
        box.vertices = {{0.6, 0.3, 0}, {13.4, 0.3, 0}, {13.4, 7.2, 0}, {0.6, 7.2, 0}};
        AddMesh(box, 4);
        ElectrodeShot electrode;
        FixtureShot fixture;
        CImage* image = &electrode;
        if (c.fit == 380) {
            electrode.TakeView(1);
        } else {
            fixture.TakeView(1);
            image = &fixture;
        }
        ASSERT_EQ(image->GetWidth(), c.side);
        // The picture's red pixels: first and last column and row.
        int left = c.side, right = -1, top = c.side, bottom = -1;
        for (int y = 0; y < c.side; ++y)
            for (int x = 0; x < c.side; ++x) {
                const BYTE* p = static_cast<const BYTE*>(image->GetPixelAddress(x, y));
                if (!IsReddish(Rgb{p[2], p[1], p[0]})) continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        ASSERT_GE(right, 0) << "the box is in the picture";
        EXPECT_GT(left, 0) << "nothing cut at the left";
        EXPECT_LT(right, c.side - 1) << "nothing cut at the right";
        EXPECT_GT(top, 0) << "nothing cut at the top";
        EXPECT_LT(bottom, c.side - 1) << "nothing cut at the bottom";
        EXPECT_NEAR(right - left + 1, c.fit, 3) << "the larger direction spans the fit size";
        EXPECT_NEAR(left, c.side - 1 - right, 3) << "in the middle across";
        EXPECT_NEAR(top, c.side - 1 - bottom, 3) << "in the middle down";
    }
}

// The capture rectangle of a 1001 x 800 view, seen in what it reads: a red column one pixel wide at
// the rectangle's left and a blue row at its top must be the image's first column and row.
TEST_F(SnapShotTest, TheCaptureSquareLiesAroundTheViewsMiddle) {
    struct Case {
        const char* name;
        int fit;
        int left, top;
    } cases[] = {{"electrode report", 380, 300, 200}, {"fixture editor", 280, 350, 250}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A red column exactly one pixel wide at window x = left and a blue row at window y = top.
        camhost::NewPart();
        camhost::ResetGraphicsView();
        PlainView(0, 0, 800);
        p_2d l{}, t{};
        scrn_to_uu(c.left, 0, &l);
        scrn_to_uu(0, 800 - 1 - c.top, &t);
        MeshSurface column = Square(0, 0, 1);
        column.vertices = {{l.x, -400, 0}, {l.x + 1, -400, 0}, {l.x + 1, 400, 0}, {l.x, 400, 0}};  // one pixel from its corner
        MeshSurface row = Square(0, 0, 1);
        row.vertices = {{-500, t.y, 1}, {500, t.y, 1}, {500, t.y + 1, 1}, {-500, t.y + 1, 1}};
        AddMesh(column, 4);
        AddMesh(row, 1);
        CImage* image = nullptr;
        ElectrodeShot electrode;
        FixtureShot fixture;
        const int side = c.fit == 380 ? 400 : 300;
        const CRect square(c.left, c.top, c.left + side, c.top + side);
        if (c.fit == 380) {
            electrode.Capture(square);
            image = &electrode;
        } else {
            fixture.Capture(square);
            image = &fixture;
        }
        ASSERT_EQ(image->GetWidth(), side);
        auto pixel = [&](int x, int y) {
            const BYTE* p = static_cast<const BYTE*>(image->GetPixelAddress(x, y));
            return Rgb{p[2], p[1], p[0]};
        };
        EXPECT_TRUE(IsReddish(pixel(0, side / 2))) << "the square's left column is the view's column " << c.left;
        EXPECT_TRUE(IsWhite(pixel(1, side / 2)));
        const Rgb blue = pixel(side / 2, 0);
        EXPECT_TRUE(blue.b > 100 && blue.r < 40) << "the square's top row is the view's row " << c.top;
        EXPECT_TRUE(IsWhite(pixel(side / 2, 1)));
    }
}

TEST_F(SnapShotTest, ThePictureIsUprightAndSavesAsPng) {
    // The box runs from (0, 0) to (100, 100); a red square fills its top-left corner.
    camhost::CurrentPart().AddEntity(Line(100, 0, 100, 0.001), false);
    const MeshSurface corner = Square(0, 60, 40);
    AddMesh(corner, 4);
    ElectrodeShot shot;
    shot.TakeView(1);
    const std::string path = kelvotest::TempDir("snapshot") + "/shot.png";
    shot.Save(CString(KelvoUtf8ToUtf16(path).c_str()));
    const kelvotest::PngPicture png = kelvotest::ReadPng(path);
    ASSERT_TRUE(png.ok);
    ASSERT_EQ(png.width, 400);
    ASSERT_EQ(png.height, 400);
    EXPECT_TRUE(IsReddish(Channels(png.At(50, 50)))) << "top-left: the part's top-left";
    EXPECT_TRUE(IsWhite(Channels(png.At(350, 350))));
    EXPECT_TRUE(IsWhite(Channels(png.At(50, 350))));
    EXPECT_TRUE(IsWhite(Channels(png.At(350, 50))));
    EXPECT_TRUE(IsWhite(Channels(png.At(2, 2)))) << "white background";
    // The box spans 380 of the 400 pixels: the square's left edge lies 10 pixels in.
    EXPECT_TRUE(IsWhite(Channels(png.At(7, 100))));
    EXPECT_TRUE(IsReddish(Channels(png.At(13, 100))));
}

TEST_F(SnapShotTest, RestoreGraphicsPutsBackBackgroundGradientAndView) {
    MastercamPlanes& planes = Cnc::Globals::Planes::GetPlanes();
    Rectangle(0, 0, 50, 20);
    for (const bool gradient : {true, false}) {
        SCOPED_TRACE(gradient ? "gradient on" : "gradient off");
        gr_back_color = 1;
        gr_gradient_end_color = 5;
        gradient_direction = 2;
        SetUseGradientBkgnd(gradient);
        ASSERT_TRUE(planes.SetActivePlane(PlaneType::GraphicsView, 2));
        ASSERT_TRUE(planes.SetActivePlane(PlaneType::Construction, 3));
        set_parms(p_2d{7, 8}, 123);
        matrix_33 before{};
        p_2d centre{};
        double height = 0;
        GetCurrentViewSetup(before, centre, height);

        ElectrodeShot shot;
        EXPECT_EQ(gr_back_color, 15) << "white for the pictures";
        EXPECT_FALSE(UseGradientBkgnd());
        shot.TakeView(1);
        EXPECT_EQ(planes.GetActivePlaneID(PlaneType::GraphicsView), 2) << "TakeView puts the planes back";
        EXPECT_EQ(planes.GetActivePlaneID(PlaneType::Construction), 3);
        shot.TakeView(1);
        gradient_direction = 3;  // changed meanwhile: only a gradient that was on brings its own back
        shot.RestoreGraphics();

        EXPECT_EQ(gr_back_color, 1);
        EXPECT_EQ(UseGradientBkgnd(), gradient);
        EXPECT_EQ(gradient_direction, gradient ? 2 : 3);
        matrix_33 after{};
        GetCurrentViewSetup(after, centre, height);
        EXPECT_TRUE(Matrix33(after).IsEqual(before));
        EXPECT_DOUBLE_EQ(centre.x, 7);
        EXPECT_DOUBLE_EQ(centre.y, 8);
        EXPECT_DOUBLE_EQ(height, 123);
    }
}

}  // namespace
