// The shell's path helpers over MAX_PATH buffers, and file URLs.
#pragma once

#include <windows.h>

#define URL_ESCAPE_UNSAFE 0x20000000
#define URL_ESCAPE_PERCENT 0x00001000
#define E_POINTER ((HRESULT)0x80004003L)

extern "C" {
// Joins more to path with a backslash unless path ends in a separator; FALSE (path unchanged)
// when the result would not fit in MAX_PATH.
WINAPI BOOL PathAppendW(LPWSTR path, LPCWSTR more);
// Appends a backslash unless there is a separator already; the new end, or null when it would not fit.
WINAPI LPWSTR PathAddBackslashW(LPWSTR path);
// Leaves only the file name.
WINAPI void PathStripPathW(LPWSTR path);
// Removes the extension of the file name, if any.
WINAPI void PathRemoveExtensionW(LPWSTR path);
// Adds ext (".exe" when null) unless the file name has an extension; FALSE when nothing was added.
WINAPI BOOL PathAddExtensionW(LPWSTR path, LPCWSTR ext);
// Removes the file name and its separator; TRUE when something was removed.
WINAPI BOOL PathRemoveFileSpecW(LPWSTR path);
WINAPI BOOL PathFileExistsW(LPCWSTR path);
WINAPI BOOL PathIsDirectoryW(LPCWSTR path);
WINAPI LPWSTR PathFindFileNameW(LPCWSTR path);
WINAPI LPWSTR PathFindExtensionW(LPCWSTR path);
// "file:///..." for an absolute path (space, '%', '#' and '?' escaped); S_FALSE and the text as it
// is otherwise; E_POINTER with the size needed when the buffer is too small.
WINAPI HRESULT UrlCreateFromPathW(LPCWSTR path, LPWSTR url, DWORD* size, DWORD reserved);
}

#define PathAppend PathAppendW
#define PathAddBackslash PathAddBackslashW
#define PathStripPath PathStripPathW
#define PathRemoveExtension PathRemoveExtensionW
#define PathAddExtension PathAddExtensionW
#define PathRemoveFileSpec PathRemoveFileSpecW
#define PathFileExists PathFileExistsW
#define PathIsDirectory PathIsDirectoryW
#define PathFindFileName PathFindFileNameW
#define PathFindExtension PathFindExtensionW
#define UrlCreateFromPath UrlCreateFromPathW
