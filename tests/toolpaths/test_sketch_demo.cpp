// The bundled demo's sketch, run by kelvo-host on a copy of the examples: two polylines with an undo
// step become two chains of a new operation with a new tool, in the transcript and the saved part.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;

TEST(SketchDemo, TwoPolylinesBecomeTheChainsOfANewOperationInTheSavedPart) {
    const std::string root = kelvotest::TempDir("sketch-demo");
    fs::copy(std::string(KELVO_SOURCE_DIR) + "/examples", root + "/examples", fs::copy_options::recursive);
    const std::string out = root + "/transcript.txt";
    const std::string cmd = kelvotest::BinDir() + "/kelvo-host --script " + root + "/examples/demo.kelvo --documents " +
                            root + "/documents > " + out + " 2>&1";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    const std::string transcript = kelvotest::ReadText(out);
    for (const char* line : {
             "msgbox: \"Sketch another polyline?\" title \"Kelvo Host\" -> no",
             "operations: operation 1 \"\" in \"Toolpath Group-1\": not selected, number 0, NCI \"\"",
             "operations:   type 1, group 2, tool 1 \"Trazola\", kind 10, diameter 6.0000 mm, assembly 1",
             "operations:   chain 1: 2 entities",
             "operations:     line 5 (-20.0000, -10.0000, 0.0000) to (20.0000, -10.0000, 0.0000)",
             "operations:     line 6 (20.0000, -10.0000, 0.0000) to (20.0000, 10.0000, 0.0000)",
             "operations:   chain 2: 1 entity",
             "operations:     line 8 (-20.0000, 10.0000, 0.0000) to (0.0000, 15.0000, 0.0000)",
             "nci:   G1 (0.0000, 15.0000, 0.0000) tool 1",
         })
        EXPECT_NE(transcript.find(line), std::string::npos) << line << "\n" << transcript;

    const auto part = nlohmann::json::parse(kelvotest::ReadText(root + "/examples/parts/sketched.kpart"));
    // The plate's four lines and the three sketched ones that stayed (the undone one is gone).
    std::vector<int> lines;
    for (const auto& e : part.at("entities"))
        if (e.at("kind") == "line") lines.push_back(e.at("id").get<int>());
    EXPECT_EQ(lines, (std::vector<int>{1, 2, 3, 4, 5, 6, 8}));
    const auto& machining = part.at("machining");
    ASSERT_EQ(machining.at("tools").size(), 1u);
    EXPECT_EQ(machining.at("tools")[0].at("name"), "Trazola");
    EXPECT_DOUBLE_EQ(machining.at("tools")[0].at("diameter").get<double>(), 6.0);
    EXPECT_EQ(machining.at("tools")[0].at("number"), 1);
    ASSERT_EQ(machining.at("operations").size(), 1u);
    EXPECT_EQ(machining.at("operations")[0].at("type"), 1);
    ASSERT_EQ(machining.at("chains").size(), 1u);
    const auto& chains = machining.at("chains")[0].at("chains");
    ASSERT_EQ(chains.size(), 2u);
    EXPECT_EQ(chains[0].at("entities").size(), 2u);
    EXPECT_EQ(chains[1].at("entities")[0].at("id"), 8);
}

}  // namespace
