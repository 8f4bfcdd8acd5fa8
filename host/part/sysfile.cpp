// SysFile: folder and name joined as Windows joins them, names that would leave the folder refused.
#include "cam_sysfile.h"

#include <cerrno>

#include <win/pathconv.h>

#include "session/transcript.h"

namespace {

// Refuses an empty name, control characters below 32, and separator, drive, wildcard and quote
// characters, so the joined path cannot name a file outside the folder.
bool FitsFileName(const CString& name) {
    if (name.IsEmpty()) return false;
    for (int i = 0; i < name.GetLength(); ++i) {
        const WCHAR c = name[i];
        if (c < 32) return false;
        switch (c) {
        case u'\\': case u'/': case u':': case u'*': case u'?': case u'"': case u'<': case u'>': case u'|':
            return false;
        default:
            break;
        }
    }
    return true;
}

// The Windows error of a failed write, from the C library's errno.
DWORD WriteError(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case EFBIG:
        return ERROR_FILE_TOO_LARGE;
    default:
        return ERROR_WRITE_FAULT;
    }
}

}  // namespace

SysFile::SysFile() = default;

SysFile::~SysFile() {
    if (m_file) std::fclose(m_file);
}

bool SysFile::Open(LPCTSTR folder, LPCTSTR name, LPCTSTR mode, int) {
    // A SysFile holds one file at a time; opening again while a file is held fails.
    if (m_file || !mode) return false;
    const CString fileName(name ? name : u"");
    if (!FitsFileName(fileName)) {
        camhost::Transcript("file", "host cannot open " + camhost::Quote(fileName.Str()) + ": not a file name");
        return false;
    }
    CString path(folder ? folder : u"");
    // Adds a backslash only between a non-empty folder and the name, e.g. "C:\out" and "a.stl"
    // become "C:\out\a.stl"; with no folder the name stays relative.
    if (!path.IsEmpty() && path.Right(1) != u"\\" && path.Right(1) != u"/") path += u"\\";
    path += fileName;
    if (path.GetLength() >= MAX_PATH) return false;
    m_file = std::fopen(KelvoNativePath(path).c_str(), KelvoNativePath(mode).c_str());
    if (!m_file) return false;
    m_path = path;
    m_failed = false;
    const CString how(mode);
    // Any mode containing w, a or + counts as writing; only such files get a transcript line on
    // Close.
    m_writing = how.Find(u'w') >= 0 || how.Find(u'a') >= 0 || how.Find(u'+') >= 0;
    return true;
}

bool SysFile::Write(const void* data, size_t size) {
    if (!m_file) return false;
    // Cleared so a stale errno from an earlier call is not mapped to a write error.
    errno = 0;
    // m_failed stays set: later writes still run, but each returns false once any write has
    // failed.
    if (size && std::fwrite(data, 1, size, m_file) != size) {
        m_failed = true;
        SetLastError(WriteError(errno));
    }
    return !m_failed;
}

bool SysFile::Close() {
    if (!m_file) return false;
    errno = 0;
    const bool closed = std::fclose(m_file) == 0;
    if (!closed) SetLastError(WriteError(errno));
    // Close reports failure if fclose failed or any earlier write failed.
    const bool ok = closed && !m_failed;
    // Cleared even when fclose fails, so the destructor does not close the same stream again.
    m_file = nullptr;
    if (m_writing)
        camhost::Transcript("file", "host wrote " + camhost::Quote(m_path.Str()) + (ok ? "" : ": write failed"));
    return ok;
}
