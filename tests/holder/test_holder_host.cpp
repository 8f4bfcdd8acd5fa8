// The host's side of the holder builder: 2D records from entities, chains in one plane, a single
// entity picked with the point clicked; and the GDI+ drawing it draws with.
#include <afxwin.h>
#include <gdiplus.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "cam_chains.h"
#include "cam_db.h"
#include "cam_gt.h"
#include "cam_input.h"
#include "part/part_file.h"
#include "test_support.h"
#include "win/bitmap.h"
#include "win/pixels.h"
#include "win/wndimpl.h"

namespace {

const double kPi = 3.141592653589793;

// Stores the entity on level 1 and returns the list node that store_ent fills in. A store that
// does not set ok fails the calling test, but whatever node came back is still returned, and it
// starts as null.
DB_LIST_ENT* Store(ent e) {
    DB_LIST_ENT* node = nullptr;
    bool ok = false;
    e.level = 1;
    store_ent(&e, &node, 0, 0, 1, 0, &ok, false);
    EXPECT_TRUE(ok);
    return node;
}

DB_LIST_ENT* StoreLine(p_3d a, p_3d b) {
    ent e{};
    e.kind = ENT_LINE;
    e.u.li = l_3d{a, b};
    return Store(e);
}

// Builds an arc from its centre, radius, start angle sa, sweep sw and the view it was drawn in.
// These tests use view 1 for the top view, 4 for the bottom view and 2 for the front view.
DB_LIST_ENT* StoreArc(p_3d centre, double r, double sa, double sw, short view) {
    ent e{};
    e.kind = ENT_ARC;
    e.u.ar.c = centre;
    e.u.ar.r = r;
    e.u.ar.sa = sa;
    e.u.ar.sw = sw;
    e.u.ar.view = view;
    return Store(e);
}

// Every test starts on a new part. TearDown also clears the current session before making a new
// part again, so entities from one test do not reach the next.
class HolderHostTest : public testing::Test {
protected:
    void SetUp() override { camhost::NewPart(); }
    void TearDown() override {
        camhost::Session::Current().Clear();
        camhost::NewPart();
    }
};

TEST_F(HolderHostTest, EntitiesBecomeRecordsInTheTopView) {
    gt r{};
    // With view 1 the record keeps only x and y, so the line's end (4, 5, 6) comes back as e2 (4,
    // 5).
    ASSERT_TRUE(ent_to_gt(&r, 1, StoreLine({1, 2, 3}, {4, 5, 6})->eptr));
    EXPECT_EQ(r.kind, 'L');
    EXPECT_DOUBLE_EQ(r.li.e2.x, 4);
    EXPECT_DOUBLE_EQ(r.li.e2.y, 5);

    // Each case stores a new arc of radius 2 about (3, 4, 0). The bottom-view case draws the same
    // angles as the first, but its record may carry the sweep with the other sign, so the sweep is
    // compared only by its size.
    struct Case {
        const char* name;
        short view;
        double sa, sw;
    } cases[] = {{"top view, counter-clockwise", 1, 0.5, 1.0}, {"top view, clockwise", 1, 2.0, -1.5},
                 {"bottom view: the sweep turns round", 4, 0.5, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DB_LIST_ENT* arc = StoreArc({3, 4, 0}, 2, c.sa, c.sw, c.view);
        ASSERT_TRUE(ent_to_gt(&r, 1, arc->eptr));
        EXPECT_EQ(r.kind, 'A');
        EXPECT_DOUBLE_EQ(r.ar.r, 2);
        p_2d first, second;
        get_gt_endpoints(&r, &first, &second);
        // The record's ends are the arc's own, whatever view it was drawn in.
        EXPECT_NEAR(first.x, arc->eptr->u.ar.ep1.x, 1e-12);
        EXPECT_NEAR(first.y, arc->eptr->u.ar.ep1.y, 1e-12);
        EXPECT_NEAR(second.x, arc->eptr->u.ar.ep2.x, 1e-12);
        EXPECT_NEAR(second.y, arc->eptr->u.ar.ep2.y, 1e-12);
        EXPECT_DOUBLE_EQ(std::fabs(r.ar.sw), std::fabs(c.sw));
    }
    // A front-view arc cannot be flattened into the top view: the call fails and leaves the
    // record's kind at 0, not at the 'A' of the previous arc.
    EXPECT_FALSE(ent_to_gt(&r, 1, StoreArc({0, 0, 0}, 2, 0, 1, 2)->eptr)) << "a front-view arc is seen edge-on";
    EXPECT_EQ(r.kind, 0);

    p_2d p{2, 0};
    // rotate_pt takes the cosine and sine of the angle. A quarter turn moves (2, 0) to (0, 2), so
    // positive angles turn counter-clockwise.
    rotate_pt(&p, std::cos(kPi / 2), std::sin(kPi / 2));
    EXPECT_NEAR(p.x, 0, 1e-15);
    EXPECT_NEAR(p.y, 2, 1e-15);
}

// notPlanar is set when a chain's curves leave a single plane, and notShared when the chains do
// not all lie in one plane. The lifted corner sets both flags, while two flat chains at heights 0
// and 3 set only notShared.
TEST_F(HolderHostTest, ChainsInOnePlaneAndOutOfIt) {
    struct Case {
        const char* name;
        std::vector<std::pair<p_3d, p_3d>> first, second;
        bool notPlanar, notShared;
    } cases[] = {
        {"a flat contour", {{{0, 0, 0}, {5, 0, 0}}, {{5, 0, 0}, {5, 5, 0}}, {{5, 5, 0}, {0, 8, 0}}}, {}, false, false},
        {"a tilted but flat contour", {{{0, 0, 0}, {5, 0, 5}}, {{5, 0, 5}, {5, 5, 5}}, {{5, 5, 5}, {0, 5, 0}}}, {}, false, false},
        {"one corner lifted", {{{0, 0, 0}, {5, 0, 0}}, {{5, 0, 0}, {5, 5, 0}}, {{5, 5, 0}, {0, 5, 1}}}, {}, true, true},
        {"two flat chains at two heights", {{{0, 0, 0}, {5, 0, 0}}, {{5, 0, 0}, {5, 5, 0}}},
         {{{0, 0, 3}, {5, 0, 3}}, {{5, 0, 3}, {5, 5, 3}}}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHAIN* chains = nullptr;
        // One chain is made for each non-empty list of lines, and every chain is appended to the
        // single list that check_chains_3d examines.
        for (const auto* lines : {&c.first, &c.second}) {
            if (lines->empty()) continue;
            CHAIN* chain = nullptr;
            RecordBoundaries_Add_Chain("test", "chains", 1, &chain, true);
            for (const auto& [a, b] : *lines) {
                ent e = *StoreLine(a, b)->eptr;
                ASSERT_TRUE(add_curve_to_chain(&e, 0, true, 0, chain, nullptr, -1));
            }
            append_chain(&chains, chain);
        }
        bool notPlanar = false, notShared = false;
        check_chains_3d(chains, &notPlanar, &notShared);
        EXPECT_EQ(notPlanar, c.notPlanar);
        EXPECT_EQ(notShared, c.notShared);
        free_chains(&chains);
    }
    // An arc counts with its bulge: a fillet standing up out of the lines' plane is no flat contour.
    CHAIN* chain = nullptr;
    RecordBoundaries_Add_Chain("test", "arc", 1, &chain, true);
    ent line = *StoreLine({0, 0, 0}, {0, 10, 0})->eptr;
    // A half turn of radius 5 about (0, 0, 5) in the XZ plane runs from (0, 0, 0) to (0, 0, 10).
    // Its ends and the line all lie in x = 0, so only its bulge towards x = 5 makes the chain not
    // flat.
    ent arc = *StoreArc({0, 0, 5}, 5, -kPi / 2, kPi, 2)->eptr;  // front view: in the XZ plane
    add_curve_to_chain(&line, 0, true, 0, chain, nullptr, -1);
    add_curve_to_chain(&arc, 0, true, 0, chain, nullptr, -1);
    bool notPlanar = false, notShared = false;
    check_chains_3d(chain, &notPlanar, &notShared);
    EXPECT_TRUE(notPlanar);
    free_chains(&chain);
}

TEST_F(HolderHostTest, ASinglePickGivesTheEntityAndThePointClicked) {
    DB_LIST_ENT* line = StoreLine({0, 0, 0}, {0, 40, 0});
    StoreArc({10, 10, 0}, 2, 0, 1, 1);
    // The first answer picks entity 2, the arc, which the ENT_LINE filter turns away, so the host
    // asks again. The second picks the line at (0.5, 30), which is 30 of its 40 in y, giving along
    // = 0.75.
    kelvotest::Queue({"pick-entity 2 11 10", "pick-entity 1 0.5 30", "cancel"});
    ent picked{};
    DB_LIST_ENT* node = nullptr;
    p_2d at{0, 0};
    double along = -1;
    bool ok = false;
    EXPECT_EQ(select_ent(u"Pick the axis", &picked, &node, &at, &along, 1, ENT_LINE, 14, &ok), 0);
    EXPECT_TRUE(ok);
    EXPECT_EQ(node, line);
    EXPECT_EQ(picked.id, line->eptr->id);
    EXPECT_DOUBLE_EQ(at.x, 0.5);
    EXPECT_DOUBLE_EQ(at.y, 30);
    EXPECT_DOUBLE_EQ(along, 0.75);
    EXPECT_TRUE(kelvotest::TranscriptHas("entity 2 cannot be picked: the host asks again"));
    // The second call meets the queued cancel: it returns 1 and sets ok false, but leaves at as
    // the earlier pick set it.
    EXPECT_EQ(select_ent(u"Pick the axis", &picked, &node, &at, &along, 1, ENT_LINE, 14, &ok), 1);
    EXPECT_FALSE(ok);
    EXPECT_DOUBLE_EQ(at.y, 30) << "a cancelled pick leaves the point";
}

// ---- GDI+ ----

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

// Each test starts GDI+ and opens a visible 40 by 30 static window. Pixel reads one 32-bit pixel
// of the window's bitmap; the tests take its low byte as the blue channel.
class GdiplusTest : public testing::Test {
protected:
    void SetUp() override {
        GdiplusStartupInput input;
        ASSERT_EQ(GdiplusStartup(&m_token, &input, nullptr), Ok);
        m_window = KelvoCreateWindow(u"Static", u"", WS_VISIBLE, 0, 0, nullptr, nullptr, RECT{0, 0, 40, 30});
    }
    void TearDown() override {
        DestroyWindow(m_window);
        GdiplusShutdown(m_token);
    }
    uint32_t Pixel(int x, int y) { return KelvoBitmapPixel(KelvoWindowPixels(m_window, false), x, y); }

    ULONG_PTR m_token = 0;
    HWND m_window = nullptr;
};

TEST_F(GdiplusTest, NothingDrawsWhileTheLibraryIsNotStarted) {
    // With GDI+ shut down, creation calls return GdiplusNotInitialized and the window has no
    // pixels. The library is started again so that TearDown's shutdown still has a startup to
    // match.
    GdiplusShutdown(m_token);
    GpGraphics* g = nullptr;
    EXPECT_EQ(GdipCreateFromHWND(m_window, &g), GdiplusNotInitialized);
    GpPath* path = nullptr;
    EXPECT_EQ(GdipCreatePath(FillModeAlternate, &path), GdiplusNotInitialized);
    EXPECT_FALSE(KelvoWindowPixels(m_window, false));
    GdiplusStartupInput input;
    ASSERT_EQ(GdiplusStartup(&m_token, &input, nullptr), Ok);
}

TEST_F(GdiplusTest, ALineGradientFillsFromTheFirstColourToTheSecond) {
    GpGraphics* g = nullptr;
    ASSERT_EQ(GdipCreateFromHWND(m_window, &g), Ok);
    const PointF top{0, 0}, bottom{0, 30};
    GpLineGradient* brush = nullptr;
    // The gradient runs from black at y 0 to blue at y 30. The expected blues match a ramp read at
    // pixel centres: 0.5/30 of 255 is about 4 for row 0, and 29.5/30 of 255 is about 251 for row
    // 29, with 3 allowed either way.
    ASSERT_EQ(GdipCreateLineBrush(&top, &bottom, 0xff000000, 0xff0000ff, WrapModeTile, &brush), Ok);
    EXPECT_EQ(GdipFillRectangleI(g, brush, 0, 0, 40, 30), Ok);
    EXPECT_NEAR(static_cast<int>(Pixel(5, 0) & 0xff), 4, 3);
    EXPECT_NEAR(static_cast<int>(Pixel(5, 29) & 0xff), 251, 3);
    EXPECT_EQ(Pixel(5, 15) >> 24, 0xffu);
    EXPECT_EQ(Pixel(0, 10), Pixel(39, 10));
    EXPECT_EQ(GdipDeleteBrush(brush), Ok);
    EXPECT_EQ(GdipDeleteBrush(brush), InvalidParameter) << "a deleted brush is gone";
    EXPECT_EQ(GdipDeleteGraphics(g), Ok);
    // The drawing stays in the window's pixels.
    EXPECT_NEAR(static_cast<int>(Pixel(5, 29) & 0xff), 251, 3);
}

TEST_F(GdiplusTest, PathsTakeTheirBoundsThroughMatricesAndFillByTheirOutline) {
    GpPath* path = nullptr;
    ASSERT_EQ(GdipCreatePath(FillModeAlternate, &path), Ok);
    // Three lines round a 4 by 2 rectangle, then closed, give the points (0,0), (4,0), (4,2) and
    // (0,2).
    GdipAddPathLine(path, 0, 0, 4, 0);
    GdipAddPathLine(path, 4, 0, 4, 2);
    GdipAddPathLine(path, 4, 2, 0, 2);
    GdipClosePathFigure(path);
    INT count = 0;
    GdipGetPointCount(path, &count);
    EXPECT_EQ(count, 4) << "a line that starts where the last ended adds one point";
    GpMatrix* m = nullptr;
    GdipCreateMatrix(&m);
    // Scaling by 5 and then moving by (10, 5) takes the corners (0,0) and (4,2) to (10,5) and
    // (30,15), which are the bounds checked below.
    GdipScaleMatrix(m, 5, 5, MatrixOrderAppend);
    GdipTranslateMatrix(m, 10, 5, MatrixOrderAppend);
    RectF b{};
    ASSERT_EQ(GdipGetPathWorldBounds(path, &b, m, nullptr), Ok);
    EXPECT_FLOAT_EQ(b.X, 10);
    EXPECT_FLOAT_EQ(b.Y, 5);
    EXPECT_FLOAT_EQ(b.Width, 20);
    EXPECT_FLOAT_EQ(b.Height, 10);
    ASSERT_EQ(GdipTransformPath(path, m), Ok);

    // The path now covers x 10 to 30 and y 5 to 15 in the window, so (20, 10) is its centre, (10,
    // 5) a corner and (5, 10) lies outside it.
    GpGraphics* g = nullptr;
    ASSERT_EQ(GdipCreateFromHWND(m_window, &g), Ok);
    GpPathGradient* shade = nullptr;
    ASSERT_EQ(GdipCreatePathGradientFromPath(path, &shade), Ok);
    GdipSetPathGradientCenterColor(shade, 0xffffffff);
    ARGB black = 0xff000000;
    INT one = 1;
    EXPECT_EQ(GdipSetPathGradientSurroundColorsWithCount(shade, &black, &one), Ok);
    // Five surround colours are more than the path's four points and are refused; the fill below
    // is still expected dark at the outline.
    INT tooMany = 5;
    ARGB five[5] = {};
    EXPECT_EQ(GdipSetPathGradientSurroundColorsWithCount(shade, five, &tooMany), InvalidParameter);
    EXPECT_EQ(GdipFillPath(g, shade, path), Ok);
    EXPECT_GE(Pixel(20, 10) & 0xff, 0xe0u) << "white towards the centre";
    EXPECT_LT(Pixel(10, 5) & 0xff, 0x30u) << "dark at the outline";
    EXPECT_EQ(Pixel(5, 10), 0xfff0f0f0u) << "outside the path: as it was";
    GdipDeleteBrush(shade);
    GdipDeleteMatrix(m);
    GdipDeletePath(path);
    GdipDeleteGraphics(g);
}

}  // namespace
