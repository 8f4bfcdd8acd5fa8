// The plane finder's part of the bundled demo, and the script step that makes a plane active.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>

#include "app/host_app.h"
#include "cam_planes.h"
#include "part/part_file.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

TEST(PlaneFinderDemo, CreatesThePlaneOnceAndReusesItOnTheSecondRun) {
    std::string root;
    const std::string transcript = kelvotest::RunDemoCopy("plane-finder-demo", &root);
    ASSERT_FALSE(transcript.empty());
    // The section starts at the first mention of indexing.kpart, so lines from earlier parts of
    // the demo are not searched.
    const std::string section = transcript.substr(transcript.find("indexing.kpart"));
    const std::string added = "part: plane 9 \"Angled face_error 0.206\u00B0\" added, comment \"A-54 B+54\"";
    ASSERT_NE(section.find(added), std::string::npos) << section;
    // A second "added" anywhere after the first match would mean the second run created another
    // plane instead of reusing plane 9.
    EXPECT_EQ(section.find("added", section.find(added) + added.size()), std::string::npos) << "one plane only";
    // The tool plane goes back to 8 first; the search for 9 starts there, so it must come later in
    // the transcript.
    const size_t back = section.find("part: tool plane is now 8 \"Angled face\"");
    ASSERT_NE(back, std::string::npos);
    EXPECT_NE(section.find("part: tool plane is now 9", back), std::string::npos) << section;
    // The edited head is stored first, under its new name.
    std::string name = "\xFF\xFE\xFF\x0B";
    // Each character is followed by a zero byte, so the 11 characters give 22 bytes; with the
    // 4-byte prefix, 26 bytes are compared from offset 12.
    for (char c : std::string("KT4200 fine")) name += std::string{c, '\0'};
    EXPECT_EQ(kelvotest::ReadText(root + "/documents/Kelvo/dentaro.cfg").substr(12, name.size()), name);
}

TEST(PlaneFinderDemo, ThePlaneStepActivatesAPlaneByName) {
    camhost::ScriptParse bad = camhost::ParseScript("plane sideways Top\n", "s");
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.error, "s:1: expects plane construction|tool|graphics|work <plane name>");

    camhost::ScriptParse p = camhost::ParseScript("new\nplane work Front\nplane tool Nowhere\n", "s");
    ASSERT_TRUE(p.ok) << p.error;
    camhost::ClearTranscript();
    // The run reports failure because the third step names a plane the part lacks, yet the second
    // step still took effect.
    EXPECT_FALSE(camhost::RunScript(p.steps, ""));
    MastercamPlanes& planes = Cnc::Globals::Planes::GetPlanes();
    EXPECT_EQ(planes.GetActivePlaneID(PlaneType::WorkOffset), 2);
    // The tool plane stays at 1, since the failed step changed nothing.
    EXPECT_EQ(planes.GetActivePlaneID(PlaneType::Tool), 1);
    EXPECT_TRUE(kelvotest::TranscriptHas("work offset plane is now 2 \"Front\""));
    EXPECT_TRUE(kelvotest::TranscriptHas("the part has no plane \"Nowhere\""));
    camhost::NewPart();
}

}  // namespace
