// Shared helpers of the test suites.
#include "test_support.h"

#include <gtest/gtest.h>

#include <png.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include "app/host_app.h"

namespace kelvotest {

std::string BinDir() { return KELVO_BIN_DIR; }
std::string AddinPath(const std::string& name) { return std::string(KELVO_ADDIN_DIR) + "/" + name + ".so"; }
std::string TestAddinPath(const std::string& name) { return std::string(KELVO_TEST_ADDIN_DIR) + "/" + name + ".so"; }
std::string DataPath(const std::string& relative) { return std::string(KELVO_TEST_DATA) + "/" + relative; }

// The folder lies under the per-process root "kelvo-tests-<pid>" that main removes after the run;
// anything already there under this name is deleted first, so a second call with the same name
// hands back an empty folder again.
std::string TempDir(const std::string& name) {
    namespace fs = std::filesystem;
    fs::path root = fs::temp_directory_path() / ("kelvo-tests-" + std::to_string(::getpid()));
    fs::path dir = root / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

// The member initializer sets SIGXFSZ to ignored before the limit changes and keeps the old
// handler for the destructor; bytes 0 still ignores the signal but leaves the soft limit as it
// was.
FileSizeLimit::FileSizeLimit(unsigned long long bytes) : m_handler(signal(SIGXFSZ, SIG_IGN)) {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    m_old = limit.rlim_cur;
    if (bytes) limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

// Only the soft limit is put back, the hard limit being written as read now; the old signal
// handler returns after the limit.
FileSizeLimit::~FileSizeLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = m_old;
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, m_handler);
}

PngPicture ReadPng(const std::string& path) {
    PngPicture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
    // Set after begin_read so that finish_read converts any PNG to four bytes a pixel, one
    // unsigned each; the row stride 0 below means tightly packed rows.
    image.format = PNG_FORMAT_BGRA;  // 0xAARRGGBB in a little-endian word
    std::vector<unsigned> pixels(static_cast<size_t>(image.width) * image.height);
    // On failure the picture stays as constructed: ok false, size 0, no pixels.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return picture;
    picture.ok = true;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.pixels = std::move(pixels);
    return picture;
}

std::vector<std::u16string> ComboItems(HWND combo) {
    std::vector<std::u16string> items;
    const int n = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        WCHAR text[256] = {};
        SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        items.push_back(text);
    }
    return items;
}

// Each line is split, made an action with the source "test", checked, then queued; a failed ASSERT
// returns from Queue at once, so earlier lines stay queued and later ones are not.
void Queue(const std::vector<std::string>& lines) {
    for (const auto& line : lines) {
        std::vector<std::string> words;
        std::vector<bool> quoted;
        std::string error;
        ASSERT_TRUE(camhost::SplitWords(line, words, error, &quoted)) << error;
        ASSERT_FALSE(words.empty());
        const camhost::UserAction action = camhost::ActionOfWords(words, quoted, "test");
        ASSERT_EQ(camhost::Session::CheckAction(action), "") << line;
        camhost::Session::Current().Queue(action);
    }
}

bool TranscriptHas(const std::string& text) {
    for (const auto& line : camhost::TranscriptLines())
        if (line.find(text) != std::string::npos) return true;
    return false;
}

std::vector<std::string> MessagesAfter(const std::string& action) {
    std::vector<std::string> seen;
    bool inside = false;
    for (const auto& line : camhost::TranscriptLines()) {
        // Every "user: " line resets inside, true only when it equals the action: for "user: click
        // 1", "msgbox: A", "user: click 2", "msgbox: B" and action "click 1" the result is just
        // "msgbox: A".
        if (line.rfind("user: ", 0) == 0) inside = line == "user: " + action;
        if (inside && line.rfind("msgbox: ", 0) == 0) seen.push_back(line);
    }
    return seen;
}

std::string TranscriptText() {
    std::string all;
    for (const auto& line : camhost::TranscriptLines()) all += line + "\n";
    return all;
}

// m_module is null when the load fails, and the destructor frees only a loaded module.
Library::Library(const std::string& path) : m_module(LoadLibraryW(KelvoUtf8ToUtf16(path).c_str())) {}
Library::~Library() {
    if (m_module) FreeLibrary(m_module);
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string RunDemoCopy(const std::string& name, std::string* root) {
    namespace fs = std::filesystem;
    const std::string folder = TempDir(name);
    if (root) *root = folder;
    fs::copy(std::string(KELVO_SOURCE_DIR) + "/examples", folder + "/examples", fs::copy_options::recursive);
    fs::create_directories(folder + "/documents/Kelvo");
    const std::string out = folder + "/transcript.txt";
    // Output and errors both go to transcript.txt; a normal exit with a nonzero status still
    // returns the text, only an abnormal end gives an empty string.
    const std::string cmd = BinDir() + "/kelvo-host --script " + folder + "/examples/demo.kelvo --documents " + folder +
                            "/documents > " + out + " 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? ReadText(out) : std::string();
}

HostRun RunHostScript(const std::string& dir, const std::string& script, const std::string& environment) {
    WriteText(dir + "/s.kelvo", script);
    // The environment text comes before the command in the shell line, so assignments such as
    // "NAME=1" apply to the host alone.
    const std::string cmd = environment + " " + BinDir() + "/kelvo-host --script " + dir + "/s.kelvo --documents " +
                            dir + "/docs > " + dir + "/out.txt 2> " + dir + "/err.txt";
    const int status = std::system(cmd.c_str());
    HostRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Both files are read whatever the status, empty when the shell never created them.
    run.out = ReadText(dir + "/out.txt");
    run.err = ReadText(dir + "/err.txt");
    return run;
}

}  // namespace kelvotest
