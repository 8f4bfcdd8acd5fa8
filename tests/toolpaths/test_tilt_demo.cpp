// The bundled demo's tilt operation, run by kelvo-host on a copy of the examples: the command
// creates it after the contour, the guide geometry is chained in its dialog, the host calls its
// regeneration back and lists its 5-axis moves; the saved part keeps the operation with its guide chain.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "test_support.h"

namespace {

TEST(TiltDemo, TheTiltOperationFollowsTheContourWithItsGuideChainInTheSavedPart) {
    std::string root;
    const std::string transcript = kelvotest::RunDemoCopy("tilt-demo", &root);
    ASSERT_FALSE(transcript.empty());
    for (const char* line : {
             "user: presses the ribbon button Tiltavo.m_main [G] of tab \"Kelvo\"",
             "dialog: opened dialog 101 \"Tilt toolpath\"",
             "graphics: chained 10 11 12",
             "command: call Tiltavo.ChookOp_regen_nci for operation 2 (regeneration)",
             "command: Tiltavo.m_main answered 0x0",
             "nci: NCI of operation 2: 13 record(s)",
             // Towards the nearest point of line 10, which runs at y -15, z 30: 25 mm along (0, -15, 30).
             "nci:   G11 tip (20.0000, 0.0000, 0.0000) axis point (20.0000, -11.1803, 22.3607)",
             "operations:   type 16, group 2, tool 1 \"Ball 6\", kind 11, diameter 6.0000 mm",
             "operations:     curve 12 (30.0000, 40.0000, 30.0000) to (-10.0000, 40.0000, 30.0000)",
         })
        EXPECT_NE(transcript.find(line), std::string::npos) << line << "\n" << transcript;

    const auto part = nlohmann::json::parse(kelvotest::ReadText(root + "/examples/parts/tilted.kpart"));
    const auto& machining = part.at("machining");
    ASSERT_EQ(machining.at("operations").size(), 2u);
    EXPECT_EQ(machining.at("operations")[1].at("type"), 16);
    bool found = false;
    for (const auto& c : machining.at("chains")) {
        if (c.at("operation") != 2) continue;
        found = true;
        const auto& entities = c.at("chains").at(0).at("entities");
        ASSERT_EQ(entities.size(), 3u);
        EXPECT_EQ(entities[0].at("id"), 10);
        EXPECT_EQ(entities[2].at("id"), 12);
    }
    EXPECT_TRUE(found) << "the tilt operation's guide chain was not saved";
}

}  // namespace
