// A sketch taken back with the person's Undo, in kelvo-host sessions: the sketch's operation and
// tool stay, its chains name lines that are gone; the part saved then opens again, and the
// operation cannot be regenerated.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Two lines sketched with a 6 mm tool, No, then the person's Undo takes the lines back.
const char* const kSketchTakenBack =
    "open sketch.kpart\n"
    "run Trazola.m_main\n"
    "  number 6\n"
    "  mouse-click 300 500\n"
    "  mouse-click 700 500\n"
    "  mouse-click 700 300\n"
    "  graphics-key enter\n"
    "  answer no\n"
    "undo\n";

std::string SessionFolder(const std::string& name) {
    const std::string dir = kelvotest::TempDir(name);
    fs::copy_file(std::string(KELVO_SOURCE_DIR) + "/examples/parts/sketch.kpart", dir + "/sketch.kpart");
    return dir;
}

TEST(SketchUndoSession, APartSavedAfterTheUndoOpensAgainWithTheOperationAndItsTool) {
    const std::string dir = SessionFolder("sketch-undo-save");
    // The shared script is extended by a save under a new name, an open of that file and a listing
    // of its operations, so the listing shows what came back from disk rather than what was in
    // memory.
    const kelvotest::HostRun run =
        kelvotest::RunHostScript(dir, std::string(kSketchTakenBack) + "save undone.kpart\nopen undone.kpart\noperations\n");
    // A non-zero status stops the test, since nothing printed afterwards could be relied on; the
    // output and error text are shown with the failure.
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // Each line is looked for anywhere in the output, so only its presence is checked, not the
    // order; a miss reports the line together with the whole output.
    for (const char* line : {
             "host: undo: took back the last step (2 entities added, 0 deleted, 0 changed;",
             "host: operation 1: its chains name entities 5, 6 that the part no longer holds or that cannot be chained: left out of the file",
             "part: opened ",
             "operations: operation 1 \"\" in \"Toolpath Group-1\"",
             "operations:   type 1, group 2, tool 1 \"Trazola\", kind 10, diameter 6.0000 mm, assembly 1",
             "operations:   no chains",
         })
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;

    // The saved part is JSON and is parsed to check the file itself; at() throws on an absent key,
    // which fails the test.
    const auto part = nlohmann::json::parse(kelvotest::ReadText(dir + "/undone.kpart"));
    const auto& machining = part.at("machining");
    EXPECT_EQ(machining.at("operations").size(), 1u);
    ASSERT_EQ(machining.at("tools").size(), 1u);
    EXPECT_EQ(machining.at("tools")[0].at("name"), "Trazola");
    // Empty because the chains naming entities 5 and 6 were left out of the file, as the host
    // reported, while the operation and its one tool were kept.
    EXPECT_TRUE(machining.at("chains").empty()) << machining.at("chains");
}

TEST(SketchUndoSession, RegeneratingTheOperationAfterTheUndoFailsAndSaysWhy) {
    const std::string dir = SessionFolder("sketch-undo-regen");
    // The regeneration is asked for right after the undo, and the save that follows records the
    // state the operation was left in.
    const kelvotest::HostRun run = kelvotest::RunHostScript(dir, std::string(kSketchTakenBack) + "regen-op 1\nsave regen.kpart\n");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("host: operation 1: its chains hold no entity of the part: nothing to cut"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("host: operation 1 could not be regenerated (type 1)"), std::string::npos) << run.out;
    // The success message must be absent, so output holding both a failure and a success still
    // fails here.
    EXPECT_EQ(run.out.find("operation 1 regenerated"), std::string::npos) << run.out;

    const auto part = nlohmann::json::parse(kelvotest::ReadText(dir + "/regen.kpart"));
    const auto& op = part.at("machining").at("operations").at(0);
    // The failed regeneration leaves the saved operation marked as needing regeneration and not
    // updated.
    EXPECT_EQ(op.at("needs_regeneration"), 1);
    EXPECT_EQ(op.at("updated"), 0);
}

}  // namespace
