// The person's input in the graphics window: events with the cursor, the screen mapping, the
// cursor on a plane, number prompts and Yes/No questions.
#include <afxwin.h>

#include <gtest/gtest.h>

#include "cam_graphics.h"
#include "cam_input.h"
#include "cam_part.h"
#include "cam_planes.h"
#include "cam_ui.h"
#include "app/host_app.h"
#include "graphics/screen_map.h"
#include "part/part_file.h"
#include "test_support.h"

namespace {

class GraphicsInputTest : public testing::Test {
protected:
    void SetUp() override { camhost::NewPart(); }
    void TearDown() override {
        constr_depth = 0.0;
        camhost::NewPart();
    }
};

TEST_F(GraphicsInputTest, ScreenMappingRoundTripsThroughPixels) {
    int x = 0, y = 0;
    // Screen pixels count up from the bottom: (10, 10) is 100 pixels right of and above the centre.
    uu_to_scrn(10.0, 10.0, &x, &y);
    EXPECT_EQ(x, 600);
    EXPECT_EQ(y, 500);
    // A point inside a pixel gives that pixel; far off-screen points still give a pixel position.
    uu_to_scrn(0.04, -0.06, &x, &y);
    EXPECT_EQ(x, 500);
    EXPECT_EQ(y, 399);
    uu_to_scrn(1e300, -1e300, &x, &y);
    EXPECT_EQ(x, 1000000000);
    EXPECT_EQ(y, -1000000000);
    p_2d uu{};
    scrn_to_uu(437, 512, &uu);
    EXPECT_NEAR(uu.x, -6.3, 1e-9);
    EXPECT_NEAR(uu.y, 11.2, 1e-9);
}

TEST_F(GraphicsInputTest, CursorMapsOntoTheViewPlaneAtItsDepth) {
    const struct {
        const char* name;
        int view;  // target view
        double depth;
        bool hits;
        p_3d world;
    } cases[] = {
        {"top at depth", 1, 2.5, true, {10, 10, 2.5}},
        {"world itself", 0, -1.0, true, {10, 10, -1.0}},
        // The front view's plane y' = depth holds world y = -depth... seen edge-on from the top.
        {"front, edge-on", 2, 3.0, false, {10, 10, 0}},
        {"missing view", 99, 1.0, false, {10, 10, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        p_3d world{};
        EXPECT_EQ(map_cursor_to_3d(POINT{600, 300}, ViewNo(c.view), c.depth, &world, false), c.hits);
        EXPECT_NEAR(world.x, c.world.x, 1e-9);
        EXPECT_NEAR(world.y, c.world.y, 1e-9);
        EXPECT_NEAR(world.z, c.world.z, 1e-9);
    }
    // Shown in the isometric view, the cursor lands on the top view's plane at its depth, on the
    // line of sight through the pixel.
    MastercamPlanes& planes = Cnc::Globals::Planes::GetPlanes();
    ASSERT_TRUE(planes.SetActivePlane(PlaneType::GraphicsView, 7));
    p_3d world{};
    ASSERT_TRUE(map_cursor_to_3d(POINT{600, 300}, ViewNo(1), 4.0, &world, false));
    const P3D seen = world_to_view(P3D(world), planes.GetView(7)->GetMatrix33());
    EXPECT_NEAR(seen.x, 10.0, 1e-9);
    EXPECT_NEAR(seen.y, 10.0, 1e-9);
    EXPECT_NEAR(world.z, 4.0, 1e-9);
}

TEST_F(GraphicsInputTest, EventsCarryTheCursorAndItsPointOnTheConstructionPlane) {
    constr_depth = 1.5;
    kelvotest::Queue({"mouse-move 600 300", "mouse-click 2000 10", "graphics-key d", "snap-click 1 2 3", "end-input",
                      "graphics-key escape", "mouse-click 400 500"});
    MCEvent e;
    bool flag = false;
    ASSERT_EQ(get_event(u"*", &e, 0x90C, 0, 0, &flag, nullptr), 0);
    EXPECT_TRUE(flag);
    EXPECT_EQ(e.kind, MC_EVENT_MOVE);
    ASSERT_EQ(get_event(u"*", &e, 0x90C, 0, 0, &flag, nullptr), 0);
    // The click outside the window is passed over; the key is pressed where the cursor is.
    EXPECT_EQ(e.kind, MC_EVENT_KEY);
    EXPECT_EQ(e.key, 'D');
    EXPECT_EQ(e.cursor.x, 600);
    EXPECT_EQ(e.cursor.y, 300);
    EXPECT_NEAR(e.point.x, 10.0, 1e-9);
    EXPECT_NEAR(e.point.y, 10.0, 1e-9);
    EXPECT_NEAR(e.point.z, 1.5, 1e-9);
    EXPECT_TRUE(kelvotest::TranscriptHas("outside the graphics window"));
    // A snap click is asked for with bit 0 only; its point is the snapped one, at its pixel.
    ASSERT_EQ(get_event(u"*", &e, 0x90D, 0, 0, &flag, nullptr), 0);
    EXPECT_EQ(e.kind, MC_EVENT_SNAP_CLICK);
    EXPECT_EQ(e.cursor.x, 510);
    EXPECT_EQ(e.cursor.y, 380);
    EXPECT_NEAR(e.point.z, 3.0, 1e-9);
    ASSERT_EQ(get_event(u"*", &e, 0x90C, 0, 0, &flag, nullptr), 0);
    EXPECT_EQ(e.kind, MC_EVENT_END);
    // Escape aborts: no event, the flag false, and the click after it is still queued.
    EXPECT_EQ(get_event(u"*", &e, 0x90C, 0, 0, &flag, nullptr), 1);
    EXPECT_FALSE(flag);
    EXPECT_EQ(camhost::Session::Current().Pending(), 1u);
    camhost::Session::Current().Clear();
}

TEST_F(GraphicsInputTest, NumberPromptKeepsToItsRange) {
    const struct {
        const char* name;
        std::vector<std::string> answers;
        bool ok;
        double value;
    } cases[] = {
        {"offered", {"number"}, true, 2.0},
        {"typed", {"number 7.25"}, true, 7.25},
        {"out of range, then within", {"number 0.001", "number 600", "number 0.01"}, true, 0.01},
        {"cancel", {"cancel"}, false, 2.0},
        {"nothing queued", {}, false, 2.0},
        {"another action", {"mouse-move 1 1"}, false, 2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        camhost::Session::Current().Clear();
        kelvotest::Queue(c.answers);
        double value = 2.0;
        bool ok = !c.ok;
        get_b_real(u"Diameter", 0.01, 500.0, &value, &ok);
        EXPECT_EQ(ok, c.ok);
        EXPECT_DOUBLE_EQ(value, c.value);
    }
    camhost::Session::Current().Clear();
    EXPECT_TRUE(kelvotest::TranscriptHas("prompt: \"Diameter\" (0.01 to 500, offered 2)"));
}

TEST_F(GraphicsInputTest, ScriptLinesOfTheGraphicsVerbsAreChecked) {
    const struct {
        const char* line;
        const char* error;
    } cases[] = {
        {"mouse-click 10", "expects mouse-click <x> <y>"},
        {"mouse-move 1.5 2", "not a pixel position: 1.5"},
        {"snap-click 1 x", "not a number: x"},
        {"graphics-key f13", "unknown key f13"},
        {"end-input now", "expects no arguments"},
        {"number 1 2", "expects number [<value>]"},
        {"number nan", "not a number: nan"},
    };
    for (const auto& c : cases) {
        camhost::ScriptParse p = camhost::ParseScript(std::string("run A.m_main\n") + c.line + "\n", "s");
        EXPECT_FALSE(p.ok) << c.line;
        EXPECT_EQ(p.error, std::string("s:2: ") + c.error);
    }
}

}  // namespace
