// The host application's module-facing calls: current part path, opening files, file checks.
#include "cam_app.h"

#include <filesystem>

#include "cam_part.h"
#include "session/transcript.h"
#include "win/pathconv.h"

// The path is the global geo_filename, read afresh on each call.
CString CMastercamInterface::GetPartFilePath() const { return CString(geo_filename); }

CMastercamInterface* GetMastercamApp() {
    // A function-local static: the single instance is built on the first call and returned on
    // every call.
    static CMastercamInterface app;
    return &app;
}

int OurShellExecute(bool wait, LPCTSTR file, LPCTSTR parameters, LPCTSTR directory) {
    (void)directory;
    std::u16string path = file ? file : u"";
    std::error_code ec;
    bool exists = !path.empty() && std::filesystem::is_regular_file(KelvoNativePath(path.c_str()), ec);
    std::string line = "host opens " + camhost::Quote(path);
    if (parameters && *parameters) line += " with " + camhost::Quote(std::u16string(parameters));
    if (wait) line += " and waits for it";
    camhost::Transcript("file", line + (exists ? "" : ": no such file"));
    // Nothing is started; the call only records a transcript line, and returns 42 when the file
    // exists as a regular file and 2 when it does not.
    return exists ? 42 : 2;
}

bool file_exists(LPCTSTR path, bool folderToo) {
    if (!path || !*path) return false;
    std::error_code ec;
    std::filesystem::path p = KelvoNativePath(path);
    // Filesystem errors are caught in ec and count as not existing; a folder counts only when
    // folderToo is set.
    return std::filesystem::is_regular_file(p, ec) || (folderToo && std::filesystem::is_directory(p, ec));
}
