// One rule for the commands of every dialog that take the fields: a value the exchange refuses stops
// the command as it stops OK, with the framework's message once, nothing written and the dialog open
// with the focus in the field. Run through the modules themselves and the simulated user.
#include <shlobj.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "part/part_file.h"
#include "session/session.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

typedef int (*CommandFn)(void*);

// A field as the person saw it ("look <id>").
struct FieldLook {
    std::string text;
    bool focused = false;
};

std::vector<FieldLook>& Looks() {
    static std::vector<FieldLook> looks;
    return looks;
}

struct RefusalVerbs {
    RefusalVerbs() {
        camhost::Session::RegisterUiVerb(
            "look",
            [](const camhost::UserAction& a, HWND dialog) {
                HWND c = camhost::ActionControl(dialog, a);
                if (!c) return false;
                WCHAR text[256] = {};
                GetWindowTextW(c, text, 256);
                Looks().push_back(FieldLook{KelvoUtf16ToUtf8(text), GetFocus() == c});
                return true;
            },
            [](const std::vector<std::string>& args) { return camhost::CheckIdArgs(args, 1, "look <control id>"); });
        // set-text <id> <text>: a text put into a field as another program would, the focus left where
        // it is, so that no check of the field runs.
        camhost::Session::RegisterUiVerb(
            "set-text",
            [](const camhost::UserAction& a, HWND dialog) {
                HWND c = camhost::ActionControl(dialog, a);
                return c && SetWindowTextW(c, KelvoUtf8ToUtf16(a.args.at(1)).c_str()) != FALSE;
            },
            [](const std::vector<std::string>& args) { return camhost::CheckIdArgs(args, 2, "set-text <control id> <text>"); });
    }
} refusalVerbs;

// A command run while a field holds a value the exchange refuses, and what the test expects of it.
struct RefusalCase {
    const char* name;
    const char* module;
    const char* part;
    std::vector<std::string> before;  // up to the refused value
    std::string press;                // the command
    std::vector<std::string> asked;   // what the command would ask for next
    int field;
    std::string shown;                // the field's text
    const char* message;
    std::string written;              // the file the command would write
    std::vector<std::string> close;
};

std::vector<std::string> Then(std::vector<std::string> first, const std::vector<std::string>& more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

// A session folder with the sample parts, the documents folder set to one inside it.
class RefusalSessions {
public:
    RefusalSessions(const char* name) : root(kelvotest::TempDir(name)), m_previous(KelvoCommonDocumentsFolder()) {
        KelvoSetCommonDocumentsFolder((root + "/documents").c_str());
        fs::create_directories(fixtures);
        fs::create_directories(root + "/documents/Kelvo/templates/electrodes");
        for (const char* part : {"electrodes.kpart", "holder.kpart", "indexing.kpart"})
            fs::copy_file(kelvotest::BinDir() + "/examples/parts/" + part, root + "/" + part);
        fs::copy_file(kelvotest::DataPath("parts/clamps.kpart"), root + "/clamps.kpart");
    }
    ~RefusalSessions() { KelvoSetCommonDocumentsFolder(m_previous.c_str()); }

    // Each command stops at the refusal: the message once, nothing written or opened, the dialog
    // open with the text and the focus in the field; then it closes as before.
    void ExpectEachStops(const std::vector<RefusalCase>& cases) const {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            kelvotest::Library module(kelvotest::AddinPath(c.module));
            ASSERT_TRUE(module) << KelvoLastLoadError();
            ASSERT_TRUE(camhost::LoadPartFile(root + "/" + c.part));
            Looks().clear();
            camhost::ClearTranscript();
            std::vector<std::string> actions = Then(Then(c.before, {c.press}), c.asked);
            actions.push_back("look " + std::to_string(c.field));
            kelvotest::Queue(Then(actions, c.close));
            camhost::Session::Current().BeginCommand();
            module.Proc<CommandFn>("m_main")(nullptr);
            camhost::Session::Current().Clear();

            const std::vector<std::string> seen = kelvotest::MessagesAfter(c.press);
            EXPECT_EQ(seen.size(), 1u) << kelvotest::TranscriptText();
            if (!seen.empty()) {
                EXPECT_NE(seen[0].find(c.message), std::string::npos) << seen[0];
            }
            if (!c.written.empty()) {
                EXPECT_FALSE(fs::exists(c.written)) << "nothing is written";
            }
            EXPECT_FALSE(kelvotest::TranscriptHas("host opens"));
            const std::string text = kelvotest::TranscriptText();
            EXPECT_EQ(text.find("prompt: ", text.rfind("user: " + c.press)), std::string::npos) << "nothing is picked";
            EXPECT_EQ(Looks().size(), 1u) << "the dialog is still open";
            if (!Looks().empty()) {
                EXPECT_EQ(Looks()[0].text, c.shown);
                EXPECT_TRUE(Looks()[0].focused);
            }
            EXPECT_TRUE(kelvotest::TranscriptHas("closed dialog") || kelvotest::TranscriptHas("hidden dialog"))
                << "and closes as before";
            camhost::NewPart();
        }
    }

    const std::string root;
    const std::string fixtures = root + "/documents/Kelvo/fixtures";

private:
    std::string m_previous;
};

const std::vector<std::string> kHolderProfile = {"click 18046", "pick-entity 1 0 -4", "pick-chain 2"};

TEST(Refusals, ARefusedValueStopsTheCommandsOfEveryDialog) {
    const RefusalSessions sessions("refusals");
    const std::string& root = sessions.root;
    const std::string& fixtures = sessions.fixtures;
    sessions.ExpectEachStops({
        {"electrode report: the report", "Sparvel", "electrodes.kpart", {"check-item 18009 0 on", "type 18025 -"},
         "click 18021", {}, 18025, "-", "Please enter an integer.", root + "/electrodes.html", {"key escape"}},
        {"electrode report: a settings file", "Sparvel", "electrodes.kpart", {"type 18025 -"}, "click 18034",
         {"choose-file \"" + root + "/settings.xml\""}, 18025, "-", "Please enter an integer.",
         root + "/settings.xml", {"key escape"}},
        {"fixture editor: save", "Clampora", "clamps.kpart",
         {"toolbar 32781", "pick-entities 1", "type 18017 \"120 mm\""}, "toolbar 32779",
         {"choose-file \"" + fixtures + "/clamps.smk\""}, 18017, "120 mm", "Please enter a number.",
         fixtures + "/clamps.smk", {"key escape", "answer no"}},
        {"holder builder: add", "Gripanta", "holder.kpart", Then(kHolderProfile, {"focus 18047", "set-text 18045 0.5"}),
         "key enter", {"choose-file \"" + root + "/holders.tooldb\"", "answer ok"}, 18045, "0.5",
         "Please enter a number between", root + "/holders.tooldb", {"key escape"}},
        {"holder builder: OK", "Gripanta", "holder.kpart", Then(kHolderProfile, {"focus 1", "set-text 18045 0.5"}),
         "key enter", {}, 18045, "0.5", "Please enter a number between", "", {"key escape"}},
    });
}

// A field left for Cancel (Shift-Tab onto it, or a press on it that slides off) is not refused
// then; the next command that takes the fields meets the refusal and stops there.
TEST(Refusals, AFieldLeftForCancelIsRefusedByTheNextCommand) {
    const RefusalSessions sessions("refusals-after-cancel");
    const std::string& root = sessions.root;
    sessions.ExpectEachStops({
        {"holder builder: Select", "Gripanta", "holder.kpart", {"type 18045 \"5 mm\"", "key shift-tab"},
         "click 18046", {"pick-entity 1 0 -4", "pick-chain 2"}, 18045, "5 mm", "Please enter a number.", "",
         {"key escape"}},
        {"holder builder: Flip", "Gripanta", "holder.kpart", Then(kHolderProfile, {"type 18045 0.5", "focus 2"}),
         "click 18049", {}, 18045, "0.5", "Please enter a number between", "", {"key escape"}},
        {"holder builder: Add", "Gripanta", "holder.kpart", Then(kHolderProfile, {"type 18045 0.5", "focus 2"}),
         "click 18047", {"choose-file \"" + root + "/holders.tooldb\"", "answer ok"}, 18045, "0.5",
         "Please enter a number between", root + "/holders.tooldb", {"key escape"}},
        {"head editor: a number", "Dentaro", "indexing.kpart", {"click 18009", "type 18006 \"45 deg\"", "focus 2"},
         "click 1", {}, 18006, "45 deg", "Please enter a number.", "", {"key escape", "key escape"}},
        {"head editor: an empty name", "Dentaro", "indexing.kpart", {"click 18009", "type 18010 \"\"", "key shift-tab"},
         "click 1", {}, 18010, "", "Please enter a name.", "", {"key escape", "key escape"}},
    });
}

}  // namespace
