// Shared helpers of the test suites: paths, the simulated user, the transcript.
#pragma once

#include <afxwin.h>

#include <string>
#include <vector>

#include "session/session.h"
#include "session/transcript.h"

namespace kelvotest {

// The folder of the host program's layout (build/bin) and the source's test data.
std::string BinDir();
std::string AddinPath(const std::string& name);      // build/bin/addins/<name>.so
std::string TestAddinPath(const std::string& name);  // build/tests/addins/<name>.so
std::string DataPath(const std::string& relative);   // tests/data/<relative>
// A fresh empty folder for one test, removed with the test binary's temporary root.
std::string TempDir(const std::string& name);
// A file's bytes as they are (empty when it cannot be read), and a file written with exactly these bytes.
std::string ReadText(const std::string& path);
void WriteText(const std::string& path, const std::string& text);

// A PNG file read back with libpng: its size and pixels as 0xAARRGGBB, top row first; ok false
// (and nothing else set) when the file is missing or not a PNG.
struct PngPicture {
    bool ok = false;
    int width = 0;
    int height = 0;
    std::vector<unsigned> pixels;
    unsigned At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
PngPicture ReadPng(const std::string& path);

// While it lives, no file of this process grows past `bytes` (0: no change): a write beyond fails
// with EFBIG instead of raising SIGXFSZ, as a folder that takes no more of a file.
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    unsigned long long m_old = 0;
    void (*m_handler)(int) = nullptr;
};

// The item texts of a combo box, in order.
std::vector<std::u16string> ComboItems(HWND combo);

// Queues user actions written as script lines ("click 1", "type 1001 \"abc\"").
void Queue(const std::vector<std::string>& lines);
// Whether some transcript line contains the text.
bool TranscriptHas(const std::string& text);
std::string TranscriptText();
// The message boxes the person saw in answer to an action (its script line, as the transcript's
// "user:" line has it), up to their next action; every time that action was taken.
std::vector<std::string> MessagesAfter(const std::string& action);

// Runs the bundled demo session with kelvo-host on a copy of the examples in a fresh folder of that
// name (the common documents folder beside them); answers the transcript, empty when the host did
// not exit normally. *root receives the folder.
std::string RunDemoCopy(const std::string& name, std::string* root = nullptr);

// kelvo-host run on a script written as s.kelvo into a folder (its documents folder docs/ there),
// with environment settings given before the command.
struct HostRun {
    int status = -1;  // exit status; -1 when the host did not end normally
    std::string out;  // the transcript
    std::string err;
};
HostRun RunHostScript(const std::string& dir, const std::string& script, const std::string& environment = "");

// Loads a library through the platform loader and unloads it at the end of the scope.
class Library {
public:
    explicit Library(const std::string& path);
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    HMODULE get() const { return m_module; }
    explicit operator bool() const { return m_module != nullptr; }
    template <class F>
    F Proc(const char* name) const {
        return reinterpret_cast<F>(GetProcAddress(m_module, name));
    }

private:
    HMODULE m_module;
};

}  // namespace kelvotest
