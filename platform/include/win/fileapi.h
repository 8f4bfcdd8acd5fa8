// Files, attributes, directory search and the user name, as Windows' kernel calls give them.
#pragma once

// A failed FindFirstFileW answers this rather than null, so test against it, not for zero.
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)
// All bits are set, so a missing file would look like a directory if FILE_ATTRIBUTE_DIRECTORY were
// tested without checking for this value first.
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080

#define ERROR_SUCCESS 0
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_ACCESS_DENIED 5
#define ERROR_WRITE_FAULT 29
// Two codes for a full disk; a caller checking for one should test both.
#define ERROR_HANDLE_DISK_FULL 39
#define ERROR_DISK_FULL 112
#define ERROR_FILE_TOO_LARGE 223
#define ERROR_INSUFFICIENT_BUFFER 122
#define ERROR_NO_MORE_FILES 18
#define ERROR_FILENAME_EXCED_RANGE 206
// The longest user name; a buffer for GetUserNameW needs UNLEN + 1 characters for the terminating
// zero.
#define UNLEN 256

// One 64-bit value split into halves: (high << 32) | low.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    // The size in bytes is nFileSizeHigh * 2^32 + nFileSizeLow.
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    // The name only, without the search folder, terminated within MAX_PATH characters.
    WCHAR cFileName[MAX_PATH];
    WCHAR cAlternateFileName[14];
};
typedef WIN32_FIND_DATAW* LPWIN32_FIND_DATAW;
typedef WIN32_FIND_DATAW WIN32_FIND_DATA;

extern "C" {
WINAPI BOOL DeleteFileW(LPCWSTR path);
WINAPI DWORD GetFileAttributesW(LPCWSTR path);
WINAPI BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes);
WINAPI BOOL CreateDirectoryW(LPCWSTR path, void* security);
// Directory search: a pattern such as "C:\\folder\\*.smk" ('*' and '?' in the last part only).
WINAPI HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data);
WINAPI BOOL FindNextFileW(HANDLE search, LPWIN32_FIND_DATAW data);
WINAPI BOOL FindClose(HANDLE search);
WINAPI BOOL GetUserNameW(LPWSTR buffer, LPDWORD size);
}

#define DeleteFile DeleteFileW
#define GetFileAttributes GetFileAttributesW
#define SetFileAttributes SetFileAttributesW
#define CreateDirectory CreateDirectoryW
#define FindFirstFile FindFirstFileW
#define FindNextFile FindNextFileW
#define GetUserName GetUserNameW

// Settings of the simulated machine (not Windows calls).
KELVO_PLATFORM_API void KelvoSetUserName(LPCWSTR name);
