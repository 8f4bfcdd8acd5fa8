// The toolpath sketcher run as a person runs it: the diameter prompt, points, ortho snap, undo steps,
// the end question and abort, through the add-in and the simulated user.
#include <afxwin.h>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "cam_db.h"
#include "cam_graphics.h"
#include "cam_undo.h"
#include "part/part_db.h"
#include "part/part_file.h"
#include "test_support.h"

namespace {

typedef int (*CommandFn)(void*);

// The graphics window shows the top view around the origin at 0.1 units a pixel, so a point
// (x, y) lies at pixel (500 + 10 x, 400 - 10 y).
std::string At(const char* verb, double x, double y) {
    return std::string(verb) + " " + std::to_string(std::lround(500 + 10 * x)) + " " +
           std::to_string(std::lround(400 - 10 * y));
}
std::string Click(double x, double y) { return At("mouse-click", x, y); }

struct Segment {
    double x1, y1, x2, y2;
};

class TrazolaTest : public testing::Test {
protected:
    void SetUp() override {
        camhost::NewPart();
        ASSERT_TRUE(m_addin) << "Trazola did not load";
        m_command = m_addin.Proc<CommandFn>("TrazolaFunc");
        ASSERT_NE(m_command, nullptr);
    }
    void TearDown() override { camhost::NewPart(); }

    int Run(const std::vector<std::string>& actions) {
        kelvotest::Queue(actions);
        camhost::Session::Current().BeginCommand();
        return m_command(nullptr);
    }

    // The part's lines, in database order.
    static std::vector<Segment> Lines() {
        std::vector<Segment> lines;
        for (DB_LIST_ENT* n = Cnc::Globals::Database::DbStart(); n; n = n->next)
            if (n->eptr->kind == ENT_LINE)
                lines.push_back({n->eptr->u.li.ep1.x, n->eptr->u.li.ep1.y, n->eptr->u.li.ep2.x, n->eptr->u.li.ep2.y});
        return lines;
    }

    static void ExpectLines(const std::vector<Segment>& expected) {
        const std::vector<Segment> lines = Lines();
        ASSERT_EQ(lines.size(), expected.size()) << kelvotest::TranscriptText();
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_NEAR(lines[i].x1, expected[i].x1, 1e-9) << "line " << i;
            EXPECT_NEAR(lines[i].y1, expected[i].y1, 1e-9) << "line " << i;
            EXPECT_NEAR(lines[i].x2, expected[i].x2, 1e-9) << "line " << i;
            EXPECT_NEAR(lines[i].y2, expected[i].y2, 1e-9) << "line " << i;
        }
    }

    static int TranscriptCount(const std::string& text) {
        int n = 0;
        for (const auto& line : camhost::TranscriptLines())
            if (line.find(text) != std::string::npos) ++n;
        return n;
    }

    kelvotest::Library m_addin{kelvotest::AddinPath("Trazola")};
    CommandFn m_command = nullptr;
};

TEST_F(TrazolaTest, AnswersTheHostAndLeavesNothingOnScreen) {
    EXPECT_EQ(static_cast<unsigned>(Run({"number", Click(0, 0), Click(10, 0), "end-input", "answer no"})), 0x80000000u);
    EXPECT_EQ(GrTempCount(), 0);
    EXPECT_EQ(camhost::CurrentPart().OpenTransactions(), 0);
    ExpectLines({{0, 0, 10, 0}});
}

struct PromptCase {
    const char* name;
    std::vector<std::string> answers;
    const char* radius;  // as the cursor circle shows it; null: the person cancelled
};

TEST_F(TrazolaTest, DiameterPromptOffersTwoWithinItsBounds) {
    const PromptCase cases[] = {
        {"offered value", {"number"}, "radius 1.0000"},
        {"lowest", {"number 0.01"}, "radius 0.0050"},
        {"highest", {"number 500"}, "radius 250.0000"},
        {"below, then within", {"number 0.009", "number 4"}, "radius 2.0000"},
        {"above, then cancel", {"number 500.01", "cancel"}, nullptr},
        {"cancel", {"cancel"}, nullptr},
    };
    for (const PromptCase& c : cases) {
        SCOPED_TRACE(c.name);
        camhost::NewPart();
        camhost::ClearTranscript();
        std::vector<std::string> actions = c.answers;
        actions.insert(actions.end(), {Click(0, 0), Click(10, 0), "end-input", "answer no"});
        Run(actions);
        camhost::Session::Current().Clear();
        EXPECT_TRUE(kelvotest::TranscriptHas("prompt: \"Tool diameter\" (0.01 to 500, offered 2)"));
        if (c.radius) {
            EXPECT_TRUE(kelvotest::TranscriptHas("temporary arc at (0.0000, 0.0000, 0.0000) " + std::string(c.radius)))
                << kelvotest::TranscriptText();
            EXPECT_EQ(camhost::CurrentPart().UndoStepCount(), 1);
            EXPECT_EQ(Lines().size(), 1u);
        } else {
            // Nothing drawn, no transaction opened, nothing stored.
            EXPECT_EQ(TranscriptCount("temporary"), 0) << kelvotest::TranscriptText();
            EXPECT_EQ(camhost::CurrentPart().UndoStepCount(), 0);
            EXPECT_TRUE(Lines().empty());
        }
    }
}

TEST_F(TrazolaTest, PointCloserThanAThousandthAddsNothing) {
    // Snap clicks carry exact points; the snap is switched on so that the host delivers them.
    Run({"number", "graphics-key ctrl", "snap-click 10 0", "snap-click 10.0009 0", "snap-click 10.0011 0", "end-input",
         "answer no"});
    ExpectLines({{10, 0, 10.0011, 0}});
    // The cursor circle and two vertex circles: the rejected point drew none, the first no line.
    EXPECT_EQ(TranscriptCount("temporary arc at"), 3);
}

struct SnapCase {
    const char* name;
    std::vector<std::string> events;  // after the first point at the origin
    std::optional<Segment> line;
};

TEST_F(TrazolaTest, OrthoSnapWithinTenScreenUnits) {
    const SnapCase cases[] = {
        {"x within reach", {"graphics-key ctrl", "mouse-click 505 300"}, Segment{0, 0, 0, 10}},
        {"x at the reach", {"graphics-key ctrl", "mouse-click 510 300"}, Segment{0, 0, 0, 10}},
        {"y within reach", {"graphics-key ctrl", "mouse-click 600 395"}, Segment{0, 0, 10, 0}},
        {"both within reach", {"graphics-key ctrl", "mouse-click 508 392"}, std::nullopt},
        {"out of reach", {"graphics-key ctrl", "mouse-click 511 389"}, Segment{0, 0, 1.1, 1.1}},
        {"snap click keeps its point", {"graphics-key ctrl", "snap-click 0.5 10"}, Segment{0, 0, 0.5, 10}},
        {"snap starts off", {"mouse-click 505 300"}, Segment{0, 0, 0.5, 10}},
        {"switched on and off", {"graphics-key ctrl", "graphics-key ctrl", "mouse-click 505 300"}, Segment{0, 0, 0.5, 10}},
        {"no snap clicks while off", {"snap-click 0.5 10"}, std::nullopt},
        {"the cursor snaps on a key", {"graphics-key ctrl", "mouse-move 505 300", "graphics-key enter", "answer no"},
         std::nullopt},
    };
    for (const SnapCase& c : cases) {
        SCOPED_TRACE(c.name);
        camhost::NewPart();
        camhost::ClearTranscript();
        std::vector<std::string> actions = {"number", Click(0, 0)};
        actions.insert(actions.end(), c.events.begin(), c.events.end());
        actions.insert(actions.end(), {"end-input", "answer no"});
        Run(actions);
        camhost::Session::Current().Clear();
        if (c.line) ExpectLines({*c.line});
        else ExpectLines({});
    }
}

TEST_F(TrazolaTest, PreviewLinesLieATooRadiusAside) {
    Run({"number 6", Click(0, 0), Click(10, 0), Click(10, 10), "end-input", "answer no"});
    ExpectLines({{0, 0, 10, 0}, {10, 0, 10, 10}});
    EXPECT_TRUE(kelvotest::TranscriptHas("temporary line (0.0000, 3.0000, 0.0000) to (10.0000, 3.0000, 0.0000)"));
    EXPECT_TRUE(kelvotest::TranscriptHas("temporary line (0.0000, -3.0000, 0.0000) to (10.0000, -3.0000, 0.0000)"));
    EXPECT_TRUE(kelvotest::TranscriptHas("temporary line (7.0000, 0.0000, 0.0000) to (7.0000, 10.0000, 0.0000)"));
    EXPECT_TRUE(kelvotest::TranscriptHas("temporary line (13.0000, 0.0000, 0.0000) to (13.0000, 10.0000, 0.0000)"));
}

TEST_F(TrazolaTest, EnterOnAnEmptyPolylineAsksAndEndsWithNo) {
    Run({"number", "graphics-key enter", "answer no"});
    EXPECT_TRUE(kelvotest::TranscriptHas("msgbox: \"Sketch another polyline?\""));
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(camhost::CurrentPart().UndoStepCount(), 1);
    EXPECT_EQ(camhost::CurrentPart().OpenTransactions(), 0);
}

TEST_F(TrazolaTest, UndoStepsBackAcrossPolylines) {
    // Polyline 1: A B C; polyline 2: D. Undo takes D, reopens polyline 1 at C, takes B-C; E goes on from B.
    Run({"number", Click(0, 0), Click(10, 0), Click(10, 10), "graphics-key enter", "answer yes", Click(0, 20),
         "graphics-key D", "graphics-key D", "graphics-key D", Click(20, 0), "end-input", "answer no"});
    ExpectLines({{0, 0, 10, 0}, {10, 0, 20, 0}});
    EXPECT_EQ(TranscriptCount("msgbox:"), 2);
}

TEST_F(TrazolaTest, UndoIntoAnEmptyPolylineReadsNoSegment) {
    // An undo at the very start does nothing; then A B, Enter, an empty polyline, Enter. Undo reopens
    // the empty one (no point to go on from); a point placed there and taken back; then undo reopens
    // polyline 1 at B and takes A-B; C goes on from A.
    Run({"number", "graphics-key D", Click(0, 0), Click(10, 0), "graphics-key enter", "answer yes", "graphics-key enter",
         "answer yes", "graphics-key D", Click(5, 5), "graphics-key D", "graphics-key D", "graphics-key D", Click(20, 0), "end-input", "answer no"});
    ExpectLines({{0, 0, 20, 0}});
}

TEST_F(TrazolaTest, AbortRemovesEveryLineOfTheSketch) {
    const struct {
        const char* name;
        const char* last;
    } cases[] = {{"escape", "graphics-key escape"}, {"no action left", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        camhost::NewPart();
        // A line of the part that the sketch must leave alone.
        ent kept{};
        kept.kind = ENT_LINE;
        kept.level = 1;
        kept.u.li.ep2 = p_3d{-5, -5, 0};
        DB_LIST_ENT* node = nullptr;
        bool ok = false;
        store_ent(&kept, &node, 0, 0, 0, 0, &ok, false);
        ASSERT_TRUE(ok);
        std::vector<std::string> actions = {"number", Click(0, 0), Click(10, 0), "graphics-key enter", "answer yes",
                                            Click(0, 10), Click(10, 10), Click(10, 20), "graphics-key D"};
        if (c.last) actions.push_back(c.last);
        Run(actions);
        camhost::Session::Current().Clear();
        ExpectLines({{0, 0, -5, -5}});
        EXPECT_EQ(camhost::CurrentPart().OpenTransactions(), 0);
        EXPECT_EQ(camhost::CurrentPart().UndoStepCount(), 0);
    }
}

}  // namespace
