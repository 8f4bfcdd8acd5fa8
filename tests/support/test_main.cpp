// The test binaries' main: the host program's folder, a clean simulated user for every test, and a
// check that no test leaves windows, queued actions or temporary graphics behind.
#include <afxwin.h>
#include <shlobj.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "cam_graphics.h"
#include "session/session.h"
#include "session/transcript.h"
#include "win/wndimpl.h"

namespace {

int OpenFileCount() {
    std::error_code ec;
    int n = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec))
        ++n;
    return n;
}

class LeftoverCheck : public testing::EmptyTestEventListener {
    int m_files = 0;
    void OnTestStart(const testing::TestInfo&) override {
        camhost::Session::Current().Clear();
        camhost::ClearTranscript();
        m_files = OpenFileCount();
    }
    void OnTestEnd(const testing::TestInfo&) override {
        EXPECT_LE(OpenFileCount(), m_files) << "files left open";
        std::vector<HWND> windows = KelvoTopLevelWindows();
        EXPECT_TRUE(windows.empty()) << windows.size() << " window(s) left open, e.g. "
                                     << KelvoDescribeWindow(windows.empty() ? nullptr : windows.front());
        for (HWND w : windows) DestroyWindow(w);
        EXPECT_EQ(GrTempCount(), 0) << "temporary graphics left on screen";
        GrTempRemoveAll();
        MSG msg;
        while (KelvoTakeThreadMessage(&msg)) {
        }
        camhost::Session::Current().Clear();
    }
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    KelvoSetProgramFolder(KELVO_BIN_DIR);
    // Each test binary gets a common documents folder of its own, removed at the end.
    std::string documents =
        (std::filesystem::temp_directory_path() / ("kelvo-tests-" + std::to_string(::getpid())) / "documents").string();
    KelvoSetCommonDocumentsFolder(documents.c_str());
    camhost::Session::Current();
    testing::UnitTest::GetInstance()->listeners().Append(new LeftoverCheck);
    int result = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::temp_directory_path() / ("kelvo-tests-" + std::to_string(::getpid())), ec);
    return result;
}
