// The NCI renamer's part of the bundled demo, run by kelvo-host on a copy of the examples: the
// transcript lists the new names, and the part saved afterwards keeps them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;

TEST(RetikkaDemo, SelectedOperationsAreRenamedByGroupAndTheSavedPartKeepsTheNames) {
    const std::string root = kelvotest::TempDir("retikka-demo");
    fs::copy(std::string(KELVO_SOURCE_DIR) + "/examples", root + "/examples", fs::copy_options::recursive);
    const std::string out = root + "/transcript.txt";
    const std::string cmd = kelvotest::BinDir() + "/kelvo-host --script " + root + "/examples/demo.kelvo --documents " +
                            root + "/documents > " + out + " 2>&1";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    const std::string transcript = kelvotest::ReadText(out);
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
