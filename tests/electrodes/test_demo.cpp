// The bundled demo session, run by kelvo-host on a copy of the examples: the electrode report of
// the sample part is written beside it and handed to the browser.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/wait.h>

#include <pugixml.hpp>

#include "sparvel_fixture.h"

namespace {

namespace fs = std::filesystem;

TEST(ElectrodeDemo, DemoWritesTheSampleReport) {
    std::string root = kelvotest::TempDir("electrode-demo");
    fs::copy(std::string(KELVO_SOURCE_DIR) + "/examples", root + "/examples", fs::copy_options::recursive);
    std::string out = root + "/transcript.txt";
    std::string cmd = kelvotest::BinDir() + "/kelvo-host --script " + root + "/examples/demo.kelvo --documents " + root +
                      "/documents > " + out + " 2>&1";
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    std::string transcript = sparveltest::ReadText(out);
    std::string report = root + "/examples/parts/electrodes.html";
    EXPECT_NE(transcript.find("file: host opens \"" + report + "\""), std::string::npos) << transcript;

    std::vector<std::string> lines = sparveltest::ReadLines(report);
    auto count = [&lines](const std::string& line) { return std::count(lines.begin(), lines.end(), line); };
    EXPECT_EQ(count("<div class='electrode'>"), 3);
    EXPECT_EQ(count("<div class='ref_point'>"), 8);
    EXPECT_EQ(count("<link rel='stylesheet' href='file://" + root + "/examples/electrode-report.css' />"), 1);
    // Three decimals in the side wall plane, as the session chose.
    EXPECT_EQ(count("<div class='pos_x'>5.000</div>"), 1);
    // A browser reads it as a page: apart from the doctype it is well-formed markup.
    pugi::xml_document page;
    std::string text = sparveltest::ReadText(report);
    EXPECT_TRUE(page.load_string(text.substr(text.find("<html>")).c_str()));
}

}  // namespace
