// The toolpath sketcher run as a person runs it: the diameter prompt, points, ortho snap, undo steps,
// the end question and abort, through the add-in and the simulated user.
#include <afxwin.h>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "cam_chains.h"
#include "cam_db.h"
#include "cam_graphics.h"
#include "cam_operations.h"
#include "cam_tools.h"
#include "cam_undo.h"
#include "app/host_app.h"
#include "machining/machining.h"
#include "part/part_db.h"
#include "part/part_file.h"
#include "test_support.h"

namespace {

// Entry point exported by the add-in; the tests call it with a null argument.
typedef int (*CommandFn)(void*);

// The graphics window shows the top view around the origin at 0.1 units a pixel, so a point
// (x, y) lies at pixel (500 + 10 x, 400 - 10 y).
std::string At(const char* verb, double x, double y) {
    return std::string(verb) + " " + std::to_string(std::lround(500 + 10 * x)) + " " +
           std::to_string(std::lround(400 - 10 * y));
}
std::string Click(double x, double y) { return At("mouse-click", x, y); }

// Line endpoints in x and y only; z is never compared.
struct Segment {
    double x1, y1, x2, y2;
};

// Loads the add-in for every test through the member initializer, resolves TrazolaFunc in SetUp,
// and drives it with queued user actions; TearDown starts a new part so no sketch carries over.
class TrazolaTest : public testing::Test {
protected:
    // A new part with a mill machine group, where the sketcher works.
    static void NewMillPart() {
        camhost::NewPart();
        ASSERT_NE(camhost::CurrentMachining().AddMachineGroup(u"Machine Group-1", MACHINE_MILL), nullptr);
    }

    void SetUp() override {
        // The part and mill group come first; the library checks follow, so a failed load is
        // reported on a ready part.
        NewMillPart();
        ASSERT_TRUE(m_addin) << "Trazola did not load";
        m_command = m_addin.Proc<CommandFn>("TrazolaFunc");
        ASSERT_NE(m_command, nullptr);
    }
    void TearDown() override { camhost::NewPart(); }

    // The actions are queued before the command begins, so the add-in reads them as user input;
    // the raw return value is passed back unchanged.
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
        // ASSERT stops on a count mismatch, so the loop never indexes past either list.
        ASSERT_EQ(lines.size(), expected.size()) << kelvotest::TranscriptText();
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_NEAR(lines[i].x1, expected[i].x1, 1e-9) << "line " << i;
            EXPECT_NEAR(lines[i].y1, expected[i].y1, 1e-9) << "line " << i;
            EXPECT_NEAR(lines[i].x2, expected[i].x2, 1e-9) << "line " << i;
            EXPECT_NEAR(lines[i].y2, expected[i].y2, 1e-9) << "line " << i;
        }
    }

    // Counts matching transcript lines, so a line with the text twice counts once.
    static int TranscriptCount(const std::string& text) {
        int n = 0;
        for (const auto& line : camhost::TranscriptLines())
            if (line.find(text) != std::string::npos) ++n;
        return n;
    }

    kelvotest::Library m_addin{kelvotest::AddinPath("Trazola")};
    CommandFn m_command = nullptr;
};

// A finished sketch returns 0x80000000, leaves no temporary graphics and no open transaction, and
// stores the one line.
TEST_F(TrazolaTest, AnswersTheHostAndLeavesNothingOnScreen) {
    EXPECT_EQ(static_cast<unsigned>(Run({"number", Click(0, 0), Click(10, 0), "end-input", "answer no"})), 0x80000000u);
    EXPECT_EQ(GrTempCount(), 0);
    EXPECT_EQ(camhost::CurrentPart().OpenTransactions(), 0);
    ExpectLines({{0, 0, 10, 0}});
}

struct PromptCase {
    const char* name;
    std::vector<std::string> answers;
    // The radius is half the chosen diameter, e.g. 500 gives 250.0000.
    const char* radius;  // as the cursor circle shows it; null: the person cancelled
};

// The prompt offers 2 within 0.01 to 500: a plain answer takes 2 (radius 1), an answer out of
// range is asked again (0.009 then 4 gives radius 2), and cancel at any point ends with nothing
// stored.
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
        NewMillPart();
        camhost::ClearTranscript();
        std::vector<std::string> actions = c.answers;
        // After the diameter come the same two clicks and the end, so a row that got past the
        // prompt stores one line in one undo step.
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
    // 10.0009 is 0.0009 from the first point and is dropped; 10.0011 is 0.0011 away and becomes
    // the line's end.
    ExpectLines({{10, 0, 10.0011, 0}});
    // The cursor circle and two vertex circles: the rejected point drew none, the first no line.
    EXPECT_EQ(TranscriptCount("temporary arc at"), 3);
}

struct SnapCase {
    const char* name;
    std::vector<std::string> events;  // after the first point at the origin
    // No line means the sketch must store nothing.
    std::optional<Segment> line;
};

// The first point is pixel (500, 400). A click 5 or 10 pixels off in x snaps x to 0, e.g. (505,
// 300) gives (0, 10); 11 off in both stays (1.1, 1.1); 8 off in both stores nothing. Snap starts
// off, ctrl toggles it, and snap clicks count only while it is on.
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
        NewMillPart();
        camhost::ClearTranscript();
        // Every row starts with the default diameter and a first point at the origin, and ends the
        // same way.
        std::vector<std::string> actions = {"number", Click(0, 0)};
        actions.insert(actions.end(), c.events.begin(), c.events.end());
        actions.insert(actions.end(), {"end-input", "answer no"});
        Run(actions);
        camhost::Session::Current().Clear();
        if (c.line) {
            ExpectLines({*c.line});
        } else {
            ExpectLines({});
        }
    }
}

// Diameter 6 gives radius 3: the segment along y = 0 is previewed at y = 3 and y = -3, the one
// along x = 10 at x = 7 and x = 13, each spanning only its segment.
TEST_F(TrazolaTest, PreviewLinesLieATooRadiusAside) {
    Run({"number 6", Click(0, 0), Click(10, 0), Click(10, 10), "end-input", "answer no"});
    ExpectLines({{0, 0, 10, 0}, {10, 0, 10, 10}});
    EXPECT_TRUE(kelvotest::TranscriptHas("temporary line (0.0000, 3.0000, 0.0000) to (10.0000, 3.0000, 0.0000)"));
    EXPECT_TRUE(kelvotest::TranscriptHas("temporary line (0.0000, -3.0000, 0.0000) to (10.0000, -3.0000, 0.0000)"));
    EXPECT_TRUE(kelvotest::TranscriptHas("temporary line (7.0000, 0.0000, 0.0000) to (7.0000, 10.0000, 0.0000)"));
    EXPECT_TRUE(kelvotest::TranscriptHas("temporary line (13.0000, 0.0000, 0.0000) to (13.0000, 10.0000, 0.0000)"));
}

// Enter with no point asks whether to sketch another polyline; no ends the command.
TEST_F(TrazolaTest, EnterOnAnEmptyPolylineAsksAndEndsWithNo) {
    Run({"number", "graphics-key enter", "answer no"});
    EXPECT_TRUE(kelvotest::TranscriptHas("msgbox: \"Sketch another polyline?\""));
    EXPECT_TRUE(Lines().empty());
    // The transaction is committed, but it changed nothing: no undo step.
    EXPECT_EQ(camhost::CurrentPart().UndoStepCount(), 0);
    EXPECT_EQ(camhost::CurrentPart().OpenTransactions(), 0);
}

TEST_F(TrazolaTest, UndoStepsBackAcrossPolylines) {
    // Polyline 1: A B C; polyline 2: D. Undo takes D, reopens polyline 1 at C, takes B-C; E goes on from B.
    Run({"number", Click(0, 0), Click(10, 0), Click(10, 10), "graphics-key enter", "answer yes", Click(0, 20),
         "graphics-key D", "graphics-key D", "graphics-key D", Click(20, 0), "end-input", "answer no"});
    // A to B survives, and B to E replaces B to C; the two message boxes are the Enter's yes and
    // the final no.
    ExpectLines({{0, 0, 10, 0}, {10, 0, 20, 0}});
    EXPECT_EQ(TranscriptCount("msgbox:"), 2);
}

TEST_F(TrazolaTest, UndoIntoAnEmptyPolylineReadsNoSegment) {
    // An undo at the very start does nothing; then A B, Enter, an empty polyline, Enter. Undo reopens
    // the empty one (no point to go on from); a point placed there and taken back; then undo reopens
    // polyline 1 at B and takes A-B; C goes on from A.
    Run({"number", "graphics-key D", Click(0, 0), Click(10, 0), "graphics-key enter", "answer yes", "graphics-key enter",
         "answer yes", "graphics-key D", Click(5, 5), "graphics-key D", "graphics-key D", "graphics-key D", Click(20, 0), "end-input", "answer no"});
    // Of the whole run only A to C remains.
    ExpectLines({{0, 0, 20, 0}});
}

// Both an escape and a run that simply runs out of actions abort: every sketched line goes, the
// part's own line stays, and no undo step or open transaction remains.
TEST_F(TrazolaTest, AbortRemovesEveryLineOfTheSketch) {
    const struct {
        const char* name;
        const char* last;
    } cases[] = {{"escape", "graphics-key escape"}, {"no action left", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewMillPart();
        // A line of the part that the sketch must leave alone.
        ent kept{};
        kept.kind = ENT_LINE;
        kept.level = 1;
        kept.u.li.ep2 = p_3d{-5, -5, 0};
        DB_LIST_ENT* node = nullptr;
        bool ok = false;
        // The kept line runs from the zero-initialized ep1 (the origin) to (-5, -5).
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

// The operations of the part, and for each the line ids of its chains.
std::vector<operation*> Operations() {
    std::vector<operation*> ops;
    Cnc::Tool::TpPartOpList& list = Cnc::Globals::Database::MainOpMgr().GetMainOpList();
    for (std::int64_t i = 0; i < list.GetSize(); ++i) ops.push_back(list.GetAt(i));
    return ops;
}

// Reads the operation's chains in read mode and returns each chain's entity ids in chain order.
std::vector<std::vector<int>> ChainIds(int opId) {
    chain_manager_info info{};
    info.op_idn = opId;
    info.mode = CHNMGR_READ;
    bool ok = false;
    chain_manager(&info, 0, &ok, 0);
    std::vector<std::vector<int>> chains;
    for (CHAIN* c = info.chns; c; c = c->next) {
        chains.emplace_back();
        for (CHAIN_ENT* e = c->start; e; e = e->next) chains.back().push_back(e->id);
    }
    return chains;
}

// Ids of the part's lines, in database order.
std::vector<int> LineIds() {
    std::vector<int> ids;
    for (DB_LIST_ENT* n = Cnc::Globals::Database::DbStart(); n; n = n->next)
        if (n->eptr->kind == ENT_LINE) ids.push_back(n->eptr->id);
    return ids;
}

TEST_F(TrazolaTest, FinishedPolylinesBecomeTheChainsOfOneNewOperation) {
    // Three polylines, the second ended without a segment.
    Run({"number 6", Click(0, 0), Click(10, 0), Click(10, 10), "graphics-key enter", "answer yes", "graphics-key enter",
         "answer yes", Click(0, 20), Click(20, 20), "end-input", "answer no"});
    const std::vector<int> lines = LineIds();
    ASSERT_EQ(lines.size(), 3u);
    const std::vector<operation*> ops = Operations();
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0]->opcode, 1);
    EXPECT_EQ(ops[0]->cc_type, 4);
    const std::vector<std::vector<int>> expected = {{lines[0], lines[1]}, {lines[2]}};
    EXPECT_EQ(ChainIds(ops[0]->op_idn), expected);

    // The new tool: diameter 6, number 1, named after the sketcher, in the part's units; the
    // operation holds it.
    std::shared_ptr<Cnc::Tool::TlAssembly> assembly;
    // The sketcher's tool is looked up as assembly 1.
    ASSERT_TRUE(Cnc::Tool::GetToolSystem().GetCurrentAssembly(1, assembly));
    std::shared_ptr<const Cnc::Tool::TlTool> tool = assembly->GetMainToolCPtr();
    EXPECT_EQ(tool->GetName(), CString(u"Trazola"));
    EXPECT_DOUBLE_EQ(tool->GetOverallDiameter(), 6.0);
    EXPECT_EQ(tool->GetToolNumber(), 1);
    EXPECT_EQ(tool->GetToolType(), 10);
    EXPECT_TRUE(tool->IsMetric());
    EXPECT_EQ(ops[0]->tool.tool_number, 1);
    EXPECT_DOUBLE_EQ(ops[0]->tool.diameter, 6.0);
    EXPECT_EQ(ops[0]->tool.assembly_id, assembly->GetID());
    EXPECT_EQ(std::u16string(ops[0]->tool.name), u"Trazola");
}

// The listing shows the tool and each chain's lines with their coordinates, and the operation has
// an NCI section of more than four lines.
TEST_F(TrazolaTest, OperationListingShowsTheToolAndTheChainsLines) {
    Run({"number 6", Click(0, 0), Click(10, 0), Click(10, 10), "graphics-key enter", "answer yes", Click(0, 20),
         Click(20, 20), "end-input", "answer no"});
    const std::vector<std::string> expected = {
        "operation 1 \"\" in \"Toolpath Group-1\": not selected, number 0, NCI \"\"",
        "  type 1, group 2, tool 1 \"Trazola\", kind 10, diameter 6.0000 mm, assembly 1",
        "  chain 1: 2 entities",
        "    line 1 (0.0000, 0.0000, 0.0000) to (10.0000, 0.0000, 0.0000)",
        "    line 2 (10.0000, 0.0000, 0.0000) to (10.0000, 10.0000, 0.0000)",
        "  chain 2: 1 entity",
        "    line 3 (0.0000, 20.0000, 0.0000) to (20.0000, 20.0000, 0.0000)",
    };
    EXPECT_EQ(camhost::OperationListing(), expected);
    std::vector<std::string> nci;
    EXPECT_TRUE(camhost::NciSectionText(1, nci));
    EXPECT_GT(nci.size(), 4u);
}

// On an inch part, two runs give two operations, each with its own assembly and diameter; the
// second tool is not metric, and its operation chains only the second line.
TEST_F(TrazolaTest, ToolFollowsThePartUnitsAndEveryCommandMakesItsOwn) {
    camhost::CurrentPart().SetMetric(false);
    for (const char* diameter : {"number 0.5", "number 0.25"}) {
        Run({diameter, Click(0, 0), Click(10, 0), "end-input", "answer no"});
        camhost::Session::Current().Clear();
    }
    const std::vector<operation*> ops = Operations();
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_NE(ops[0]->op_idn, ops[1]->op_idn);
    EXPECT_NE(ops[0]->tool.assembly_id, ops[1]->tool.assembly_id);
    EXPECT_DOUBLE_EQ(ops[0]->tool.diameter, 0.5);
    EXPECT_DOUBLE_EQ(ops[1]->tool.diameter, 0.25);
    EXPECT_EQ(ops[1]->tool.metric, 0);
    EXPECT_EQ(ChainIds(ops[1]->op_idn), (std::vector<std::vector<int>>{{LineIds()[1]}}));
}

// Every case returns 0x80000000 with no operation and no assembly 1; mill and router ask for the
// diameter, while lathe or no machine group stop before any prompt or message box.
TEST_F(TrazolaTest, NothingIsMadeWithoutChainsOrWithoutAMillMachine) {
    const struct {
        const char* name;
        int machineKind;  // -1: no machine group
        std::vector<std::string> actions;
        bool prompted;
    } cases[] = {
        {"aborted sketch", MACHINE_MILL, {"number", Click(0, 0), Click(10, 0), "graphics-key escape"}, true},
        {"only empty polylines", MACHINE_MILL,
         {"number", "graphics-key enter", "answer yes", Click(0, 0), "graphics-key enter", "answer no"}, true},
        {"cancelled prompt", MACHINE_MILL, {"cancel"}, true},
        {"router machine", MACHINE_ROUTER, {"cancel"}, true},
        {"lathe machine", MACHINE_LATHE, {"number"}, false},
        {"no machine group", -1, {"number"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        camhost::NewPart();
        // A negative kind leaves the part with no machine group.
        if (c.machineKind >= 0)
            camhost::CurrentMachining().AddMachineGroup(u"Machine", static_cast<std::uint8_t>(c.machineKind));
        camhost::ClearTranscript();
        EXPECT_EQ(static_cast<unsigned>(Run(c.actions)), 0x80000000u);
        camhost::Session::Current().Clear();
        EXPECT_EQ(kelvotest::TranscriptHas("Tool diameter"), c.prompted);
        EXPECT_TRUE(Operations().empty());
        std::shared_ptr<Cnc::Tool::TlAssembly> assembly;
        EXPECT_FALSE(Cnc::Tool::GetToolSystem().GetCurrentAssembly(1, assembly));
        if (!c.prompted) {
            EXPECT_FALSE(kelvotest::TranscriptHas("msgbox"));
        }
    }
}

}  // namespace
