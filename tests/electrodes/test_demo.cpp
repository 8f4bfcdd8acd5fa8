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
    // A browser reads it as a page: apart from the doctype and the images (which HTML does not
    // close) it is well-formed markup.
    pugi::xml_document page;
    std::string text = sparveltest::ReadText(report);
    for (size_t at = text.find("<img "); at != std::string::npos; at = text.find("<img ", at + 1)) {
        const size_t end = text.find('>', at);
        if (end != std::string::npos && text[end - 1] != '/') text.insert(end, "/");
    }
    EXPECT_TRUE(page.load_string(text.substr(text.find("<html>")).c_str()));

    // The pictures of the part and of its three electrodes, linked from the page, and the vise's
    // preview: real pictures, white around what they show.
    const std::string png = root + "/documents/Kelvo/reports/png/";
    EXPECT_EQ(count("<div class='part_screenshot'><img src='file://" + png + "electrodes.png' alt='part screenshot'></div>"),
              1);
    for (const char* level : {"101", "102", "103"})
        EXPECT_EQ(count(std::string("<div class='electrode_screenshot'><img src='file://") + png + level + ".png' alt='" +
                        level + "'></div>"),
                  1)
            << level;
    for (const std::string& picture : {png + "electrodes.png", png + "101.png", png + "102.png", png + "103.png",
                                       root + "/documents/Kelvo/fixtures/vise.png",
                                       root + "/examples/parts/electrodes-view.png"}) {
        SCOPED_TRACE(picture);
        const kelvotest::PngPicture image = kelvotest::ReadPng(picture);
        ASSERT_TRUE(image.ok);
        EXPECT_GT(std::count_if(image.pixels.begin(), image.pixels.end(), [](unsigned p) { return (p & 0xFFFFFF) != 0xFFFFFF; }),
                  1000)
            << "the part is drawn";
    }
    EXPECT_EQ(kelvotest::ReadPng(png + "101.png").At(0, 0), 0xFFFFFFFFu);
}

}  // namespace
