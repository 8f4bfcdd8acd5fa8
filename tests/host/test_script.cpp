// Session scripts and the host program: reading scripts, running commands, and kelvo-host itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/wait.h>

#include "app/host_app.h"
#include "test_support.h"
#include "win/lists.h"
#include "win/usercontrols.h"
#include "win/wndimpl.h"

namespace {

// Checks the session-script reader and the kelvo-host program. ParseScript must turn script text
// into steps, each a command with the user actions indented after it, or else fail with
// "file:line: message" and keep no steps. ParseNumber must accept only whole numbers that fit an
// int. ItemDialog builds real list, combo and list-view controls, so that parsed actions can be
// performed through Session::Current().PerformUiAction and their effect read back, and action
// lines the transcript writes are parsed again to prove they round-trip. The last tests start the
// built kelvo-host through std::system and judge it by exit status, stderr and the files it
// writes.
struct BadLine {
    // Label printed with every failed expectation, so the failing case can be told apart in the
    // loop.
    const char* name;
    // Whole script text with lines split by \n; the line number in the error counts from 1.
    const char* text;
    // Exact expected error: the file name given to ParseScript, the line, then the message.
    const char* error;
};

// Each script fails on one line, and even where earlier lines were valid, as in "unknown word"
// with a good run and click before it, no step may be kept.
TEST(SessionScript, LineItCannotReadIsAnErrorWithFileAndLineAndNothingIsKept) {
    const BadLine cases[] = {
        {"unknown word", "run Sparvel.m_main\nclick 1\nfrobnicate 3\n", "demo.kelvo:3: unknown action 'frobnicate'"},
        {"action before any run", "click 1\n", "demo.kelvo:1: a user action needs a run before it: click"},
        {"open the quote", "run A.m_main\ntype 1001 \"abc\n", "demo.kelvo:2: a quoted text is not closed"},
        {"bad id", "run A.m_main\nclick OKAY\n", "demo.kelvo:2: not a control id: OKAY"},
        {"escape of no two hexadecimal digits", "run A.m_main\ntype 1001 \"a\\x4\"\n", "demo.kelvo:2: unknown escape \\x"},
        {"unknown escape", "run A.m_main\ntype 1001 \"a\\q\"\n", "demo.kelvo:2: unknown escape \\q"},
        {"command without export", "run Sparvel\n", "demo.kelvo:1: a command is Module.export: Sparvel"},
        {"missing argument", "open\n", "demo.kelvo:1: expects open <part file>"},
        {"bad answer", "run A.m_main\nanswer perhaps\n", "demo.kelvo:2: unknown answer perhaps"},
        {"bad key", "run A.m_main\nkey f13\n", "demo.kelvo:2: unknown key f13"},
        {"event without code", "run A.m_main\nevent 0x200\n", "demo.kelvo:2: expects event <kind> <code>"},
        // Numbers beyond an int are not cut down to one.
        {"operation id out of range", "nci 4294967297\n", "demo.kelvo:1: expects nci <operation id>"},
        {"regenerated id out of range", "regen-op 4294967298\n", "demo.kelvo:1: expects regen-op <operation id>"},
        {"edited id out of range", "edit-op -4294967295 tool\n",
         "demo.kelvo:1: expects edit-op <operation id> parameters|tool|geometry"},
        {"chained id out of range", "run A.m_main\npick-chain 5 4294967301\n", "demo.kelvo:2: not an entity id: 4294967301"},
        {"picked id out of range", "run A.m_main\npick-entities 0x100000005\n",
         "demo.kelvo:2: not an entity id: 0x100000005"},
        {"one picked id out of range", "run A.m_main\npick-entity 4294967297 1 2\n",
         "demo.kelvo:2: not an entity id: 4294967297"},
        {"event kind out of range", "run A.m_main\nevent 0x100000200 1\n", "demo.kelvo:2: event kind and code are numbers"},
        {"event code out of range", "run A.m_main\nevent 0x200 4294967297\n",
         "demo.kelvo:2: event kind and code are numbers"},
        {"item index out of range", "run A.m_main\ncheck-item 1001 4294967296 on\n",
         "demo.kelvo:2: not an item index: 4294967296"},
        {"selected index out of range", "run A.m_main\nselect 1001 4294967296\n",
         "demo.kelvo:2: number out of range: 4294967296"},
        {"row out of range", "run A.m_main\nclick-row 1001 -4294967297\n", "demo.kelvo:2: number out of range: -4294967297"},
        {"edited row out of range", "run A.m_main\nedit-label 1001 0x1FFFFFFFF x\n",
         "demo.kelvo:2: number out of range: 0x1FFFFFFFF"},
        // Points are finite.
        {"picked point not a number", "run A.m_main\npick-point nan 0\n", "demo.kelvo:2: not a number: nan"},
        {"picked point beyond a double", "run A.m_main\npick-point 1 2 -1e999\n", "demo.kelvo:2: not a number: -1e999"},
        {"clicked point endless", "run A.m_main\npick-entity 5 inf 0\n", "demo.kelvo:2: not a number: inf"},
    };
    for (const auto& c : cases) {
        // The name "demo.kelvo" passed here is the prefix every expected error starts with.
        camhost::ScriptParse p = camhost::ParseScript(c.text, "demo.kelvo");
        EXPECT_FALSE(p.ok) << c.name;
        EXPECT_EQ(p.error, c.error) << c.name;
        // A failed parse leaves steps empty rather than holding the lines read before the bad one.
        EXPECT_TRUE(p.steps.empty()) << c.name;
    }
}

// Leading zeros stay decimal ("010" is 10, "08" is 8), hexadecimal needs 0x or 0X after an
// optional sign, and anything beyond an int, with surrounding spaces, trailing letters, exponents
// or other prefixes gives nullopt instead of a cut-down value.
TEST(SessionScript, WholeNumbersAreReadAsWrittenAndNeverCut) {
    const struct {
        const char* text;
        std::optional<int> value;
    } cases[] = {
        {"0", 0},
        {"010", 10},
        {"08", 8},
        {"-007", -7},
        {"+5", 5},
        {"0x10", 16},
        {"0X1f", 31},
        {"-0x10", -16},
        {"2147483647", 2147483647},
        {"-2147483648", INT_MIN},
        {"0x7FFFFFFF", 2147483647},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"0x80000000", std::nullopt},
        {"000000000000000000000012", 12},
        {"99999999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"0x", std::nullopt},
        {"0x-5", std::nullopt},
        {"--5", std::nullopt},
        {"+-5", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"5x", std::nullopt},
        {"1e3", std::nullopt},
        {"1.0", std::nullopt},
        {"0b1", std::nullopt},
        {"0o7", std::nullopt},
        {"x10", std::nullopt},
    };
    // The text is printed in quotes so the empty and space-padded cases show up in a failure.
    for (const auto& c : cases) EXPECT_EQ(camhost::ParseNumber(c.text), c.value) << "\"" << c.text << "\"";
}

// A dialog with a list box (11) and a combo box (12) of 17 items, and a list view (13) with those
// rows, row 6 selected; items 0 to 5 read as numbers, the others are "item N".
class ItemDialog {
public:
    // Registers the dialog class with Proc, then creates the 400 by 500 popup and its three
    // children with ids 11, 12 and 13 that Outcome and the scripts refer to.
    ItemDialog() {
        KelvoRegisterClass(u"ItemTestDialog", Proc);
        m_dialog = KelvoCreateWindow(u"ItemTestDialog", u"items", WS_POPUP | WS_VISIBLE, 0, 0, nullptr, nullptr,
                                     RECT{0, 0, 400, 500});
        HWND list = Child(u"ListBox", LBS_NOTIFY | LBS_HASSTRINGS, 11);
        HWND combo = Child(u"ComboBox", CBS_DROPDOWNLIST, 12);
        HWND view = Child(WC_LISTVIEWW, LVS_REPORT | LVS_SINGLESEL | LVS_EDITLABELS, 13);
        LVCOLUMNW column{};
        column.mask = LVCF_WIDTH;
        column.cx = 200;
        // A single 200-wide column gives the report-style list view a place for each row's text.
        SendMessageW(view, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
        // The same 17 texts go into all three controls in the same order, so index i names the
        // same text in each.
        for (int i = 0; i < 17; ++i) {
            // The first six texts look like numbers so a quoted item can be told from a position:
            // quoted "08" is item 0, while bare 08 means item 8.
            const char* numbers[] = {"08", "-1", "+5", "010", "0x10", "4294967296"};
            std::u16string text = KelvoUtf8ToUtf16(i < 6 ? std::string(numbers[i]) : "item " + std::to_string(i));
            SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
            SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            item.iItem = i;
            item.pszText = const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(text.c_str()));
            SendMessageW(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        }
        LVITEMW selected{};
        selected.state = selected.stateMask = LVIS_SELECTED;
        // Row 6 is selected first, so a click that selects nothing or the wrong row shows in the
        // result rather than matching a default.
        SendMessageW(view, LVM_SETITEMSTATE, 6, reinterpret_cast<LPARAM>(&selected));
    }
    // Each test case builds its own dialog, so destroying it here keeps one case's selection or
    // renamed row from reaching the next.
    ~ItemDialog() { DestroyWindow(m_dialog); }

    // What the action left: the list or combo box's selection, the list view's selected row, or the
    // row that now reads "new".
    std::string Outcome(const std::string& verb) const {
        HWND view = GetDlgItem(m_dialog, 13);
        // "select" reports the list box's selection and then the combo box's; a box the action did
        // not touch reads -1, as in "item 8 -1".
        if (verb == "select") return "item " + std::to_string(KelvoListSelection(GetDlgItem(m_dialog, 11))) + " " +
                                     std::to_string(KelvoListSelection(GetDlgItem(m_dialog, 12)));
        if (verb == "edit-label" || verb == "cancel-label") {
            const std::vector<std::u16string> texts = KelvoListViewTexts(view);
            // The first row whose text is "new" is the one the edit renamed; a cancelled edit
            // leaves none.
            const auto it = std::find(texts.begin(), texts.end(), u"new");
            return it == texts.end() ? "no row renamed" : "renamed " + std::to_string(it - texts.begin());
        }
        // Starting from -1 with LVNI_SELECTED gives the first selected row, or -1 when none is,
        // which is what a click below the rows leaves.
        return "row " + std::to_string(SendMessageW(view, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    }

private:
    // Returning TRUE to LVN_ENDLABELEDITW accepts the edited label, so edit-label leaves its text
    // in the row; every other message goes to DefWindowProcW.
    static LRESULT Proc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == LVN_ENDLABELEDITW) return TRUE;
        return DefWindowProcW(w, msg, wParam, lParam);
    }
    // Makes a visible child of the dialog with the given class and style, under the id that
    // GetDlgItem later looks up.
    HWND Child(const char16_t* cls, DWORD style, int id) {
        return KelvoCreateWindow(cls, u"", WS_CHILD | WS_VISIBLE | style, 0, id, m_dialog, nullptr, RECT{0, 0, 200, 400});
    }
    HWND m_dialog = nullptr;
};

// A quoted item word is matched against the item texts, and an unquoted number is taken as a
// position; where the number does not fit an int, the expected outcome is the parse error.
TEST(SessionScript, QuotedItemIsItsTextAndAnUnquotedNumberItsPosition) {
    const struct {
        const char* line;
        const char* outcome;  // or the error that stops the script
    } cases[] = {
        // The list box's selection, then the combo box's (untouched: -1).
        {"select 11 \"08\"", "item 0 -1"},
        {"select 11 \"-1\"", "item 1 -1"},
        {"select 11 \"+5\"", "item 2 -1"},
        {"select 11 \"010\"", "item 3 -1"},
        {"select 11 \"0x10\"", "item 4 -1"},
        {"select 11 \"4294967296\"", "item 5 -1"},
        {"select 11 08", "item 8 -1"},
        {"select 11 010", "item 10 -1"},
        {"select 11 0x10", "item 16 -1"},
        {"select 11 +5", "item 5 -1"},
        {"select 11 \"item 7\"", "item 7 -1"},
        {"select 12 \"08\"", "item -1 0"},
        {"select 12 010", "item -1 10"},
        {"select 11 4294967296", "s:2: number out of range: 4294967296"},
        {"select 12 -02147483649", "s:2: number out of range: -02147483649"},
        // The list view's selected row (row 6 at the start; -1 clicks below the rows).
        {"click-row 13 \"-1\"", "row 1"},
        {"click-row 13 -1", "row -1"},
        {"click-row 13 \"010\"", "row 3"},
        {"click-row 13 010", "row 10"},
        {"right-click-row 13 \"08\"", "row 0"},
        {"right-click-row 13 08", "row 8"},
        {"click-row 13 0x100000000", "s:2: number out of range: 0x100000000"},
        {"edit-label 13 \"08\" new", "renamed 0"},
        {"edit-label 13 \"0x10\" new", "renamed 4"},
        {"edit-label 13 010 new", "renamed 10"},
        {"edit-label 13 0x10 new", "renamed 16"},
        {"edit-label 13 \"4294967296\" new", "renamed 5"},
        {"edit-label 13 4294967296 new", "s:2: number out of range: 4294967296"},
        {"cancel-label 13 \"+5\"", "no row renamed"},
        {"cancel-label 13 -2147483649", "s:2: number out of range: -2147483649"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The run line gives the action a command to belong to, and the name "s" makes errors read
        // "s:2: ...".
        const camhost::ScriptParse p = camhost::ParseScript(std::string("run A.m_main\n") + c.line + "\n", "s");
        // A failed parse is the expected result for the out-of-range lines, so no dialog is built
        // for them.
        if (!p.ok) {
            EXPECT_EQ(p.error, c.outcome);
            continue;
        }
        ASSERT_EQ(p.steps.size(), 1u);
        ASSERT_EQ(p.steps[0].actions.size(), 1u);
        const camhost::UserAction& action = p.steps[0].actions[0];
        // Built after parsing so each performed action meets the starting state: nothing selected
        // in the boxes and row 6 selected in the view.
        ItemDialog dialog;
        // Clearing first means TranscriptHas below sees only this action's line.
        camhost::ClearTranscript();
        ASSERT_TRUE(camhost::Session::Current().PerformUiAction(action));
        EXPECT_EQ(dialog.Outcome(action.verb), c.outcome) << kelvotest::TranscriptText();
        // The transcript writes the line as it reads back.
        EXPECT_TRUE(kelvotest::TranscriptHas(std::string("user: ") + c.line)) << kelvotest::TranscriptText();
    }
}

// Every action the transcript writes reads back, through the script reader, as the same action:
// the same verb and words, each a number or a text as it was.
TEST(SessionScript, TheTranscriptLineOfAnActionReadsBackAsTheSameAction) {
    // quoted runs parallel to args and tells whether each word was written in quotes; line is null
    // where only the round trip is checked.
    const struct {
        const char* verb;
        std::vector<std::string> args;
        std::vector<bool> quoted;
        const char* line;  // what the transcript writes, where the case pins it
    } cases[] = {
        {"select", {"18026", "#x"}, {false, true}, "select 18026 \"#x\""},
        {"type", {"1001", "two\nlines"}, {false, true}, "type 1001 \"two\\nlines\""},
        {"type", {"1001", "cr\rhere"}, {false, true}, "type 1001 \"cr\\rhere\""},
        {"type", {"1001", "a \x01 b"}, {false, true}, "type 1001 \"a \\x01 b\""},
        {"type", {"1001", "a\x01"}, {false, true}, "type 1001 \"a\\x01\""},
        {"type", {"1001", "#"}, {false, false}, "type 1001 \"#\""},
        {"type", {"1001", "a#b"}, {false, false}, "type 1001 a#b"},
        {"type", {"1001", ""}, {false, true}, "type 1001 \"\""},
        {"type", {"1001", " "}, {false, true}, nullptr},
        {"type", {"1001", "tab\there"}, {false, true}, nullptr},
        {"type", {"1001", "\x1b[0m\x7f\x1f"}, {false, true}, nullptr},
        {"type", {"1001", std::string("nul\0here", 8)}, {false, true}, nullptr},
        {"type", {"1001", "say \"hi\""}, {false, true}, nullptr},
        {"type", {"1001", "C:\\dir\\"}, {false, true}, nullptr},
        {"type", {"1001", "\\x41\\n"}, {false, true}, nullptr},
        {"type", {"1001", "\"#"}, {false, true}, nullptr},
        {"type", {"1001", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac"}, {false, true}, nullptr},
        {"select", {"11", "08"}, {false, true}, "select 11 \"08\""},
        {"select", {"11", "08"}, {false, false}, "select 11 08"},
        {"edit-label", {"13", "-1", "new\nname #2"}, {false, true, true}, nullptr},
        {"choose-file", {"$DOCUMENTS/a b/#c.kpart"}, {true}, nullptr},
    };
    for (const auto& c : cases) {
        // ActionArgs pairs each word with its quoted flag; "test" fills the origin, which the
        // written line does not carry.
        const camhost::UserAction written{c.verb, camhost::ActionArgs(c.args, c.quoted), "test"};
        const std::string line = written.Text();
        SCOPED_TRACE(line);
        if (c.line) {
            EXPECT_EQ(line, c.line);
        }
        // Line breaks inside a text must come out escaped, as in "two\nlines" written as \n, so
        // one action stays one transcript line.
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
        // The written line is fed back to the reader after a run line, as a script would hold it.
        const camhost::ScriptParse p = camhost::ParseScript("run A.m_main\n" + line + "\n", "s");
        ASSERT_TRUE(p.ok) << p.error;
        ASSERT_EQ(p.steps.size(), 1u);
        ASSERT_EQ(p.steps[0].actions.size(), 1u);
        const camhost::UserAction& read = p.steps[0].actions[0];
        EXPECT_EQ(read.verb, written.verb);
        // The words alone must come back unchanged, including a lone "#", NUL bytes, quotes,
        // backslashes and UTF-8 text.
        EXPECT_EQ(static_cast<const std::vector<std::string>&>(read.args), c.args);
        // Each word must count as a number or not exactly as it did when written, so a quoted "08"
        // does not turn into the position 8.
        for (size_t i = 0; i < c.args.size(); ++i) EXPECT_EQ(read.args.Number(i), written.args.Number(i)) << i;
        // Writing the read action again gives the same line, so the form is stable after one
        // round.
        EXPECT_EQ(read.Text(), line);
    }
}

TEST(SessionScript, ActionsBelongToTheCommandBeforeThem) {
    // The comment and blank line make no step, open and save are steps of their own, and the
    // indented type and click attach to the run before them.
    camhost::ScriptParse p = camhost::ParseScript(
        "# comment\n\nopen part.kpart\nrun Sparvel.m_main\n  type 1001 \"two words \\\"quoted\\\"\"\n  click IDOK\n"
        "save out.kpart\n",
        "s.kelvo");
    ASSERT_TRUE(p.ok) << p.error;
    ASSERT_EQ(p.steps.size(), 3u);
    EXPECT_EQ(p.steps[1].command, "run");
    ASSERT_EQ(p.steps[1].actions.size(), 2u);
    // Escaped quotes inside a quoted text become plain quote characters in the word.
    EXPECT_EQ(p.steps[1].actions[0].args[1], "two words \"quoted\"");
    // The origin counts the comment and blank line, so the type action on the fifth line of the
    // file reads "s.kelvo:5".
    EXPECT_EQ(p.steps[1].actions[0].origin, "s.kelvo:5");
    EXPECT_EQ(p.steps[2].command, "save");
}

TEST(SessionScript, UnusedActionsAndUnknownCommandsAreReported) {
    // The test add-in must be loaded so TestAddin.m_main can run and leave some queued actions
    // unused.
    camhost::LoadAddinFolder(KELVO_TEST_ADDIN_DIR);
    camhost::ScriptParse p = camhost::ParseScript("run TestAddin.m_main\nclick 2\nanswer yes\nrun Nobody.m_main\n", "s");
    ASSERT_TRUE(p.ok) << p.error;
    // The run fails overall, both from the unused answer and from the module that is not loaded.
    EXPECT_FALSE(camhost::RunScript(p.steps, ""));
    EXPECT_TRUE(kelvotest::TranscriptHas("1 user action(s) were not used:"));
    EXPECT_TRUE(kelvotest::TranscriptHas("  answer yes"));
    EXPECT_TRUE(kelvotest::TranscriptHas("no module Nobody is loaded"));
    // Unloading keeps the add-in from staying loaded for later tests.
    camhost::UnloadAddins();
}

TEST(SessionScript, MessageBoxTakesTheQueuedAnswerOrIsClosed) {
    // The queued answer serves only the next message box; the second box finds the queue empty.
    kelvotest::Queue({"answer no"});
    EXPECT_EQ(MessageBoxW(nullptr, u"Save changes?", u"Kelvo", MB_YESNOCANCEL), IDNO);
    EXPECT_TRUE(kelvotest::TranscriptHas("msgbox: \"Save changes?\" title \"Kelvo\" -> no"));
    // With no answer queued, a yes/no/cancel box returns IDCANCEL and the transcript notes it.
    EXPECT_EQ(MessageBoxW(nullptr, u"Again?", u"Kelvo", MB_YESNOCANCEL), IDCANCEL);
    EXPECT_TRUE(kelvotest::TranscriptHas("-> cancel (no answer queued)"));
    // An OK-only box with nothing queued returns IDOK.
    EXPECT_EQ(MessageBoxW(nullptr, u"Done", u"Kelvo", MB_OK), IDOK);
}

// Runs kelvo-host and gives its exit status, with what it wrote to stderr.
int RunHost(const std::string& args, std::string* err) {
    // stderr goes to a file in a temporary folder so it can be read after the program exits;
    // stdout is thrown away.
    std::string errFile = kelvotest::TempDir("host-stderr") + "/err.txt";
    std::string cmd = kelvotest::BinDir() + "/kelvo-host " + args + " > /dev/null 2> " + errFile;
    // std::system returns a wait status, not the exit code, hence WIFEXITED and WEXITSTATUS below.
    int status = std::system(cmd.c_str());
    std::ifstream in(errFile);
    err->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A host that did not exit normally, for example one killed by a signal, reports -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(HostProgram, BadScriptOrPartFileIsAnErrorNamingTheFileAndPosition) {
    std::string dir = kelvotest::TempDir("host-program");
    std::ofstream(dir + "/bad.kelvo") << "open x.kpart\nrun Sparvel.m_main\nclick\n";
    std::ofstream(dir + "/broken.kpart") << "{\n  \"format\": \"kelvo-part\",\n  \"version\": 1,\n  oops\n}\n";
    std::ofstream(dir + "/empty.kelvo") << "# nothing\n";
    std::string err;
    EXPECT_EQ(RunHost("--script " + dir + "/bad.kelvo", &err), 2);
    EXPECT_NE(err.find("bad.kelvo:3: expects click <control id>"), std::string::npos) << err;
    std::ofstream(dir + "/wide.kelvo") << "new\nnci 4294967297\n";
    // A number beyond an int fails at the reader, not later when the command would run.
    EXPECT_EQ(RunHost("--script " + dir + "/wide.kelvo", &err), 2);
    EXPECT_NE(err.find("wide.kelvo:2: expects nci <operation id>"), std::string::npos) << err;
    EXPECT_NE(RunHost("--script " + dir + "/empty.kelvo --part " + dir + "/broken.kpart", &err), 0);
    EXPECT_NE(err.find("broken.kpart:4:"), std::string::npos) << err;
}

// Folders given relative to where the host starts are made absolute at its start: the report's
// pictures are linked by file URLs that work from the report's own folder.
TEST(HostProgram, RelativeFoldersAreMadeAbsoluteSoTheReportsPicturesAreFound) {
    namespace fs = std::filesystem;
    const std::string dir = kelvotest::TempDir("host-relative");
    fs::create_directories(dir + "/start");
    fs::create_directories(dir + "/part");
    // A part with a visible level 1 and a hidden level 20, each holding one entity.
    std::ofstream(dir + "/part/part.kpart") << R"({"format": "kelvo-part", "version": 1, "units": "mm",
        "levels": [{"number": 1, "name": "Body"}, {"number": 20, "name": "E20", "visible": false}],
        "entities": [{"id": 1, "kind": "line", "level": 1, "start": [0, 0, 0], "end": [10, 10, 0]},
                     {"id": 2, "kind": "arc", "level": 20, "flag": 1, "sub_kind": 5, "centre": [5, 5, 5],
                      "radius": 1, "start_angle": 0, "sweep": 6.283185307179586, "view": 1}]})";
    // The script sits beside the part, so "open part.kpart" is relative to the script's own
    // folder.
    std::ofstream(dir + "/part/report.kelvo") << "open part.kpart\npress Sparvel.m_main\n  check-item 18009 0 on\n"
                                                 "  check 18029 on\n  click 18021\n  click 2\n";
    // The add-in folder is written relative to start, so it only works if the host resolves it
    // from the folder it was started in.
    const std::string addins = fs::relative(kelvotest::BinDir() + "/addins", dir + "/start").string();
    // Both --documents and the script path are relative to the start folder the shell changes
    // into.
    const std::string cmd = "cd " + dir + "/start && " + kelvotest::BinDir() + "/kelvo-host --documents rel/docs --addins " +
                            addins + " --script ../part/report.kelvo > out.txt 2>&1";
    // On failure the host's combined output is shown.
    ASSERT_EQ(std::system(cmd.c_str()), 0) << kelvotest::ReadText(dir + "/start/out.txt");
    // The report is written next to the part as part.html.
    const std::string page = kelvotest::ReadText(dir + "/part/part.html");
    // The pictures must be linked by an absolute file URL under start/rel/docs, which shows the
    // relative documents folder was made absolute before the report was written.
    const std::string folder = "file://" + dir + "/start/rel/docs/Kelvo/reports/png/";
    for (const char* picture : {"part.png", "20.png"}) {
        SCOPED_TRACE(picture);
        EXPECT_NE(page.find("<img src='" + folder + picture + "'"), std::string::npos) << page;
        EXPECT_TRUE(fs::exists(dir + "/start/rel/docs/Kelvo/reports/png/" + picture));
    }
}

TEST(HostProgram, DemoSessionRunsWithoutArguments) {
    std::string err;
    // With only --quiet the host runs its demo session and must exit with 0.
    EXPECT_EQ(RunHost("--quiet", &err), 0) << err;
}

}  // namespace
