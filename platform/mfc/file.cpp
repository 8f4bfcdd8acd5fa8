// CFile over POSIX file descriptors, failing with MFC's causes and Windows' error codes.
#include <afxwin.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>

#include "win/pathconv.h"

namespace {

// Windows error codes that CFileException::m_lOsError and GetLastError report.
enum : LONG {
    // Numeric values of Windows error codes, stored in CFileException::m_lOsError and passed to
    // SetLastError.
    kErrorFileNotFound = 2,
    kErrorPathNotFound = 3,
    kErrorTooManyOpenFiles = 4,
    kErrorAccessDenied = 5,
    kErrorInvalidHandle = 6,
    kErrorGenFailure = 31,
    kErrorSharingViolation = 32,
    kErrorInvalidParameter = 87,
    kErrorDiskFull = 112,
    kErrorNegativeSeek = 131,
    kErrorFilenameTooLong = 206,
    kErrorIoDevice = 1117,
};

// A cause and a Windows error code travel together from the errno mappings to the failure paths.
struct Failure {
    int cause;
    LONG osError;
};

// Several errno values fold onto one cause: EEXIST and EISDIR count as access denied, and EINVAL
// or ESPIPE, which lseek gives for a negative target or a pipe, count as a bad seek. Anything
// unlisted becomes genericException.
Failure FromErrno(int err) {
    switch (err) {
    case ENOENT: return {CFileException::fileNotFound, kErrorFileNotFound};
    case ENOTDIR:
    case ELOOP: return {CFileException::badPath, kErrorPathNotFound};
    case ENAMETOOLONG: return {CFileException::badPath, kErrorFilenameTooLong};
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EEXIST: return {CFileException::accessDenied, kErrorAccessDenied};
    case EMFILE:
    case ENFILE: return {CFileException::tooManyOpenFiles, kErrorTooManyOpenFiles};
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return {CFileException::diskFull, kErrorDiskFull};
    case EBADF: return {CFileException::invalidFile, kErrorInvalidHandle};
    case EINVAL:
    case ESPIPE: return {CFileException::badSeek, kErrorNegativeSeek};
    case EIO: return {CFileException::hardIO, kErrorIoDevice};
    default: return {CFileException::genericException, kErrorGenFailure};
    }
}

// A missing file in a missing folder is a bad path on Windows, not a missing file.
Failure OpenFailure(int err, const std::string& native) {
    // Only ENOENT needs the extra look; a name with no folder part counts as in the current
    // folder. Example: "a/b.txt" gives badPath when folder "a" is missing and fileNotFound when it
    // exists; an error checking the parent counts as missing.
    if (err != ENOENT) return FromErrno(err);
    std::filesystem::path parent = std::filesystem::path(native).parent_path();
    std::error_code ec;
    if (parent.empty() || std::filesystem::is_directory(parent, ec)) return {CFileException::fileNotFound, kErrorFileNotFound};
    return {CFileException::badPath, kErrorPathNotFound};
}

// The open CFiles of this process, to refuse an open that the sharing modes forbid.
struct OpenEntry {
    // dev and ino identify the file itself, so two paths to one file still meet; read and write
    // are this open's access, shareRead and shareWrite what it lets other opens do.
    dev_t dev;
    ino_t ino;
    bool read, write;
    bool shareRead, shareWrite;
};

struct ShareTable {
    std::mutex mutex;
    std::map<int, OpenEntry> byFd;
};

ShareTable& Shares() {
    static ShareTable* table = new ShareTable;  // never destroyed: files may close during exit
    return *table;
}

// The low two bits are the access mode and bits 0x70 the share mode. modeReadWrite sets both read
// and write; shareDenyWrite lets others read, shareDenyRead lets others write, shareDenyNone both,
// and any other share value, including none, allows neither.
OpenEntry EntryFor(const struct stat& st, UINT flags) {
    UINT access = flags & 3;
    UINT share = flags & 0x70;
    OpenEntry e{st.st_dev, st.st_ino, access != CFile::modeWrite, access != CFile::modeRead, false, false};
    e.shareRead = share == CFile::shareDenyWrite || share == CFile::shareDenyNone;
    e.shareWrite = share == CFile::shareDenyRead || share == CFile::shareDenyNone;
    return e;
}

bool Register(int fd, const OpenEntry& e) {
    ShareTable& t = Shares();
    std::lock_guard<std::mutex> lock(t.mutex);
    for (const auto& [otherFd, o] : t.byFd) {
        if (o.dev != e.dev || o.ino != e.ino) continue;
        // A clash is checked both ways: the new open must fit what each earlier open shares, and
        // each earlier open must fit what the new one shares. Example: a reader opened with
        // shareDenyWrite is present; a later modeReadWrite open with shareDenyNone wants to write,
        // the reader shares no writing, so it is refused.
        if ((e.read && !o.shareRead) || (e.write && !o.shareWrite)) return false;
        if ((o.read && !e.shareRead) || (o.write && !e.shareWrite)) return false;
    }
    // Entries are keyed by descriptor, so a reused descriptor number replaces its old entry; Close
    // removes the entry first.
    t.byFd[fd] = e;
    return true;
}

void Unregister(int fd) {
    ShareTable& t = Shares();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.byFd.erase(fd);
}

// The descriptor number is the handle value itself, so descriptor -1 and hFileNull are the same
// value.
int FdOf(HANDLE h) { return static_cast<int>(reinterpret_cast<intptr_t>(h)); }
HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd)); }

// When the path cannot be made absolute the native path is kept as given; otherwise dot and
// dot-dot parts are folded away lexically, without following links.
CString FullPath(const std::string& native) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(native, ec);
    if (ec) return CString(native.c_str());
    return CString(p.lexically_normal().string().c_str());
}

}  // namespace

const HANDLE CFile::hFileNull = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

CFile::CFile() : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {}

// Wrapping an existing handle takes no ownership: m_bCloseOnDelete stays FALSE, so the destructor
// leaves it open, and no share entry is made.
CFile::CFile(HANDLE file) : m_hFile(file), m_bCloseOnDelete(FALSE), m_nOpenFlags(modeReadWrite) {}

CFile::CFile(LPCTSTR fileName, UINT openFlags) : CFile() {
    CFileException error;
    if (!Open(fileName, openFlags, &error))
        AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

CFile::~CFile() {
    // Abort rather than Close, so a close error cannot leave the destructor as an exception.
    if (m_hFile != hFileNull && m_bCloseOnDelete) Abort();
}

BOOL CFile::Open(LPCTSTR fileName, UINT openFlags, CFileException* error) {
    // Reopening closes any earlier file first and drops its errors.
    if (m_hFile != hFileNull) Abort();
    m_strFileName.Empty();

    // Every refusal goes through here so GetLastError and the optional CFileException agree; the
    // name recorded is the one the caller passed, not the full path.
    auto fail = [&](Failure f) -> BOOL {
        SetLastError(static_cast<DWORD>(f.osError));
        if (error) {
            error->m_cause = f.cause;
            error->m_lOsError = f.osError;
            error->m_strFileName = fileName;
        }
        return FALSE;
    };

    size_t length = KelvoWcslen(fileName);
    // An empty name fails as a bad path before any system call.
    if (length == 0) return fail({CFileException::badPath, kErrorPathNotFound});
    // A Windows path buffer holds 259 units and the terminator.
    if (length >= MAX_PATH) return fail({CFileException::badPath, kErrorFilenameTooLong});
    UINT access = openFlags & 3;
    // Access bits equal to 3 match none of the three modes and are refused as an invalid
    // parameter.
    if (access == 3) return fail({CFileException::genericException, kErrorInvalidParameter});

    std::string native = KelvoNativePath(fileName);
    // O_CLOEXEC keeps the descriptor out of child processes; a created file gets mode 0666 reduced
    // by the umask.
    int oflags = O_CLOEXEC;
    oflags |= access == modeRead ? O_RDONLY : (access == modeWrite ? O_WRONLY : O_RDWR);
    if (openFlags & modeCreate) oflags |= O_CREAT;
    // Write-through becomes O_DSYNC, so each write waits until its data reaches the device.
    if (openFlags & osWriteThrough) oflags |= O_DSYNC;

    int fd;
    do {
        // The open is retried while a signal interrupts it.
        fd = ::open(native.c_str(), oflags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return fail(OpenFailure(errno, native));

    struct stat st;
    if (::fstat(fd, &st) != 0) {
        // errno is saved before close can overwrite it.
        int err = errno;
        ::close(fd);
        return fail(FromErrno(err));
    }
    // Windows opens no folder as a file.
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        return fail({CFileException::accessDenied, kErrorAccessDenied});
    }
    // The sharing check needs device and inode from fstat, so it can only run on an open
    // descriptor; a refused open closes it again.
    if (!Register(fd, EntryFor(st, openFlags))) {
        ::close(fd);
        return fail({CFileException::sharingViolation, kErrorSharingViolation});
    }
    // Truncating only after the sharing check leaves a file in use untouched, as Windows does.
    if ((openFlags & modeCreate) && !(openFlags & modeNoTruncate) && st.st_size != 0 && ::ftruncate(fd, 0) != 0) {
        int err = errno;
        // The entry is already registered, so it is dropped before closing; a stale entry would
        // keep refusing later opens of this file.
        Unregister(fd);
        ::close(fd);
        return fail(FromErrno(err));
    }

    m_hFile = HandleOf(fd);
    m_bCloseOnDelete = TRUE;
    m_nOpenFlags = openFlags;
    // m_strFileName holds the absolute, normalised native path, while failures report the name as
    // passed.
    m_strFileName = FullPath(native);
    return TRUE;
}

UINT CFile::Read(void* buffer, UINT count) {
    // The handle is checked first, then the access mode, then the count, so a zero-byte read on a
    // write-only file throws while a null buffer with count 0 returns 0.
    if (m_hFile == hFileNull) AfxThrowFileException(CFileException::invalidFile, kErrorInvalidHandle, m_strFileName);
    if ((m_nOpenFlags & 3) == modeWrite) AfxThrowFileException(CFileException::accessDenied, kErrorAccessDenied, m_strFileName);
    if (count == 0) return 0;
    if (!buffer) AfxThrowInvalidArgException();
    auto* out = static_cast<unsigned char*>(buffer);
    UINT done = 0;
    // Short reads are gathered until count bytes arrive or end of file; a result below count means
    // end of file, not an error.
    while (done < count) {
        ssize_t n = ::read(FdOf(m_hFile), out + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            Failure f = FromErrno(errno);
            AfxThrowFileException(f.cause, f.osError, m_strFileName);
        }
        if (n == 0) break;
        done += static_cast<UINT>(n);
    }
    return done;
}

void CFile::Write(const void* buffer, UINT count) {
    if (m_hFile == hFileNull) AfxThrowFileException(CFileException::invalidFile, kErrorInvalidHandle, m_strFileName);
    if ((m_nOpenFlags & 3) == modeRead) AfxThrowFileException(CFileException::accessDenied, kErrorAccessDenied, m_strFileName);
    if (count == 0) return;
    if (!buffer) AfxThrowInvalidArgException();
    const auto* in = static_cast<const unsigned char*>(buffer);
    UINT done = 0;
    // Partial writes continue from where they stopped; a write that moves nothing is taken as a
    // full disk, so the loop cannot spin.
    while (done < count) {
        ssize_t n = ::write(FdOf(m_hFile), in + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            Failure f = FromErrno(errno);
            AfxThrowFileException(f.cause, f.osError, m_strFileName);
        }
        if (n == 0) AfxThrowFileException(CFileException::diskFull, kErrorDiskFull, m_strFileName);
        done += static_cast<UINT>(n);
    }
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
    if (m_hFile == hFileNull) AfxThrowFileException(CFileException::invalidFile, kErrorInvalidHandle, m_strFileName);
    // Any from other than begin, current or end is refused before lseek; a target before the start
    // fails in lseek with EINVAL, which maps to badSeek. The result is the new offset from the
    // start.
    int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : from == end ? SEEK_END : -1;
    if (whence < 0) AfxThrowFileException(CFileException::badSeek, kErrorInvalidParameter, m_strFileName);
    off_t pos = ::lseek(FdOf(m_hFile), static_cast<off_t>(offset), whence);
    if (pos < 0) {
        Failure f = FromErrno(errno);
        AfxThrowFileException(f.cause, f.osError, m_strFileName);
    }
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::GetPosition() const {
    if (m_hFile == hFileNull) AfxThrowFileException(CFileException::invalidFile, kErrorInvalidHandle, m_strFileName);
    off_t pos = ::lseek(FdOf(m_hFile), 0, SEEK_CUR);
    if (pos < 0) {
        Failure f = FromErrno(errno);
        AfxThrowFileException(f.cause, f.osError, m_strFileName);
    }
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::GetLength() const {
    if (m_hFile == hFileNull) AfxThrowFileException(CFileException::invalidFile, kErrorInvalidHandle, m_strFileName);
    struct stat st;
    if (::fstat(FdOf(m_hFile), &st) != 0) {
        Failure f = FromErrno(errno);
        AfxThrowFileException(f.cause, f.osError, m_strFileName);
    }
    return static_cast<ULONGLONG>(st.st_size);
}

// As in MFC the file pointer ends at the new length.
void CFile::SetLength(ULONGLONG length) {
    if (m_hFile == hFileNull) AfxThrowFileException(CFileException::invalidFile, kErrorInvalidHandle, m_strFileName);
    if ((m_nOpenFlags & 3) == modeRead) AfxThrowFileException(CFileException::accessDenied, kErrorAccessDenied, m_strFileName);
    // Lengths above INT64_MAX cannot be passed to ftruncate as a signed offset and are refused.
    if (length > static_cast<ULONGLONG>(INT64_MAX)) AfxThrowFileException(CFileException::badSeek, kErrorInvalidParameter, m_strFileName);
    if (::ftruncate(FdOf(m_hFile), static_cast<off_t>(length)) != 0) {
        Failure f = FromErrno(errno);
        AfxThrowFileException(f.cause, f.osError, m_strFileName);
    }
    Seek(static_cast<LONGLONG>(length), begin);
}

void CFile::Flush() {
    if (m_hFile == hFileNull) return;
    // A closed file flushes as a no-op; EINVAL and EROFS, which come from descriptors that cannot
    // be synced, are not errors here.
    if (::fsync(FdOf(m_hFile)) != 0 && errno != EINVAL && errno != EROFS) {
        Failure f = FromErrno(errno);
        AfxThrowFileException(f.cause, f.osError, m_strFileName);
    }
}

void CFile::Close() {
    if (m_hFile == hFileNull) return;
    // The share entry and the object's state are cleared before close, so the object counts as
    // closed even when close then throws; the name is kept aside because m_strFileName is empty by
    // then.
    int fd = FdOf(m_hFile);
    Unregister(fd);
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    CString name = m_strFileName;
    m_strFileName.Empty();
    // Linux frees the descriptor even when close reports an error, so it is never retried.
    if (::close(fd) != 0 && errno != EINTR) {
        Failure f = FromErrno(errno);
        AfxThrowFileException(f.cause, f.osError, name);
    }
}

// Close with any thrown exception taken and deleted, leaving the object closed either way.
void CFile::Abort() {
    try {
        Close();
    } catch (CException* e) {
        e->Delete();
    }
}

CString CFile::GetFileName() const {
    const std::u16string& s = m_strFileName.Str();
    // Both separators count. Example: "C:\dir/a.txt" gives "a.txt"; a name without a separator
    // comes back whole.
    size_t slash = s.find_last_of(u"\\/");
    return CString(std::u16string_view(s).substr(slash == std::u16string::npos ? 0 : slash + 1));
}

CString CFile::GetFileTitle() const {
    CString name = GetFileName();
    int dot = name.ReverseFind(u'.');
    // dot > 0 keeps a leading-dot name whole: ".profile" stays ".profile", while "a.b.txt" gives
    // "a.b".
    return dot > 0 ? name.Left(dot) : name;
}
