// The utilities' part of the bundled demo (the plane finder, the STL level exporter, the NCI renamer),
// and the script step that makes a plane active.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/host_app.h"
#include "cam_planes.h"
#include "part/part_file.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

TEST(UtilitiesDemo, ThePlaneFinderCreatesThePlaneOnceAndReusesItOnTheSecondRun) {
    std::string root;
    const std::string transcript = kelvotest::RunDemoCopy("plane-finder-demo", &root);
    ASSERT_FALSE(transcript.empty());
    const std::string section = transcript.substr(transcript.find("indexing.kpart"));
    const std::string added = "part: plane 9 \"Angled face_error 0.206\u00B0\" added, comment \"A-54 B+54\"";
    ASSERT_NE(section.find(added), std::string::npos) << section;
    EXPECT_EQ(section.find("added", section.find(added) + added.size()), std::string::npos) << "one plane only";
    const size_t back = section.find("part: tool plane is now 8 \"Angled face\"");
    ASSERT_NE(back, std::string::npos);
    EXPECT_NE(section.find("part: tool plane is now 9", back), std::string::npos) << section;
    // The edited head is stored first, under its new name.
    std::string name = "\xFF\xFE\xFF\x0B";
    for (char c : std::string("KT4200 fine")) name += std::string{c, '\0'};
    EXPECT_EQ(kelvotest::ReadText(root + "/documents/Kelvo/dentaro.cfg").substr(12, name.size()), name);
}

TEST(UtilitiesDemo, TheLevelExporterWritesTheVisibleLevelsBesideThePart) {
    std::string root;
    const std::string transcript = kelvotest::RunDemoCopy("level-exporter-demo", &root);
    ASSERT_FALSE(transcript.empty());
    const std::string folder = root + "/examples/parts/mould-stl/";
    EXPECT_NE(transcript.find("msgbox: \"4 STL files written.\""), std::string::npos) << transcript;
    // 12 triangles for each box, 2 x 24 x 16 for the core surface; the hidden sketch level has no file,
    // and "block" keeps its mesh beside "Block" in a file of its own.
    const std::pair<const char*, size_t> files[] = {
        {"Block.stl", 12}, {"Core surface.stl", 768}, {"Level 3.stl", 12}, {"block (level 5).stl", 12}};
    for (const auto& [name, triangles] : files) {
        SCOPED_TRACE(name);
        EXPECT_EQ(kelvotest::ReadText(folder + name).size(), 84 + 50 * triangles);
    }
    EXPECT_FALSE(fs::exists(folder + "Sketch.stl"));
}

TEST(UtilitiesDemo, ThePlaneStepActivatesAPlaneByName) {
    camhost::ScriptParse bad = camhost::ParseScript("plane sideways Top\n", "s");
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.error, "s:1: expects plane construction|tool|graphics|work <plane name>");

    camhost::ScriptParse p = camhost::ParseScript("new\nplane work Front\nplane tool Nowhere\n", "s");
    ASSERT_TRUE(p.ok) << p.error;
    camhost::ClearTranscript();
    EXPECT_FALSE(camhost::RunScript(p.steps, ""));
    MastercamPlanes& planes = Cnc::Globals::Planes::GetPlanes();
    EXPECT_EQ(planes.GetActivePlaneID(PlaneType::WorkOffset), 2);
    EXPECT_EQ(planes.GetActivePlaneID(PlaneType::Tool), 1);
    EXPECT_TRUE(kelvotest::TranscriptHas("work offset plane is now 2 \"Front\""));
    EXPECT_TRUE(kelvotest::TranscriptHas("the part has no plane \"Nowhere\""));
    camhost::NewPart();
}

// The NCI renamer: the transcript lists the new names, and the part saved afterwards keeps them.
TEST(UtilitiesDemo, TheNciRenamerNamesTheSelectedOperationsByGroupAndTheSavedPartKeepsThem) {
    std::string root;
    const std::string transcript = kelvotest::RunDemoCopy("retikka-demo", &root);
    ASSERT_FALSE(transcript.empty());
    const std::string parts = root + "/examples/parts/";
    const std::string renamed[] = {
        "operation 1 \"Rough pocket\" in \"Pocket\": selected, number 0, NCI \"" + parts + "Pocket01.nci\"",
        "operation 2 \"Finish walls\" in \"Pocket\": not selected, number 0, NCI \"cover.nci\"",
        "operation 3 \"Finish floor\" in \"Pocket\": selected, number 0, NCI \"" + parts + "Pocket02.nci\"",
        "operation 4 \"Spot drill\" in \"Drill\": selected, number 0, NCI \"" + parts + "Drill01.nci\"",
        "operation 5 \"Drill 6.8\" in \"Drill\": not selected, number 0, NCI \"cover.nci\"",
    };
    // Listed after the run, and again after the saved part was opened.
    for (const std::string& line : renamed) {
        const size_t first = transcript.find("operations: " + line);
        ASSERT_NE(first, std::string::npos) << line << "\n" << transcript;
        EXPECT_NE(transcript.find("operations: " + line, first + 1), std::string::npos) << line;
    }
    EXPECT_NE(kelvotest::ReadText(parts + "nci-renamed.kpart").find(parts + "Drill01.nci"), std::string::npos);
    EXPECT_EQ(kelvotest::ReadText(parts + "nci-rename.kpart").find("Pocket01"), std::string::npos)
        << "the sample stays as it was";
}

}  // namespace
