// Shell folders, path helpers, file URLs, attributes, directory search and the user name.
#include <afxwin.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "win/pathconv.h"

namespace fs = std::filesystem;

namespace {

struct ShellState {
    std::string documents;
    std::u16string userName;
    DWORD lastError = 0;
};

ShellState& Shell() {
    static auto* s = new ShellState;
    return *s;
}

// Both slash kinds count as separators, so every helper here treats "C:/a/b" the same as "C:\a\b".
bool IsSep(WCHAR c) { return c == u'\\' || c == u'/'; }

size_t Len(LPCWSTR s) { return KelvoWcslen(s); }

// Start of the file name: after the last separator (or a drive's colon).
size_t NameStart(LPCWSTR path) {
    // Scans the whole string and keeps the position just after the last separator or colon. For
    // "C:\dir\a.txt" that is 7, for "C:a.txt" it is 2, and with neither it is 0.
    size_t n = Len(path), start = 0;
    for (size_t i = 0; i < n; ++i)
        if (IsSep(path[i]) || path[i] == u':') start = i + 1;
    return start;
}

// The dot of the file name's extension, or the end.
size_t ExtensionStart(LPCWSTR path) {
    // Walks back from the end but stops at the name start, so a dot in a folder name is never
    // taken. For "a.b.txt" the result is 3, the last dot. For "dir.x\name" it is the length, 10. A
    // leading dot counts too, so ".profile" yields its name start.
    size_t n = Len(path), start = NameStart(path);
    for (size_t i = n; i > start; --i) {
        if (path[i - 1] == u'.') return i - 1;
        if (path[i - 1] == u' ') break;  // Windows: a name with a space after the last dot has no extension
    }
    return n;
}

// Hidden and system attributes live in a small index beside the files: ".kelvo-attributes" in
// the folder, one "<attributes> <name>" line per file.
fs::path AttributeIndex(const fs::path& file) { return file.parent_path() / ".kelvo-attributes"; }

// Each line is split at its first space, so names may themselves contain spaces. Lines without a
// space, and numbers that stoul rejects, are skipped. A later line for the same name overwrites an
// earlier one. A missing index file gives an empty map, because the stream fails and getline reads
// nothing.
std::map<std::string, DWORD> ReadIndex(const fs::path& index) {
    std::map<std::string, DWORD> entries;
    std::ifstream in(index);
    std::string line;
    while (std::getline(in, line)) {
        size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        try {
            entries[line.substr(space + 1)] = static_cast<DWORD>(std::stoul(line.substr(0, space)));
        } catch (...) {
        }
    }
    return entries;
}

// An empty map deletes the index file instead of writing an empty one, and failures are swallowed
// through ec. Otherwise the file is rewritten whole, in the map's name order.
void WriteIndex(const fs::path& index, const std::map<std::string, DWORD>& entries) {
    std::error_code ec;
    if (entries.empty()) {
        fs::remove(index, ec);
        return;
    }
    std::ofstream out(index, std::ios::trunc);
    for (const auto& [name, attrs] : entries) out << attrs << ' ' << name << '\n';
}

// Only these bits go into the index. Read-only is kept as the file's own write permission, and the
// directory bit comes from the file system.
constexpr DWORD kStoredAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

// Runs after a deletion so that a later file of the same name does not inherit the old hidden or
// system bits. The index is rewritten only when an entry was actually erased.
void ForgetAttributes(const fs::path& file) {
    fs::path index = AttributeIndex(file);
    auto entries = ReadIndex(index);
    if (entries.erase(file.filename().string())) WriteIndex(index, entries);
}

bool WildMatch(const std::u16string& pattern, const std::u16string& name) {
    // '*' any run, '?' one unit; case-insensitive for ASCII as the Windows file system is.
    auto lower = [](char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; };
    // Single-star backtracking. On a mismatch the pattern goes back to just after the last '*',
    // and that star swallows one more unit of the name. Tracing "*.txt" against "a.txt": the star
    // is recorded, '.' fails against 'a', and n moves to 1. Then ".txt" matches to the end, and p
    // equals the pattern size. Trailing stars are consumed after the loop, so "a*" matches "a".
    size_t p = 0, n = 0, star = std::u16string::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || lower(pattern[p]) == lower(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            mark = n;
        } else if (star != std::u16string::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    return p == pattern.size();
}

// The HANDLE returned by FindFirstFileW is a pointer to this object. All matches are gathered up
// front, and next indexes the entry FindNextFileW fills; FindClose deletes the object.
struct FindState {
    std::vector<fs::directory_entry> entries;
    size_t next = 0;
};

// The whole struct is zeroed first, so fields not set here, such as the times, read as zero. The
// name is cut to MAX_PATH-1 units to leave room for the terminator. Attributes go through
// GetFileAttributesW, so index bits and read-only show up. Only regular files get a size, split
// into 32-bit halves: 5 GiB (0x140000000) gives high 1 and low 0x40000000.
void FillFindData(const fs::directory_entry& e, LPWIN32_FIND_DATAW data) {
    *data = WIN32_FIND_DATAW{};
    std::error_code ec;
    std::u16string name = KelvoUtf8ToUtf16(e.path().filename().string());
    size_t n = std::min(name.size(), static_cast<size_t>(MAX_PATH - 1));
    std::copy(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(n), data->cFileName);
    data->cFileName[n] = 0;
    std::u16string wide = KelvoUtf8ToUtf16(e.path().string());
    data->dwFileAttributes = GetFileAttributesW(wide.c_str());
    if (e.is_regular_file(ec)) {
        uint64_t size = e.file_size(ec);
        data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
        data->nFileSizeLow = static_cast<DWORD>(size);
    }
}

}  // namespace

// A null folder stores an empty string, so the next KelvoCommonDocumentsFolder call falls back to
// its default again.
void KelvoSetCommonDocumentsFolder(const char* folder) { Shell().documents = folder ? folder : ""; }

std::string KelvoCommonDocumentsFolder() {
    // When unset, the folder defaults to "kelvo-common-documents" under the current directory, and
    // the result is cached. If current_path fails it returns an empty path, leaving the relative
    // name alone. Nothing is created here; SHGetFolderPathW creates the directory.
    if (Shell().documents.empty()) {
        std::error_code ec;
        Shell().documents = (fs::current_path(ec) / "kelvo-common-documents").string();
    }
    return Shell().documents;
}

// A null name clears the override, so GetUserNameW goes back to the login name.
void KelvoSetUserName(LPCWSTR name) { Shell().userName = name ? name : u""; }

extern "C" {

// The caller's buffer must hold MAX_PATH units. It is emptied first, so every failure leaves an
// empty string behind.
HRESULT SHGetFolderPathW(HWND, int csidl, HANDLE, DWORD, LPWSTR path) {
    if (!path) return E_INVALIDARG;
    path[0] = 0;
    // Masking to the low byte drops flag bits such as CSIDL_FLAG_CREATE; only the common documents
    // folder is served.
    if ((csidl & 0xFF) != CSIDL_COMMON_DOCUMENTS) return E_INVALIDARG;
    std::string folder = KelvoCommonDocumentsFolder();
    std::error_code ec;
    // The folder is created on every call, whether or not CSIDL_FLAG_CREATE was given, and
    // creation errors are ignored.
    fs::create_directories(folder, ec);
    std::u16string wide = KelvoUtf8ToUtf16(folder);
    if (wide.size() >= MAX_PATH) return E_FAIL;
    std::copy(wide.begin(), wide.end(), path);
    path[wide.size()] = 0;
    return S_OK;
}

BOOL PathAppendW(LPWSTR path, LPCWSTR more) {
    if (!path || !more) return FALSE;
    size_t n = Len(path);
    while (IsSep(*more)) ++more;
    size_t m = Len(more);
    bool sep = n > 0 && !IsSep(path[n - 1]);
    // The length plus any separator must stay below MAX_PATH to leave room for the terminator; on
    // FALSE the path is untouched. Leading separators of more are skipped first, so "a" plus "\b"
    // gives "a\b".
    if (n + (sep ? 1 : 0) + m >= MAX_PATH) return FALSE;
    if (sep) path[n++] = u'\\';
    std::copy(more, more + m, path + n);
    path[n + m] = 0;
    return TRUE;
}

// Returns a pointer to the terminator, whether the separator was already there or was just added.
// Returns nullptr when one more unit would not fit.
LPWSTR PathAddBackslashW(LPWSTR path) {
    if (!path) return nullptr;
    size_t n = Len(path);
    if (n > 0 && IsSep(path[n - 1])) return path + n;
    if (n + 1 >= MAX_PATH) return nullptr;
    path[n] = u'\\';
    path[n + 1] = 0;
    return path + n + 1;
}

void PathStripPathW(LPWSTR path) {
    if (!path) return;
    size_t start = NameStart(path), n = Len(path);
    // Copies n+1 units so the terminator moves too. std::copy allows this overlap because the
    // destination begins before the source.
    std::copy(path + start, path + n + 1, path);
}

void PathRemoveExtensionW(LPWSTR path) {
    if (!path) return;
    path[ExtensionStart(path)] = 0;
}

// A null or empty ext means ".exe". A name that already has an extension is refused rather than
// given a second one. The copy includes ext's terminator.
BOOL PathAddExtensionW(LPWSTR path, LPCWSTR ext) {
    if (!path) return FALSE;
    if (!ext || !*ext) ext = u".exe";
    size_t n = Len(path);
    // ExtensionStart returns the length only when there is no extension.
    if (ExtensionStart(path) != n) return FALSE;
    size_t e = Len(ext);
    if (n + e >= MAX_PATH) return FALSE;
    std::copy(ext, ext + e + 1, path + n);
    return TRUE;
}

// Cuts at the last separator. "C:\dir\a.txt" becomes "C:\dir". "\a" keeps its root and becomes
// "\". A bare "a.txt" becomes "" and returns TRUE.
BOOL PathRemoveFileSpecW(LPWSTR path) {
    if (!path || !*path) return FALSE;
    size_t start = NameStart(path);
    if (start == 0) {
        path[0] = 0;
        return TRUE;
    }
    size_t cut = start - 1;
    if (cut == 0 && IsSep(path[0])) cut = 1;  // keep the root
    // FALSE only when nothing was removed: for "\" alone the cut lands on the terminator.
    bool removed = path[cut] != 0;
    path[cut] = 0;
    return removed ? TRUE : FALSE;
}

// Paths of MAX_PATH units or more are refused before any file system access. File system errors
// read as FALSE through ec.
BOOL PathFileExistsW(LPCWSTR path) {
    if (!path || !*path || Len(path) >= MAX_PATH) return FALSE;
    std::error_code ec;
    return fs::exists(KelvoNativePath(path), ec) ? TRUE : FALSE;
}

BOOL PathIsDirectoryW(LPCWSTR path) {
    if (!path || !*path || Len(path) >= MAX_PATH) return FALSE;
    std::error_code ec;
    return fs::is_directory(KelvoNativePath(path), ec) ? TRUE : FALSE;
}

// Returns a pointer into the caller's own string, with const cast away to match the Windows
// signature. For a name without an extension, PathFindExtensionW points at the terminator.
LPWSTR PathFindFileNameW(LPCWSTR path) { return const_cast<LPWSTR>(path ? path + NameStart(path) : nullptr); }
LPWSTR PathFindExtensionW(LPCWSTR path) { return const_cast<LPWSTR>(path ? path + ExtensionStart(path) : nullptr); }

HRESULT UrlCreateFromPathW(LPCWSTR path, LPWSTR url, DWORD* size, DWORD) {
    if (!path || !url || !size) return E_INVALIDARG;
    std::u16string in(path), out;
    // Absolute means a leading separator, or a drive followed by a separator ("C:\"). "C:a" is not
    // absolute.
    bool absolute = (!in.empty() && IsSep(in[0])) || (in.size() > 2 && in[1] == u':' && IsSep(in[2]));
    HRESULT hr = S_OK;
    // Relative paths and strings already starting with "file:" are copied unchanged and flagged
    // with S_FALSE.
    if (!absolute || in.rfind(u"file:", 0) == 0) {
        out = in;
        hr = S_FALSE;
    } else {
        out = u"file://";
        if (!IsSep(in[0])) out += u'/';
        for (char16_t c : in) {
            switch (c) {
            case u'\\': out += u'/'; break;
            case u' ': out += u"%20"; break;
            case u'%': out += u"%25"; break;
            case u'#': out += u"%23"; break;
            case u'?': out += u"%3F"; break;
            default: out += c;
            }
        }
    }
    // On entry *size is the capacity including the terminator. When that is too small, it receives
    // the needed count including the terminator, with E_POINTER. On success it receives the length
    // without the terminator.
    if (out.size() + 1 > *size) {
        *size = static_cast<DWORD>(out.size() + 1);
        return E_POINTER;
    }
    std::copy(out.begin(), out.end(), url);
    url[out.size()] = 0;
    *size = static_cast<DWORD>(out.size());
    return hr;
}

BOOL DeleteFileW(LPCWSTR path) {
    if (!path || Len(path) >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return FALSE;
    }
    fs::path p = KelvoNativePath(path);
    std::error_code ec;
    // As on Windows, a symbolic link is deleted itself, whatever it points to.
    const fs::file_status status = fs::symlink_status(p, ec);
    // symlink_status is used so that a link is judged as itself. Directories and missing paths
    // both report ERROR_FILE_NOT_FOUND, and any failure to remove reports ERROR_ACCESS_DENIED.
    if (!fs::is_regular_file(status) && !fs::is_symlink(status)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (!fs::remove(p, ec)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // The index entry is dropped only after the file itself is gone.
    ForgetAttributes(p);
    return TRUE;
}

// fs::status follows symbolic links, so a link whose target is missing reports not found.
DWORD GetFileAttributesW(LPCWSTR path) {
    if (!path || !*path || Len(path) >= MAX_PATH) return INVALID_FILE_ATTRIBUTES;
    fs::path p = KelvoNativePath(path);
    std::error_code ec;
    auto status = fs::status(p, ec);
    if (ec || !fs::exists(status)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attrs = 0;
    if (fs::is_directory(status)) attrs |= FILE_ATTRIBUTE_DIRECTORY;
    // access() asks whether this process may write, so read-only reflects ownership as well as the
    // permission bits.
    if (access(p.c_str(), W_OK) != 0) attrs |= FILE_ATTRIBUTE_READONLY;
    auto entries = ReadIndex(AttributeIndex(p));
    auto it = entries.find(p.filename().string());
    if (it != entries.end()) attrs |= it->second;
    // With nothing else set the result is FILE_ATTRIBUTE_NORMAL, as Windows reports for a plain
    // file.
    if (attrs == 0) attrs = FILE_ATTRIBUTE_NORMAL;
    return attrs;
}

BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes) {
    if (!path || !*path || Len(path) >= MAX_PATH) return FALSE;
    fs::path p = KelvoNativePath(path);
    std::error_code ec;
    if (!fs::exists(p, ec)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    fs::path index = AttributeIndex(p);
    auto entries = ReadIndex(index);
    // Only hidden, system and archive are indexed. A value without them removes the file's line,
    // and an empty index removes the file.
    DWORD stored = attributes & kStoredAttributes;
    if (stored)
        entries[p.filename().string()] = stored;
    else
        entries.erase(p.filename().string());
    WriteIndex(index, entries);
    // Read-only is the file's own write permission.
    auto perms = fs::status(p, ec).permissions();
    // Read-only clears write permission for owner, group and others alike. Clearing it restores
    // only the owner's write bit.
    if (attributes & FILE_ATTRIBUTE_READONLY)
        fs::permissions(p, perms & ~(fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write), ec);
    else
        fs::permissions(p, perms | fs::perms::owner_write, ec);
    return TRUE;
}

// Fails when anything already exists at the path. Only the last level is created, so the parent
// must already exist.
BOOL CreateDirectoryW(LPCWSTR path, void*) {
    if (!path || !*path || Len(path) >= MAX_PATH) return FALSE;
    std::error_code ec;
    fs::path p = KelvoNativePath(path);
    if (fs::exists(p, ec)) return FALSE;
    return fs::create_directory(p, ec) ? TRUE : FALSE;
}

HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
    if (!pattern || !data || Len(pattern) >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return INVALID_HANDLE_VALUE;
    }
    // The pattern is split at the name start. "dir\*.txt" gives the folder "dir\" and the mask
    // "*.txt"; a bare mask searches the current directory.
    size_t start = NameStart(pattern);
    std::u16string folder(pattern, start), mask(pattern + start);
    fs::path dir = folder.empty() ? fs::path(".") : fs::path(KelvoNativePath(folder.c_str()));
    auto state = std::make_unique<FindState>();
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        std::u16string name = KelvoUtf8ToUtf16(e.path().filename().string());
        // The attribute index is hidden from listings, so callers never see it as a file.
        if (name == u".kelvo-attributes") continue;
        if (WildMatch(mask, name)) state->entries.push_back(e);
    }
    // An unreadable directory reports ERROR_PATH_NOT_FOUND, and a readable one with no match
    // reports ERROR_FILE_NOT_FOUND.
    if (ec || state->entries.empty()) {
        SetLastError(ec ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // Sorting by full path gives a fixed order that does not depend on how the file system lists
    // entries.
    std::sort(state->entries.begin(), state->entries.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
    FillFindData(state->entries[0], data);
    state->next = 1;
    return state.release();
}

// Hands out the remaining entries in sorted order. Once they are used up, each call fails with
// ERROR_NO_MORE_FILES.
BOOL FindNextFileW(HANDLE search, LPWIN32_FIND_DATAW data) {
    if (!search || search == INVALID_HANDLE_VALUE || !data) return FALSE;
    auto* state = static_cast<FindState*>(search);
    if (state->next >= state->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    FillFindData(state->entries[state->next++], data);
    return TRUE;
}

// The handle must come from FindFirstFileW; it is freed here and must not be used again.
BOOL FindClose(HANDLE search) {
    if (!search || search == INVALID_HANDLE_VALUE) return FALSE;
    delete static_cast<FindState*>(search);
    return TRUE;
}

// The name comes from the override if set, otherwise from the password entry of the real user id,
// otherwise "user".
BOOL GetUserNameW(LPWSTR buffer, LPDWORD size) {
    if (!size) return FALSE;
    std::u16string name = Shell().userName;
    if (name.empty()) {
        struct passwd* pw = getpwuid(getuid());
        name = KelvoUtf8ToUtf16(pw && pw->pw_name ? pw->pw_name : "user");
    }
    DWORD need = static_cast<DWORD>(name.size() + 1);
    // need counts the terminator. A null buffer, or one that is too small, gets FALSE with *size
    // set to need, so callers can ask for the size first.
    if (!buffer || *size < need) {
        *size = need;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::copy(name.begin(), name.end(), buffer);
    buffer[name.size()] = 0;
    *size = need;
    return TRUE;
}

}  // extern "C"
