// The tilt operation's command, parameter dialog and exports as a person and the host use them, and
// the host calling add-in operations back: edits, regenerations and code 2.
#include <afxwin.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/host_app.h"
#include "cam_chains.h"
#include "cam_db.h"
#include "cam_operations.h"
#include "machining/machining.h"
#include "part/part_db.h"
#include "part/part_file.h"
#include "session/session.h"
#include "test_support.h"
#include "win/wndimpl.h"

namespace {

// Signature the fixture uses for every export it calls by name: one pointer argument, an int
// answer; Call always passes nullptr.
typedef int (*CommandFn)(void*);
// Signature of m_version, which takes a number and answers one; the export test expects 2899 to
// come back as 2899 and 2900 as 2800.
typedef int (*VersionFn)(int);

// A mill machine group with a ball mill, a contour operation along lines 1-2, and guide geometry:
// lines 10, an arc 11 and a spline 12 that chain together, a point 20 and a lone line 30.
const char* const kTiltPart = R"({
  "format": "kelvo-part", "version": 1, "units": "mm",
  "entities": [
    {"id": 1, "kind": "line", "level": 1, "start": [0, 0, 0], "end": [20, 0, 0]},
    {"id": 2, "kind": "line", "level": 1, "start": [20, 0, 0], "end": [20, 20, 0]},
    {"id": 10, "kind": "line", "level": 2, "start": [-10, -10, 30], "end": [30, -10, 30]},
    {"id": 11, "kind": "arc", "level": 2, "centre": [30, 0, 30], "radius": 10, "start_angle": 4.71238898038469,
     "sweep": 3.141592653589793, "view": 1},
    {"id": 12, "kind": "spline", "level": 2, "degree": 3,
     "points": [[30, 10, 30], [20, 20, 30], [0, 0, 30], [-10, 10, 30]]},
    {"id": 20, "kind": "point", "level": 2, "point": [10, 10, 40]},
    {"id": 30, "kind": "line", "level": 2, "start": [0, 50, 30], "end": [20, 50, 30]}
  ],
  "machining": {
    "groups": [
      {"id": 1, "name": "Machine Group-1", "machine_kind": 0,
       "stock": {"shape": 0, "size": [40, 40, 10], "origin": [0, 0, 0]},
       "stock_plane": {"matrix": [[1, 0, 0], [0, 1, 0], [0, 0, 1]], "view": 1}},
      {"id": 2, "name": "Toolpath Group-1", "machine_group": 1}],
    "tools": [{"id": 1, "kind": 11, "metric": true, "name": "Ball 6", "number": 7, "diameter": 6, "tip_offset": 3}],
    "operations": [
      {"id": 1, "type": 14, "text": "Contour", "group": 2, "needs_regeneration": 0,
       "tool": {"assembly": 1, "number": 7, "type": 11, "metric": 1, "diameter": 6, "name": "Ball 6"}}],
    "chains": [{"operation": 1, "chains": [{"entities": [{"id": 1}, {"id": 2}]}]}]
  }
})";

// What the parameter dialog shows when the probe action runs.
struct DialogView {
    // The combo's strings in their list order, read through kelvotest::ComboItems.
    std::vector<std::u16string> items;
    // -2 differs from every valid index and from CB_ERR (-1), which CB_GETCURSEL returns when
    // nothing is selected.
    int selected = -2;
    // True when the button reports a bitmap through BM_GETIMAGE.
    bool buttonImage = false;
};
// A function-local static, so the probe lambda registered during static initialisation and the
// tests share one list; SetUp clears it before each test.
std::vector<DialogView>& Views() {
    static std::vector<DialogView> views;
    return views;
}

// The global probeVerb registers "tilt-probe" at static initialisation, so any queued "tilt-probe"
// action snapshots the open dialog's combo 1010 and button 1009 into Views().
struct ProbeVerb {
    ProbeVerb() {
        camhost::Session::RegisterUiVerb("tilt-probe", [](const camhost::UserAction&, HWND d) {
            DialogView v;
            HWND combo = GetDlgItem(d, 1010);
            HWND button = GetDlgItem(d, 1009);
            // A dialog without either control records no view and returns false.
            if (!combo || !button) return false;
            v.items = kelvotest::ComboItems(combo);
            // The index of the chosen item: 0 for "Towards" and 1 for "Away", as the dialog test
            // reads it.
            v.selected = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
            // A non-zero handle means a bitmap is set on the button.
            v.buttonImage = SendMessageW(button, BM_GETIMAGE, IMAGE_BITMAP, 0) != 0;
            Views().push_back(v);
            return true;
        });
    }
} probeVerb;

// The chains of an operation as entity ids, chain by chain.
std::vector<std::vector<int>> ChainIds(int opId) {
    // Walks the CHAIN list from ChainsOf and, inside each chain, its CHAIN_ENT list; an operation
    // without chains yields an empty vector, which several tests compare against.
    std::vector<std::vector<int>> ids;
    for (const CHAIN* c = camhost::CurrentMachining().ChainsOf(opId); c; c = c->next) {
        ids.emplace_back();
        for (const CHAIN_ENT* e = c->start; e; e = e->next) ids.back().push_back(e->id);
    }
    return ids;
}

// Turns the record's UTF-16 text fields into UTF-8 so they compare with narrow literals.
std::string Field(const WCHAR* field) { return KelvoUtf16ToUtf8(field); }

// Counts database entities whose SEL_SELECTED bit is set; the tests expect 0 once a dialog has
// closed, showing the chain highlight was cleared.
int SelectedCount() {
    int n = 0;
    for (DB_LIST_ENT* node = Cnc::Globals::Database::DbStart(); node; node = node->next)
        if (node->eptr->sel & SEL_SELECTED) ++n;
    return n;
}

// Counts transcript lines that contain the text, not occurrences within a line; the tests use it
// for "exactly once" checks.
int TranscriptCount(const std::string& text) {
    int n = 0;
    for (const auto& line : camhost::TranscriptLines())
        if (line.find(text) != std::string::npos) ++n;
    return n;
}

// Each test starts from kTiltPart with the Tiltavo add-in loaded and an empty transcript, so the
// contour is operation 1 and the first new tilt operation gets id 2.
class TiltavoTest : public testing::Test {
protected:
    // The part is loaded before the add-in folder, and the transcript is cleared last so the lines
    // from loading do not count in any test.
    void SetUp() override {
        Views().clear();
        LoadTiltPart();
        camhost::LoadAddinFolder(KELVO_ADDIN_DIR);
        for (const auto& load : camhost::LoadedAddins())
            if (load.name == "Tiltavo") m_module = load.module;
        // An ASSERT in SetUp stops the test before its body when the add-in is missing.
        ASSERT_NE(m_module, nullptr) << "Tiltavo did not load";
        camhost::ClearTranscript();
    }
    // Drops actions a test left queued, unloads the add-ins and starts a new part, so no state
    // reaches the next test.
    void TearDown() override {
        camhost::Session::Current().Clear();
        camhost::UnloadAddins();
        camhost::NewPart();
    }

    // Static so a test can call it mid-way to put the part back as it was; the ASSERT returns only
    // from this helper.
    static void LoadTiltPart() {
        const std::string path = kelvotest::TempDir("tilt-part") + "/tilt.kpart";
        kelvotest::WriteText(path, kTiltPart);
        const camhost::PartFileResult r = camhost::LoadPartFile(path);
        ASSERT_TRUE(r) << r.description;
    }

    // Looks up the export, queues the person's actions, begins a command and calls it; it answers
    // -1 when the export is missing, a value no export in these tests gives.
    int Call(const char* name, const std::vector<std::string>& actions = {}) {
        auto fn = reinterpret_cast<CommandFn>(GetProcAddress(m_module, name));
        EXPECT_NE(fn, nullptr) << name;
        if (!fn) return -1;
        kelvotest::Queue(actions);
        // The session is put into a command before the export runs, as when the host starts one.
        camhost::Session::Current().BeginCommand();
        const int answer = fn(nullptr);
        // Fails when queued actions remain, for example when a dialog closed earlier than the
        // action list expects.
        EXPECT_TRUE(camhost::Session::Current().Empty()) << name << " left actions unused\n" << kelvotest::TranscriptText();
        return answer;
    }

    // A new tilt operation as the command leaves it when the person cancels its dialog.
    int NewTiltOperation() {
        // "click 2" cancels the dialog and m_main answers 3, but the operation it created stays;
        // the newest operation's id is returned, or 0 when there are none.
        EXPECT_EQ(Call("m_main", {"click 2"}), 3);
        const auto& ops = camhost::CurrentMachining().Operations();
        return ops.empty() ? 0 : ops.back()->op_idn;
    }

    // The host's current operation set to the operation, as before a callback.
    static operation& Current(int opId) {
        // Copies the stored record into the global cur_op, so a change made to the stored record
        // later needs another call before the export sees it.
        cur_op = *camhost::CurrentMachining().FindOperation(opId);
        return cur_op;
    }
    // A reference into the machining list, so tests can edit the stored record directly; the id
    // has to exist, as the pointer is dereferenced unchecked.
    static operation& Stored(int opId) { return *camhost::CurrentMachining().FindOperation(opId); }

    // The loaded Tiltavo module, found by name in SetUp.
    HMODULE m_module = nullptr;
};

// ---- the exports ----

TEST_F(TiltavoTest, ExportsAnswerTheHost) {
    struct Row {
        const char* name;
        int answer;
    };
    // These three exports answer fixed values without opening anything.
    for (const Row& row : {Row{"ChookOp_tool", 0}, Row{"IsNoTool", 1}, Row{"IsMultiThreadable", 1}}) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Call(row.name), row.answer);
    }
    // The answers that do nothing change nothing and show nothing.
    EXPECT_EQ(camhost::CurrentMachining().Operations().size(), 1u);
    EXPECT_TRUE(camhost::TranscriptLines().empty()) << kelvotest::TranscriptText();
    // The command, the entry and every callback the new operation's record names are exported.
    for (const char* name : {"m_main", "TiltavoEntry", "ChookOp_geom", "ChookOp_prm", "ChookOp_regen_nci", "m_version", "DllMain"})
        EXPECT_NE(GetProcAddress(m_module, name), nullptr) << name;
    // The version export answers the numbers it is given, with 2900 coming back as 2800.
    auto version = reinterpret_cast<VersionFn>(GetProcAddress(m_module, "m_version"));
    EXPECT_EQ(version(2899), 2899);
    EXPECT_EQ(version(2900), 2800);
}

// ---- creation ----

TEST_F(TiltavoTest, CancelledCommandLeavesTheNewOperationInTheList) {
    // Only "click 2" is queued, so the dialog is cancelled straight after it opens.
    const int id = NewTiltOperation();
    ASSERT_EQ(camhost::CurrentMachining().Operations().size(), 2u);
    const operation& op = Stored(id);
    EXPECT_EQ(op.opcode, 16);
    EXPECT_EQ(op.dirty, 1);
    EXPECT_EQ(op.visible, 1);
    EXPECT_EQ(op.post, 1);
    EXPECT_EQ(op.updated, 0);
    // -1 here means no toolpath has been stored for the operation.
    EXPECT_EQ(op.nci_start, -1);
    // The current tool's record, naming its assembly.
    EXPECT_EQ(op.tool.assembly_id, 1);
    EXPECT_EQ(op.tool.tool_type, 11);
    EXPECT_EQ(op.tool.tool_number, 7);
    EXPECT_DOUBLE_EQ(op.tool.diameter, 6);
    EXPECT_EQ(Field(op.tool.name), "Ball 6");
    const op_addin_fields& addin = op.u.addin;
    // Each add-in field is paired with the text it must hold; the record names the DLL, the add-in
    // and each callback export the host calls back.
    const std::pair<const WCHAR*, const char*> names[] = {
        {addin.dll_name, "Tiltavo"},          {addin.addin_name, "Tiltavo"},   {addin.prm_fn, "ChookOp_prm"},
        {addin.tool_fn, "ChookOp_tool"},      {addin.geom_fn, "ChookOp_geom"}, {addin.regen_fn, "ChookOp_regen_nci"},
        {addin.multithread_fn, "IsMultiThreadable"}, {addin.notool_fn, "IsNoTool"},
    };
    for (const auto& [field, expected] : names) EXPECT_EQ(Field(field), expected);
    EXPECT_EQ(addin.direction, 0);
    EXPECT_EQ(addin.flags, 4);
    EXPECT_TRUE(ChainIds(id).empty());
    // No regeneration after a cancelled dialog.
    EXPECT_FALSE(kelvotest::TranscriptHas("ChookOp_regen_nci")) << kelvotest::TranscriptText();
    EXPECT_FALSE(kelvotest::TranscriptHas("msgbox"));
}

// One part has no machining at all and the other has a machine group but no tool; in both, m_main
// answers 3 with no dialog and no message box.
TEST_F(TiltavoTest, CreationThatTheHostOrTheToolSystemRefusesAddsNothingAndShowsNothing) {
    struct Row {
        const char* name;
        const char* part;
    };
    const Row rows[] = {
        {"no machine group", R"({"format": "kelvo-part", "version": 1, "units": "mm"})"},
        {"no tool", R"({"format": "kelvo-part", "version": 1, "units": "mm", "machining": {"groups": [
             {"id": 1, "name": "Machine Group-1", "machine_kind": 0,
             "stock": {"shape": 0, "size": [40, 40, 10], "origin": [0, 0, 0]},
             "stock_plane": {"matrix": [[1, 0, 0], [0, 1, 0], [0, 0, 1]], "view": 1}}]}})"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row writes its own part file and loads it, replacing the fixture's part.
        const std::string path = kelvotest::TempDir("tilt-refused") + "/part.kpart";
        kelvotest::WriteText(path, row.part);
        ASSERT_TRUE(camhost::LoadPartFile(path));
        // Cleared after loading, so the dialog and msgbox checks see only the command's lines.
        camhost::ClearTranscript();
        EXPECT_EQ(Call("m_main"), 3);
        EXPECT_TRUE(camhost::CurrentMachining().Operations().empty());
        EXPECT_FALSE(kelvotest::TranscriptHas("dialog")) << kelvotest::TranscriptText();
        EXPECT_FALSE(kelvotest::TranscriptHas("msgbox"));
    }
}

// The contour is regenerated first because the tilt regeneration needs its toolpath; without it
// the regeneration is refused, as a later test shows.
TEST_F(TiltavoTest, CommandCreatesEditsAndRegenerates) {
    ASSERT_EQ(camhost::RegenerateOperation(1), 0);
    camhost::ClearTranscript();
    EXPECT_EQ(Call("m_main", {"click 1009", "pick-chain 10", "click 1"}), 0) << kelvotest::TranscriptText();
    const operation& op = *camhost::CurrentMachining().Operations().back();
    EXPECT_EQ(op.opcode, 16);
    // A successful regeneration leaves the operation unmarked, marks it updated and gives it a
    // toolpath start.
    EXPECT_EQ(op.dirty, 0);
    EXPECT_EQ(op.updated, 1);
    EXPECT_GE(op.nci_start, 0);
    EXPECT_EQ(ChainIds(op.op_idn), (std::vector<std::vector<int>>{{10, 11, 12}}));
    // The host regenerated the operation that OK marked; the command's own regeneration followed.
    EXPECT_EQ(TranscriptCount("command: Tiltavo.ChookOp_regen_nci answered 0x0"), 1) << kelvotest::TranscriptText();
    EXPECT_FALSE(kelvotest::TranscriptHas("msgbox"));
}

TEST_F(TiltavoTest, CommandRegeneratesAfterOkWithoutChanges) {
    // No guide chain: the command's regeneration says so and the command answers 3.
    EXPECT_EQ(Call("m_main", {"click 1", "answer ok"}), 3);
    EXPECT_TRUE(kelvotest::TranscriptHas("msgbox: \"Pick the guide geometry: points, lines, arcs or splines.\""))
        << kelvotest::TranscriptText();
    EXPECT_FALSE(kelvotest::TranscriptHas("ChookOp_regen_nci"));
    // The refused regeneration leaves the operation marked.
    EXPECT_EQ(camhost::CurrentMachining().Operations().back()->dirty, 1);
}

// ---- editing ----

TEST_F(TiltavoTest, DialogOpensOnTheStoredDirectionWithItsTextsAndImage) {
    const int id = NewTiltOperation();
    Current(id);
    // The probe runs before "click 2", so it reads the dialog while it is open; this first opening
    // uses the stored direction 0.
    EXPECT_EQ(Call("ChookOp_prm", {"tilt-probe", "click 2"}), 3);
    // The direction is changed in the stored record and copied into cur_op again before the
    // geometry export opens the same dialog.
    Stored(id).u.addin.direction = 1;
    Current(id);
    EXPECT_EQ(Call("ChookOp_geom", {"tilt-probe", "click 2"}), 3);
    ASSERT_EQ(Views().size(), 2u);
    const std::vector<std::u16string> items = {u"Towards the guide geometry", u"Away from the guide geometry"};
    EXPECT_EQ(Views()[0].items, items);
    EXPECT_EQ(Views()[0].selected, 0);
    EXPECT_EQ(Views()[1].selected, 1);
    // Only the first opening is checked for the button's bitmap.
    EXPECT_TRUE(Views()[0].buttonImage);
}

TEST_F(TiltavoTest, OkWithoutChangesAnswersZeroAndLeavesTheOperationUnmarked) {
    const int id = NewTiltOperation();
    // Unmarked first, so any marking by the dialog would show up in the byte comparison below.
    Stored(id).dirty = 0;
    const operation before = Stored(id);
    Current(id);
    // Enter on the combo moves the focus on; Enter on OK takes the dialog.
    EXPECT_EQ(Call("ChookOp_prm", {"focus 1010", "key enter", "tilt-probe", "focus 1", "key enter"}), 0);
    ASSERT_EQ(Views().size(), 1u) << "Enter away from OK closed the dialog";
    // A byte comparison of the whole record: any field the OK path touched would fail it.
    EXPECT_EQ(std::memcmp(&Stored(id), &before, sizeof before), 0);
    EXPECT_FALSE(kelvotest::TranscriptHas("ChookOp_regen_nci")) << kelvotest::TranscriptText();
}

TEST_F(TiltavoTest, DirectionChangeMarksTheOperationAndHandsItToTheHost) {
    const int id = NewTiltOperation();
    Stored(id).dirty = 0;
    camhost::ClearTranscript();
    Current(id);
    // "select 1010 1" picks the second item, "Away from the guide geometry", before OK.
    const int answer = Call("ChookOp_prm", {"select 1010 1", "click 1"});
    EXPECT_EQ(answer, 0);
    const operation& op = Stored(id);
    EXPECT_EQ(op.u.addin.direction, 1);
    // Code 2 on the marked operation made the host regenerate it (there is no source toolpath, so it
    // stays marked); the flags of its creation stay.
    EXPECT_EQ(TranscriptCount("command: call Tiltavo.ChookOp_regen_nci for operation " + std::to_string(id)), 1)
        << kelvotest::TranscriptText();
    EXPECT_EQ(op.dirty, 1);
    EXPECT_EQ(op.visible, 1);
    EXPECT_EQ(op.post, 1);
    EXPECT_EQ(op.u.addin.flags, 4);
    // The edited direction is also left in the global cur_op.
    EXPECT_EQ(cur_op.u.addin.direction, 1);
}

TEST_F(TiltavoTest, PickedChainReplacesTheGuideChainsOrIsTheFirst) {
    struct Row {
        const char* name;
        std::vector<int> old;  // empty: the operation has no guide chain yet
    };
    for (const Row& row : {Row{"no chains yet", {}}, Row{"old chain dropped first", {30}}}) {
        SCOPED_TRACE(row.name);
        const int id = NewTiltOperation();
        if (!row.old.empty()) {
            CHAIN* chain = nullptr;
            // A chain holding entity 30 is built with the host's chain calls and stored as the
            // operation's chains before the dialog opens; the local list is freed after it is
            // stored.
            RecordBoundaries_Add_Chain("test", "old", 1, &chain, true);
            ent e{};
            bool found = false;
            GetEntityByID(row.old[0], &e, &found);
            add_curve_to_chain(&e, 0, true, 0, chain, nullptr, -1);
            camhost::CurrentMachining().StoreChains(id, chain);
            free_chains(&chain);
        }
        camhost::ClearTranscript();
        Current(id);
        EXPECT_EQ(Call("ChookOp_geom", {"click 1009", "pick-chain 10", "click 1"}), 0);
        EXPECT_EQ(ChainIds(id), (std::vector<std::vector<int>>{{10, 11, 12}}));
        // The stored chains are highlighted while the dialog is open.
        EXPECT_EQ(kelvotest::TranscriptHas("graphics: chain highlighted: 30"), !row.old.empty());
        EXPECT_TRUE(kelvotest::TranscriptHas("graphics: chain highlighted: 10 11 12"));
        // The contour has no toolpath in this test, so the regeneration after OK leaves the
        // operation marked.
        EXPECT_EQ(Stored(id).dirty, 1);
        EXPECT_TRUE(kelvotest::TranscriptHas("command: call Tiltavo.ChookOp_regen_nci"));
        // OK clears the highlight.
        EXPECT_EQ(SelectedCount(), 0);
    }
}

TEST_F(TiltavoTest, CancelAfterAPickStoresNothing) {
    const int id = NewTiltOperation();
    Stored(id).dirty = 0;
    const operation before = Stored(id);
    Current(id);
    // A pick and a direction change are both made, then "click 2" cancels; the export answers 3.
    EXPECT_EQ(Call("ChookOp_prm", {"click 1009", "pick-chain 10", "select 1010 1", "click 2"}), 3);
    EXPECT_EQ(std::memcmp(&Stored(id), &before, sizeof before), 0);
    EXPECT_TRUE(ChainIds(id).empty());
    EXPECT_EQ(SelectedCount(), 0);
    EXPECT_FALSE(kelvotest::TranscriptHas("ChookOp_regen_nci"));
}

// No closing action is queued: the session closes the dialog itself and the export answers 3, as
// on cancel.
TEST_F(TiltavoTest, DialogLeftUnansweredEndsLikeCancel) {
    const int id = NewTiltOperation();
    const operation before = Stored(id);
    Current(id);
    EXPECT_EQ(Call("ChookOp_prm", {"click 1009", "pick-chain 10"}), 3);
    EXPECT_TRUE(kelvotest::TranscriptHas("no user action left: closing")) << kelvotest::TranscriptText();
    // The pick made before closing is not stored, and the highlight is gone.
    EXPECT_EQ(std::memcmp(&Stored(id), &before, sizeof before), 0);
    EXPECT_EQ(SelectedCount(), 0);
}

TEST_F(TiltavoTest, PickTakesEveryGuideKindAndPutsTheHostsChainMaskBack) {
    struct Row {
        const char* name;
        std::vector<std::string> pick;
        std::vector<std::vector<int>> chains;
    };
    // The rows cover a point, a cancelled pick, a second pick that replaces the first and a second
    // pick cancelled; only the last pick counts.
    const Row rows[] = {
        {"a point, which the host's own mask leaves out", {"pick-chain 20"}, {{20}}},
        {"the person cancels", {"cancel"}, {}},
        {"a second pick replaces the first", {"pick-chain 30", "click 1009", "pick-chain 10"}, {{10, 11, 12}}},
        {"a second pick cancelled leaves none", {"pick-chain 30", "click 1009", "cancel"}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int id = NewTiltOperation();
        // The host's chain mask is set to a value before each row, so the test can check that the
        // pick puts it back unchanged.
        chain_ent_mask = 0x02;
        Current(id);
        std::vector<std::string> actions = {"click 1009"};
        actions.insert(actions.end(), row.pick.begin(), row.pick.end());
        // OK always ends the action list, whatever the pick did.
        actions.insert(actions.end(), {"click 1"});
        const int answer = Call("ChookOp_prm", actions);
        EXPECT_EQ(chain_ent_mask, 0x02);
        EXPECT_EQ(answer, 0);
        EXPECT_EQ(ChainIds(id), row.chains);
        // Clears any action a row left so the next row starts with an empty queue.
        camhost::Session::Current().Clear();
    }
    // The global mask is reset after the rows so later tests do not see the value set here.
    chain_ent_mask = 0x86;
}

// ---- the host calls the operation back ----

class HostCallbackTest : public TiltavoTest {
protected:
    // Parses the text as a script named "callbacks.kelvo" and runs its steps only when the parse
    // succeeds; a parse error fails the test and returns false.
    bool RunLines(const std::string& text) {
        const camhost::ScriptParse p = camhost::ParseScript(text, "callbacks.kelvo");
        EXPECT_TRUE(p.ok) << p.error;
        return p.ok && camhost::RunScript(p.steps, "");
    }
};

TEST_F(HostCallbackTest, EditVerbsCallTheExportTheRecordNames) {
    const int id = NewTiltOperation();
    const std::string op = std::to_string(id);
    camhost::ClearTranscript();
    // Indented lines are the actions for the edit-op line above them: the geometry edit is
    // cancelled (answer 3) and the parameters edit selects "Away" and presses OK (answer 0).
    EXPECT_TRUE(RunLines("edit-op " + op + " geometry\n  click 2\nedit-op " + op + " parameters\n  select 1010 1\n  click 1\n"));
    const std::string transcript = kelvotest::TranscriptText();
    for (const std::string& line : std::vector<std::string>{
             "command: call Tiltavo.ChookOp_geom for operation " + op + " (geometry)",
             "command: Tiltavo.ChookOp_geom answered 0x3",
             "command: call Tiltavo.ChookOp_prm for operation " + op + " (parameters)",
             "command: Tiltavo.ChookOp_prm answered 0x0",
         })
        EXPECT_NE(transcript.find(line), std::string::npos) << line << "\n" << transcript;
    EXPECT_EQ(Stored(id).u.addin.direction, 1);
    // The host leaves cur_op on the operation it last called back.
    EXPECT_EQ(cur_op.op_idn, id);
}

TEST_F(HostCallbackTest, RegenerateVerbUsesTheCallbackOrTheHostsOwnRegeneration) {
    const int id = NewTiltOperation();
    camhost::ClearTranscript();
    // Operation 1 is marked so the host regenerates it with its own regeneration, not through a
    // callback.
    Stored(1).dirty = 1;
    EXPECT_TRUE(RunLines("regen-op 1\nregen-op " + std::to_string(id) + "\n"));
    EXPECT_TRUE(kelvotest::TranscriptHas("host: operation 1 regenerated (type 14)")) << kelvotest::TranscriptText();
    EXPECT_GE(Stored(1).nci_start, 0);
    EXPECT_EQ(Stored(1).dirty, 0);
    EXPECT_TRUE(kelvotest::TranscriptHas("command: call Tiltavo.ChookOp_regen_nci for operation " + std::to_string(id) +
                                         " (regeneration)"));
    // Any answer counts; the test only checks the callback was called and answered.
    EXPECT_TRUE(kelvotest::TranscriptHas("command: Tiltavo.ChookOp_regen_nci answered 0x"));
    // Drops any action the script left queued.
    camhost::Session::Current().Clear();
}

// Within the tilt command the host's code-2 store leaves the regeneration to the command's end.
TEST_F(HostCallbackTest, ARefusedRegenerationInTheCommandShowsItsMessageOnce) {
    // The contour has no toolpath yet: the regeneration is refused.
    EXPECT_TRUE(RunLines("run Tiltavo.m_main\n  click 1009\n  pick-chain 10\n  click 1\n  answer ok\n"));
    EXPECT_TRUE(kelvotest::TranscriptHas("command: Tiltavo.m_main answered 0x3")) << kelvotest::TranscriptText();
    EXPECT_EQ(TranscriptCount("msgbox:"), 1) << kelvotest::TranscriptText();
    // No callback line: inside the command the host's code-2 store leaves the regeneration to the
    // command, so the message appears once rather than twice.
    EXPECT_FALSE(kelvotest::TranscriptHas("ChookOp_regen_nci"));
    EXPECT_EQ(camhost::CurrentMachining().Operations().back()->dirty, 1);
}

TEST_F(HostCallbackTest, TheCommandRegeneratesOnceAndStoresWhatTheHostsRegenerationStoredBefore) {
    // Its export called outside the host's commands: the store regenerates, then the command again.
    ASSERT_EQ(camhost::RegenerateOperation(1), 0);
    // Called directly, outside a host command: the host's store regenerates through the callback
    // once, and then the command regenerates again.
    EXPECT_EQ(Call("m_main", {"click 1009", "pick-chain 10", "click 1"}), 0);
    ASSERT_EQ(TranscriptCount("command: call Tiltavo.ChookOp_regen_nci"), 1) << kelvotest::TranscriptText();
    // A byte snapshot of the tilt operation after both regenerations.
    const operation twice = Stored(2);

    // The part is reloaded so the new tilt operation again gets id 2 and starts from the same
    // state.
    LoadTiltPart();
    ASSERT_EQ(camhost::RegenerateOperation(1), 0);
    camhost::ClearTranscript();
    // Run as a script step, the command is inside a host command, so the host's store leaves the
    // regeneration to the command.
    EXPECT_TRUE(RunLines("run Tiltavo.m_main\n  click 1009\n  pick-chain 10\n  click 1\n"));
    EXPECT_TRUE(kelvotest::TranscriptHas("command: Tiltavo.m_main answered 0x0")) << kelvotest::TranscriptText();
    EXPECT_FALSE(kelvotest::TranscriptHas("ChookOp_regen_nci"));
    EXPECT_EQ(Stored(2).dirty, 0);
    // The bytes match the first run, so the stored result does not depend on which path
    // regenerated it.
    EXPECT_EQ(std::memcmp(&Stored(2), &twice, sizeof twice), 0);

    // The person's own edit is regenerated by the host on its store.
    camhost::ClearTranscript();
    // An edit through the host outside the command is regenerated by the host on its store, once.
    EXPECT_TRUE(RunLines("edit-op 2 parameters\n  select 1010 1\n  click 1\n"));
    EXPECT_EQ(TranscriptCount("command: call Tiltavo.ChookOp_regen_nci for operation 2"), 1) << kelvotest::TranscriptText();
    EXPECT_EQ(Stored(2).u.addin.direction, 1);
    EXPECT_EQ(Stored(2).dirty, 0);
}

TEST_F(HostCallbackTest, CallbackThatCannotBeCalledChangesNothing) {
    const int id = NewTiltOperation();
    struct Row {
        const char* name;
        int op;
        const char16_t* module;
        const char16_t* regen;
        const char* line;
    };
    // The first three rows overwrite the tilt operation's DLL and regeneration names; the last two
    // leave them as the previous row set them and ask for operation 1 and a missing operation 99.
    const Row rows[] = {
        {"module not loaded", id, u"Nobody", u"ChookOp_regen_nci", "names the add-in \"Nobody\", which is not loaded"},
        {"export missing", id, u"Tiltavo", u"NoSuchExport", "Tiltavo has no export NoSuchExport for the regeneration"},
        {"no callback named", id, u"Tiltavo", u"", "names no regeneration callback of Tiltavo"},
        {"host operation", 1, nullptr, nullptr, "operation 1 is the host's own (type 14): it has no regeneration callback"},
        {"no operation", 99, nullptr, nullptr, "the part has no operation 99"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.module) {
            // The text is copied with its terminating zero, hence the length plus one.
            std::char_traits<char16_t>::copy(Stored(id).u.addin.dll_name, row.module,
                                             std::char_traits<char16_t>::length(row.module) + 1);
            std::char_traits<char16_t>::copy(Stored(id).u.addin.regen_fn, row.regen,
                                             std::char_traits<char16_t>::length(row.regen) + 1);
        }
        const operation before = Stored(id);
        camhost::ClearTranscript();
        std::string why;
        // No answer comes back and the reason is written to why; the same reason appears in the
        // transcript, with no "command:" line, since nothing was called.
        EXPECT_FALSE(camhost::CallOperationCallback(row.op, camhost::OperationCallback::Regeneration, &why).has_value());
        EXPECT_NE(why.find(row.line), std::string::npos) << why;
        EXPECT_TRUE(kelvotest::TranscriptHas(row.line)) << kelvotest::TranscriptText();
        EXPECT_FALSE(kelvotest::TranscriptHas("command:"));
        EXPECT_EQ(std::memcmp(&Stored(id), &before, sizeof before), 0);
        // Code 2 on the marked operation stores it all the same.
        DB_LIST_ENT* node = nullptr;
        bool ok = false;
        // Current copies the stored, still marked record; the code-2 store reports success
        // although its regeneration cannot be called.
        operation_manager(&Current(id), 2, &node, &ok);
        EXPECT_TRUE(ok);
    }
    // A script line that names no callback is refused before anything runs.
    const camhost::ScriptParse p = camhost::ParseScript("edit-op 2 colour\n", "s");
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.error, "s:1: expects edit-op <operation id> parameters|tool|geometry");
}

// The test add-in's callbacks: TestOpRegen stores its operation marked with code 2 from inside its
// own regeneration; TestOpEdit changes only the text in cur_op and answers as it is told.
class TestAddinCallbackTest : public testing::Test {
protected:
    // Builds a part with one mill machine group and an add-in operation that names the test
    // add-in's DLL, regeneration and parameter exports, stored unmarked.
    void SetUp() override {
        camhost::NewPart();
        ASSERT_NE(camhost::CurrentMachining().AddMachineGroup(u"Machine Group-1", MACHINE_MILL), nullptr);
        camhost::LoadAddinFolder(KELVO_TEST_ADDIN_DIR);
        for (const auto& load : camhost::LoadedAddins())
            if (load.name == "TestAddin") m_module = load.module;
        ASSERT_NE(m_module, nullptr);
        // Zeroed so every field the test does not set starts at 0.
        std::memset(&m_op, 0, sizeof m_op);
        m_op.opcode = OP_ADDIN;
        DB_LIST_ENT* node = nullptr;
        bool ok = false;
        operation_manager(&m_op, 10, &node, &ok);
        // Each text goes into the matching add-in field with its terminating zero.
        const std::pair<WCHAR*, const char16_t*> names[] = {
            {m_op.u.addin.dll_name, u"TestAddin"}, {m_op.u.addin.regen_fn, u"TestOpRegen"}, {m_op.u.addin.prm_fn, u"TestOpEdit"}};
        for (const auto& [field, text] : names)
            std::char_traits<char16_t>::copy(field, text, std::char_traits<char16_t>::length(text) + 1);
        // Unmarked before it is stored, so the first code-2 call in the tests must not regenerate
        // it.
        m_op.dirty = 0;
        operation_manager(&m_op, 1, &node, &ok);
        ASSERT_TRUE(ok);
        camhost::ClearTranscript();
    }
    void TearDown() override {
        camhost::UnloadAddins();
        camhost::NewPart();
    }
    // Sets the answer the add-in's TestOpEdit export gives on its next calls.
    void SetEditAnswer(int answer) {
        reinterpret_cast<void (*)(int)>(GetProcAddress(m_module, "TestOpSetEditAnswer"))(answer);
    }
    // The number of times the add-in's regeneration export has run since it was loaded.
    int Regenerations() { return reinterpret_cast<int (*)()>(GetProcAddress(m_module, "TestOpRegenerations"))(); }
    static operation& Stored(int id) { return *camhost::CurrentMachining().FindOperation(id); }

    HMODULE m_module = nullptr;
    // The operation as SetUp stored it; tests copy it and edit the copy.
    operation m_op;
};

TEST_F(TestAddinCallbackTest, CodeTwoRegeneratesAMarkedAddinOperationOnceAndPutsCurOpBack) {
    SetEditAnswer(0);
    DB_LIST_ENT* node = nullptr;
    bool ok = false;
    // Unmarked: only stored.
    operation op = m_op;
    // The copy is unmarked, so code 2 stores it and the regeneration count stays 0.
    operation_manager(&op, 2, &node, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Regenerations(), 0);

    // Marked: regenerated through the callback, once although the callback stores it marked again.
    std::memset(&cur_op, 0, sizeof cur_op);
    // A marker id in cur_op, to check that code 2 puts the caller's cur_op back after the
    // callback.
    cur_op.op_idn = 4242;
    op.dirty = 1;
    operation_manager(&op, 2, &node, &ok);
    EXPECT_TRUE(ok);
    // One regeneration although TestOpRegen stores the operation marked again from inside its own
    // run.
    EXPECT_EQ(Regenerations(), 1);
    EXPECT_EQ(TranscriptCount("command: call TestAddin.TestOpRegen for operation"), 1) << kelvotest::TranscriptText();
    // The record passed in receives the outcome: unmarked and updated, like the stored one.
    EXPECT_EQ(op.dirty, 0);
    EXPECT_EQ(op.updated, 1);
    EXPECT_EQ(Stored(m_op.op_idn).dirty, 0);
    EXPECT_EQ(cur_op.op_idn, 4242);

    // cur_op itself, marked: cur_op shows the outcome.
    cur_op = Stored(m_op.op_idn);
    cur_op.dirty = 1;
    operation_manager(&cur_op, 2, &node, &ok);
    // The count is cumulative across the test: one regeneration before and one here.
    EXPECT_EQ(Regenerations(), 2);
    EXPECT_EQ(cur_op.dirty, 0);
}

TEST_F(TestAddinCallbackTest, WhatTheCallbackLeftInCurOpCountsOnlyWhenItAnsweredZero) {
    // 3 runs first, so an "edited" text left by the run answering 0 cannot reach the check for 3.
    for (int answer : {3, 0}) {
        SCOPED_TRACE(answer);
        SetEditAnswer(answer);
        const std::optional<int> got = camhost::CallOperationCallback(m_op.op_idn, camhost::OperationCallback::Parameters);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, answer);
        // The add-in writes "edited" into cur_op's text; the stored record takes it only when the
        // callback answered 0.
        EXPECT_EQ(Field(Stored(m_op.op_idn).comment), answer == 0 ? "edited" : "");
    }
    EXPECT_TRUE(kelvotest::TranscriptHas("command: TestAddin.TestOpEdit answered 0x3"));
    // The host notes in the transcript when it takes what the callback left in the current
    // operation.
    EXPECT_TRUE(kelvotest::TranscriptHas("takes what the add-in left in the current operation"));
}

}  // namespace
