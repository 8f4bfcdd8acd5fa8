// A field that refuses its value, in each module's dialog run by kelvo-host as a person runs it:
// the dialog's Cancel button and the dialogs it opens stay usable, and typing into another field
// is a press like any other.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// A session folder with the sample parts the scripts open.
std::string SessionFolder(const std::string& name) {
    const std::string dir = kelvotest::TempDir(name);
    for (const char* part : {"vise.kpart", "plate.kpart", "nci-rename.kpart", "holder.kpart", "indexing.kpart"})
        fs::copy_file(std::string(KELVO_SOURCE_DIR) + "/examples/parts/" + part, dir + "/" + part);
    return dir;
}

// What the transcript shows from the last time the person took that action up to their next one.
std::string AfterLast(const std::string& transcript, const std::string& action) {
    const size_t at = transcript.rfind("user: " + action + "\n");
    if (at == std::string::npos) return "(never) " + action;
    const size_t from = at + action.size() + 7;
    const size_t next = transcript.find("user: ", from);
    return transcript.substr(from, next == std::string::npos ? std::string::npos : next - from);
}

// Cancel by mouse while a field holds a value it refuses: the field is not checked, the dialog
// closes as Escape closes it, and nothing is stored.
TEST(FieldChecks, CancelClosesWhateverAFieldHolds) {
    const struct {
        const char* name;
        const char* script;
        const char* closed;      // what the transcript says right after the click
        const char* notWritten;  // a file below the documents folder that must not appear, or null
    } cases[] = {
        {"fixture editor", "open vise.kpart\npress Clampora.m_main\n  type 18017 \"120 mm\"\n  click 2\n",
         "dialog: closed dialog 29321", nullptr},
        {"fixture merge",
         "open vise.kpart\npress Clampora.m_main\n  toolbar 32781\n  pick-entities 1\n  toolbar 32779\n"
         "  choose-file $DOCUMENTS/Kelvo/fixtures/v.smk\n  click 2\n"
         "open plate.kpart\npress Jigvanta.m_main\n  select 18007 \"v\"\n  type 18012 abc\n  click 2\n",
         "dialog: closed dialog 29322", nullptr},
        {"NCI renamer", "open nci-rename.kpart\npress Retikka.m_main\n  type 18034 two\n  click 2\n",
         "dialog: hidden dialog 18030", "Kelvo/retikka.cfg"},
        {"tool holder builder", "open holder.kpart\npress Gripanta.m_main\n  type 18045 abc\n  click 2\n",
         "dialog: closed dialog 29000", nullptr},
        {"head editor", "open indexing.kpart\npress Dentaro.m_main\n  click 18009\n  type 18003 abc\n  click 2\n  key escape\n",
         "dialog: hidden dialog 29001", "Kelvo/dentaro.cfg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string folder = std::string("cancel-") + c.name;
        std::replace(folder.begin(), folder.end(), ' ', '-');
        const std::string dir = SessionFolder(folder);
        const kelvotest::HostRun run = kelvotest::RunHostScript(dir, c.script);
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        const std::string after = AfterLast(run.out, "click 2");
        EXPECT_EQ(after.find("msgbox:"), std::string::npos) << after;
        EXPECT_EQ(after.find("lost"), std::string::npos) << after;
        EXPECT_EQ(after.rfind(c.closed, 0), 0u) << after;
        if (c.notWritten) {
            EXPECT_FALSE(fs::exists(dir + "/docs/" + c.notWritten));
        }
    }
}

// The editor's settings dialog opened while the origin's X holds "12,5": Browse, OK and Cancel
// inside it work, and the refusal waits until the person leaves the field of the editor.
TEST(FieldChecks, ADialogOpenedFromARefusingFieldWorks) {
    const std::string dir = SessionFolder("settings-over-refused");
    fs::create_directories(dir + "/library");
    const kelvotest::HostRun run = kelvotest::RunHostScript(
        dir,
        "open vise.kpart\npress Clampora.m_main\n  toolbar 32781\n  pick-entities 1\n  type 18019 \"12,5\"\n"
        "  toolbar 32788\n  click 18050\n  choose-folder library\n  click 1\n"
        "  toolbar 32788\n  click 2\n"
        "  click 1\n  answer ok\n  type 18019 12.5\n  key escape\n");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    for (const char* action : {"toolbar 32788", "click 18050", "choose-folder library", "click 2"}) {
        const std::string after = AfterLast(run.out, action);
        EXPECT_EQ(after.find("msgbox:"), std::string::npos) << action << ":\n" << after;
        EXPECT_EQ(after.find("lost"), std::string::npos) << action << ":\n" << after;
    }
    EXPECT_EQ(AfterLast(run.out, "click 2").rfind("dialog: hidden dialog 18026", 0), 0u) << run.out;
    EXPECT_NE(kelvotest::ReadText(dir + "/docs/Kelvo/fixtures.ini").find("library"), std::string::npos) << run.out;
    // Back in the editor, its OK meets the refused X once.
    EXPECT_EQ(AfterLast(run.out, "click 1").rfind("msgbox: \"Please enter a number.\"", 0), 0u) << run.out;
}

// Typing into another field while the one being left refuses its value types nothing there: the
// renamer's digits stay what they were, and the typing is reported lost.
TEST(FieldChecks, TypingIntoAnotherFieldIsAPressTheRefusalInterrupts) {
    const std::string dir = SessionFolder("type-past-refusal");
    const kelvotest::HostRun run = kelvotest::RunHostScript(
        dir,
        "open nci-rename.kpart\npress Retikka.m_main\n  type 18032 abc\n  type 18034 50\n  answer ok\n"
        "  type 18032 1\n  click 1\n");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::string after = AfterLast(run.out, "type 18034 50");
    EXPECT_EQ(after,
              "msgbox: \"Please enter a positive integer.\" title \"Kelvo Host\" -> ok\n"
              "dialog: typing into control 18034 lost: the control it left interrupted the press\n");
    const std::string cfg = kelvotest::ReadText(dir + "/docs/Kelvo/retikka.cfg");
    ASSERT_GE(cfg.size(), 4u) << run.out;
    EXPECT_NE(static_cast<unsigned char>(cfg[0]), 50u) << "digits come first in the file";
}

}  // namespace
