// The seam check: the suite folders of the checkout pass it, and each way past the seam is caught
// in a small tree of its own.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status;
    std::string output;
};

// Runs the checkout's scripts/check-seam.sh on the tree at root, with stdout and stderr both sent
// to a log in a separate temporary folder, and returns the exit code with the log's text. A run
// that does not end by a normal exit reports -1, so it can never pass as 0 or 1.
Outcome CheckSeam(const std::string& root) {
    // The log goes beside, never into, the tree being checked.
    const std::string log = kelvotest::TempDir("seam-log") + "/check.log";
    // Each path sits in single quotes so the shell keeps paths with spaces as one word. A path
    // that itself holds a single quote would break the command.
    const std::string command = "'" + std::string(KELVO_SOURCE_DIR) + "/scripts/check-seam.sh' '" + root + "' > '" +
                                log + "' 2>&1";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, kelvotest::ReadText(log)};
}

TEST(SeamCheck, TheSuiteFoldersPass) {
    // The real checkout is the tree here, so any suite file that crosses the seam fails this test
    // and the script's output shows which one.
    Outcome outcome = CheckSeam(KELVO_SOURCE_DIR);
    EXPECT_EQ(outcome.status, 0) << outcome.output;
}

TEST(SeamCheck, EachWayPastTheSeamIsCaught) {
    const struct {
        const char* name;
        const char* text;     // the suite file fixtures/Mod/Mod.cpp
        const char* message;  // nullptr: the file passes
    } cases[] = {
        {"Windows, MFC and BCG headers, the host's and the suite's own",
         "#include <afxwin.h>\n#include <bcgcbpro.h>\n#include <GL/gl.h>\n#include <vector>\n#include \"cam_ui.h\"\n"
         "#include \"Mod.h\"\n#include \"addin_shell.h\"\n#include \"res/resource.h\"\n"
         "CString a = _T(\"x\");\n",
         nullptr},
        {"a stand-in inner header", "#include <win/profile.h>\n", "Mod.cpp:1: <win/profile.h> is not a header"},
        {"the same in quotes", "#include <afxwin.h>\n#include \"bcg/bcgpng.h\"\n",
         "Mod.cpp:2: \"bcg/bcgpng.h\" is neither the suite's own nor a host api header"},
        {"a Linux header", "#include <unistd.h>\n", "Mod.cpp:1: <unistd.h> is not a header"},
        {"a host header past its api", "#include \"session/session.h\"\n", "\"session/session.h\" is neither"},
        {"a stand-in call", "void f() { KelvoTakeThreadMessage(nullptr); }\n", "names KelvoTakeThreadMessage"},
        {"a conversion of this build's CString", "std::string s = text.ToUtf8();\n", "conversion that only"},
        {"a UTF-16 literal", "LPCWSTR type = u\"XML\";\n", "writes u\"...\""},
    };
    // Each case gets a fresh tree holding a host api header, a platform header, a shell header and
    // the suite's own Mod.h and res/resource.h. These are what let the includes of the first case
    // count as allowed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string root = kelvotest::TempDir("seam");
        for (const char* dir : {"/fixtures/Mod/res", "/shell", "/host/api", "/platform/include/win"})
            fs::create_directories(root + dir);
        kelvotest::WriteText(root + "/host/api/cam_ui.h", "void get_event();\n");
        kelvotest::WriteText(root + "/platform/include/win/user.h", "bool KelvoTakeThreadMessage(MSG* msg);\n");
        kelvotest::WriteText(root + "/shell/addin_shell.h", "#include <afxwin.h>\n");
        kelvotest::WriteText(root + "/fixtures/Mod/Mod.h", "#pragma once\n");
        kelvotest::WriteText(root + "/fixtures/Mod/res/resource.h", "#define IDD 1\n");
        kelvotest::WriteText(root + "/fixtures/Mod/Mod.cpp", c.text);
        Outcome outcome = CheckSeam(root);
        // A case with a message must exit with 1 and a case without one with 0. The output only
        // has to contain the message, so a message may be a fragment of the line.
        EXPECT_EQ(outcome.status, c.message ? 1 : 0) << outcome.output;
        if (c.message) {
            EXPECT_NE(outcome.output.find(c.message), std::string::npos) << outcome.output;
        }
        // Removing the tree keeps one case's files from deciding the next case.
        fs::remove_all(root);
    }
}

}  // namespace
