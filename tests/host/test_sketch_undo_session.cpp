// A sketch taken back with the person's Undo, in kelvo-host sessions: the sketch's operation and
// tool stay, its chains name lines that are gone; the part saved then opens again.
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
    const kelvotest::HostRun run =
        kelvotest::RunHostScript(dir, std::string(kSketchTakenBack) + "save undone.kpart\nopen undone.kpart\noperations\n");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    for (const char* line : {
             "host: undo: took back the last step (2 entities added, 0 deleted, 0 changed)",
             "host: operation 1: its chains name entities 5, 6 that the part no longer holds or that cannot be chained: left out of the file",
             "part: opened ",
             "operations: operation 1 \"\" in \"Toolpath Group-1\"",
             "operations:   type 1, group 2, tool 1 \"Trazola\", kind 10, diameter 6.0000 mm, assembly 1",
             "operations:   no chains",
         })
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;

    const auto part = nlohmann::json::parse(kelvotest::ReadText(dir + "/undone.kpart"));
    const auto& machining = part.at("machining");
    EXPECT_EQ(machining.at("operations").size(), 1u);
    ASSERT_EQ(machining.at("tools").size(), 1u);
    EXPECT_EQ(machining.at("tools")[0].at("name"), "Trazola");
    EXPECT_TRUE(machining.at("chains").empty()) << machining.at("chains");
}

}  // namespace
