// The graphics library is loaded when something is first drawn: a session that draws nothing never
// maps it, and one that cannot load it says so where a picture was asked for and writes no picture.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "test_support.h"

namespace fs = std::filesystem;

namespace {

using kelvotest::HostRun;

int CountOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The view picture, then the fixture editor's preview (a snapshot of the view) of the clamps part.
const char* const kPictures =
    "open clamps.kpart\n"
    "view-picture view.png\n"
    "press Clampora.m_main\n"
    "  toolbar 32786\n"
    "  click 2\n";

TEST(GraphicsLibrary, ASessionThatDrawsNothingLoadsNoGraphicsLibrary) {
    const std::string dir = kelvotest::TempDir("gl-start");
    fs::copy_file(kelvotest::DataPath("parts/clamps.kpart"), dir + "/clamps.kpart");
    const HostRun empty = kelvotest::RunHostScript(dir, "open clamps.kpart\n", "LD_DEBUG=files");
    ASSERT_EQ(empty.status, 0) << empty.err;
    EXPECT_EQ(empty.err.find("libOSMesa"), std::string::npos) << "start-up and opening a part draw nothing";
    const HostRun drawn = kelvotest::RunHostScript(dir, "open clamps.kpart\nview-picture view.png\n", "LD_DEBUG=files");
    ASSERT_EQ(drawn.status, 0) << drawn.out;
    EXPECT_NE(drawn.err.find("libOSMesa"), std::string::npos) << "the first picture loads it";
    EXPECT_TRUE(fs::exists(dir + "/view.png"));
}

TEST(GraphicsLibrary, ALibraryThatCannotBeLoadedFailsEachPictureWithTheReason) {
    const std::string dir = kelvotest::TempDir("gl-missing");
    struct Case {
        const char* name;
        std::string library;  // empty: the machine's own
        std::string error;    // empty: the pictures are made
    } cases[] = {
        {"the machine's library", "", ""},
        {"no such file", dir + "/missing.so",
         "host: the graphics view cannot be drawn: the graphics library cannot be loaded: " + dir +
             "/missing.so: cannot open shared object file"},
        {"not a graphics library", "libz.so.1",
         "host: the graphics view cannot be drawn: the graphics library libz.so.1 has no OSMesaCreateContextAttribs"},
    };
    fs::copy_file(kelvotest::DataPath("parts/clamps.kpart"), dir + "/clamps.kpart");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir + "/view.png");
        fs::remove_all(dir + "/docs");
        const HostRun run =
            kelvotest::RunHostScript(dir, kPictures, c.library.empty() ? std::string() : "KELVO_OPENGL_LIBRARY=" + c.library);
        const bool made = c.error.empty();
        EXPECT_EQ(run.status, made ? 0 : 1) << "the host ends normally; a failed view picture fails the script\n"
                                            << run.out << run.err;
        EXPECT_EQ(fs::exists(dir + "/view.png"), made);
        EXPECT_EQ(fs::exists(dir + "/docs/Kelvo/fixtures/clamps.png"), made) << "the preview is a snapshot";
        if (made) {
            EXPECT_EQ(run.out.find("cannot be drawn"), std::string::npos) << run.out;
        } else {
            EXPECT_EQ(CountOf(run.out, c.error), 2) << "once for the view picture, once for the snapshot\n" << run.out;
        }
        EXPECT_NE(run.out.find("command: Clampora.m_main answered"), std::string::npos) << "the command ran to its end";
    }
}

}  // namespace
