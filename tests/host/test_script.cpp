// Session scripts and the host program: reading scripts, running commands, and kelvo-host itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sys/wait.h>

#include "app/host_app.h"
#include "test_support.h"

namespace {

struct BadLine {
    const char* name;
    const char* text;
    const char* error;
};

TEST(SessionScript, LineItCannotReadIsAnErrorWithFileAndLineAndNothingIsKept) {
    const BadLine cases[] = {
        {"unknown word", "run Sparvel.m_main\nclick 1\nfrobnicate 3\n", "demo.kelvo:3: unknown action 'frobnicate'"},
        {"action before any run", "click 1\n", "demo.kelvo:1: a user action needs a run before it: click"},
        {"open the quote", "run A.m_main\ntype 1001 \"abc\n", "demo.kelvo:2: a quoted text is not closed"},
        {"bad id", "run A.m_main\nclick OKAY\n", "demo.kelvo:2: not a control id: OKAY"},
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
    };
    for (const auto& c : cases) {
        camhost::ScriptParse p = camhost::ParseScript(c.text, "demo.kelvo");
        EXPECT_FALSE(p.ok) << c.name;
        EXPECT_EQ(p.error, c.error) << c.name;
        EXPECT_TRUE(p.steps.empty()) << c.name;
    }
}

TEST(SessionScript, ActionsBelongToTheCommandBeforeThem) {
    camhost::ScriptParse p = camhost::ParseScript(
        "# comment\n\nopen part.kpart\nrun Sparvel.m_main\n  type 1001 \"two words \\\"quoted\\\"\"\n  click IDOK\n"
        "save out.kpart\n",
        "s.kelvo");
    ASSERT_TRUE(p.ok) << p.error;
    ASSERT_EQ(p.steps.size(), 3u);
    EXPECT_EQ(p.steps[1].command, "run");
    ASSERT_EQ(p.steps[1].actions.size(), 2u);
    EXPECT_EQ(p.steps[1].actions[0].args[1], "two words \"quoted\"");
    EXPECT_EQ(p.steps[1].actions[0].origin, "s.kelvo:5");
    EXPECT_EQ(p.steps[2].command, "save");
}

TEST(SessionScript, UnusedActionsAndUnknownCommandsAreReported) {
    camhost::LoadAddinFolder(KELVO_TEST_ADDIN_DIR);
    camhost::ScriptParse p = camhost::ParseScript("run TestAddin.m_main\nclick 2\nanswer yes\nrun Nobody.m_main\n", "s");
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_FALSE(camhost::RunScript(p.steps, ""));
    EXPECT_TRUE(kelvotest::TranscriptHas("1 user action(s) were not used:"));
    EXPECT_TRUE(kelvotest::TranscriptHas("  answer yes"));
    EXPECT_TRUE(kelvotest::TranscriptHas("no module Nobody is loaded"));
    camhost::UnloadAddins();
}

TEST(SessionScript, MessageBoxTakesTheQueuedAnswerOrIsClosed) {
    kelvotest::Queue({"answer no"});
    EXPECT_EQ(MessageBoxW(nullptr, u"Save changes?", u"Kelvo", MB_YESNOCANCEL), IDNO);
    EXPECT_TRUE(kelvotest::TranscriptHas("msgbox: \"Save changes?\" title \"Kelvo\" -> no"));
    EXPECT_EQ(MessageBoxW(nullptr, u"Again?", u"Kelvo", MB_YESNOCANCEL), IDCANCEL);
    EXPECT_TRUE(kelvotest::TranscriptHas("-> cancel (no answer queued)"));
    EXPECT_EQ(MessageBoxW(nullptr, u"Done", u"Kelvo", MB_OK), IDOK);
}

// Runs kelvo-host and gives its exit status, with what it wrote to stderr.
int RunHost(const std::string& args, std::string* err) {
    std::string errFile = kelvotest::TempDir("host-stderr") + "/err.txt";
    std::string cmd = kelvotest::BinDir() + "/kelvo-host " + args + " > /dev/null 2> " + errFile;
    int status = std::system(cmd.c_str());
    std::ifstream in(errFile);
    err->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
    EXPECT_EQ(RunHost("--script " + dir + "/wide.kelvo", &err), 2);
    EXPECT_NE(err.find("wide.kelvo:2: expects nci <operation id>"), std::string::npos) << err;
    EXPECT_NE(RunHost("--script " + dir + "/empty.kelvo --part " + dir + "/broken.kpart", &err), 0);
    EXPECT_NE(err.find("broken.kpart:4:"), std::string::npos) << err;
}

TEST(HostProgram, DemoSessionRunsWithoutArguments) {
    std::string err;
    EXPECT_EQ(RunHost("--quiet", &err), 0) << err;
}

}  // namespace
