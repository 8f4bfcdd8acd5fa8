// Win32 stand-in: the types, constants and calls the Kelvo modules use, for a Linux build.
#pragma once

#include <cstddef>
#include <cstdint>

#define KELVO_EXPORT __attribute__((visibility("default")))
#define KELVO_PLATFORM_API KELVO_EXPORT

// On Windows WINAPI is the calling convention; here it makes an entry point visible to the loader.
#define WINAPI KELVO_EXPORT
#define CALLBACK
#define APIENTRY WINAPI
#define KELVO_DECLSPEC_dllexport KELVO_EXPORT
#define KELVO_DECLSPEC_dllimport
#define KELVO_DECLSPEC_selectany
#define KELVO_DECLSPEC_novtable
// Each __declspec(x) becomes KELVO_DECLSPEC_x by token pasting. dllexport turns into the
// visibility attribute, and dllimport, selectany and novtable turn into nothing, so only these
// four spellings compile.
#define __declspec(x) KELVO_DECLSPEC_##x

// BOOL is a plain int, as on Windows. TRUE and FALSE are guarded so that a definition made earlier
// by another header is kept.
typedef int BOOL;
#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef int32_t INT;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef uint64_t DWORD64;
typedef float FLOAT;
typedef char CHAR;
// WCHAR is char16_t, two bytes as on Windows (Linux's wchar_t has four), and TCHAR is WCHAR. Every
// text-taking call is therefore the W form, and _T/TEXT below produce u"" literals to match.
typedef char16_t WCHAR;
typedef WCHAR TCHAR;
typedef WCHAR OLECHAR;
// WPARAM, LPARAM and LRESULT are pointer-sized, so a pointer or handle passed through a message
// survives the round trip, as on 64-bit Windows.
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef uintptr_t UINT_PTR;
typedef intptr_t INT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef size_t SIZE_T;
typedef long HRESULT;
typedef WORD LANGID;
typedef DWORD COLORREF;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef BYTE* LPBYTE;
typedef DWORD* LPDWORD;
typedef BOOL* LPBOOL;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef WCHAR* LPTSTR;
typedef const WCHAR* LPCTSTR;
typedef WCHAR* PWSTR;
typedef const WCHAR* PCWSTR;
typedef void* HANDLE;

// Each handle is a pointer to its own incomplete struct, so one handle type cannot be passed for
// another without a cast. HWND__ is completed only in win/wndimpl.h, for the platform.
#define DECLARE_HANDLE(name) struct name##__; typedef struct name##__* name
DECLARE_HANDLE(HWND);
DECLARE_HANDLE(HINSTANCE);
DECLARE_HANDLE(HBITMAP);
DECLARE_HANDLE(HBRUSH);
DECLARE_HANDLE(HICON);
DECLARE_HANDLE(HMENU);
DECLARE_HANDLE(HRSRC);
DECLARE_HANDLE(HDC);
DECLARE_HANDLE(HFONT);
DECLARE_HANDLE(HPEN);
DECLARE_HANDLE(HGDIOBJ_);
DECLARE_HANDLE(HGLRC);
// HGDIOBJ is void*, so any GDI handle converts to it implicitly. HMODULE and HINSTANCE are the
// same type.
typedef HINSTANCE HMODULE;
typedef void* HGLOBAL;
typedef void* HGDIOBJ;
typedef HICON HCURSOR;

#define _T(x) u##x
#define _TEXT(x) u##x
#define TEXT(x) u##x
// MAX_PATH counts UTF-16 code units, not bytes.
#define MAX_PATH 260
#define INFINITE 0xFFFFFFFFu
#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_FAIL ((HRESULT)0x80004005L)
#define E_INVALIDARG ((HRESULT)0x80070057L)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
#define UNREFERENCED_PARAMETER(p) (void)(p)

// LOWORD(0x00020001) is 1 and HIWORD(0x00020001) is 2. MAKELONG(1, 2) gives back 0x00020001, the
// low word first.
#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)(((DWORD_PTR)(w)) & 0xff))
#define MAKELONG(a, b) ((LONG)(((WORD)(((DWORD_PTR)(a)) & 0xffff)) | ((DWORD)((WORD)(((DWORD_PTR)(b)) & 0xffff))) << 16))
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
// Red is the lowest byte: RGB(0x12, 0x34, 0x56) is 0x00563412. GetRValue, GetGValue and GetBValue
// take the bytes back out.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) (LOBYTE(rgb))
#define GetGValue(rgb) (LOBYTE(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) (LOBYTE((rgb) >> 16))

// A resource id or type is either a pointer to a name or a number below 0x10000.
#define MAKEINTRESOURCEW(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEW
// MAKEINTRESOURCE keeps only the low 16 bits of its number, so MAKEINTRESOURCE(0x10001) equals
// MAKEINTRESOURCE(1). IS_INTRESOURCE tells such a number from a name pointer by the bits above 16
// being zero.
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)
#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)
#define RT_TOOLBAR MAKEINTRESOURCE(241)

#define LANG_NEUTRAL 0x00
#define LANG_ENGLISH 0x09
#define LANG_GERMAN 0x07
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
// The sublanguage sits above bit 10: MAKELANGID(LANG_GERMAN, SUBLANG_DEFAULT) is (1 << 10) | 7 =
// 0x0407.
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))

struct POINT { LONG x; LONG y; };
struct SIZE { LONG cx; LONG cy; };
struct RECT { LONG left; LONG top; LONG right; LONG bottom; };
typedef POINT* LPPOINT;
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
// Two GUIDs are equal when every field and all eight Data4 bytes match. The comparison goes field
// by field, not over raw memory.
inline bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
typedef MSG* LPMSG;

struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};
typedef NMHDR* LPNMHDR;

// The signature of every window procedure, whether a built-in class's or a module's.
typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);

#include "win/messages.h"
#include "win/api.h"
#include "win/profile.h"
#include "win/fileapi.h"
#include "win/icon.h"

#include <string>
