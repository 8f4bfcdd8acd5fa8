// Win32 calls of the stand-in. Everything that touches the file system takes '\' and '/' alike.
#pragma once

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

#define WC_DIALOG u"#32770"

extern "C" {

// Library loading. A relative path is resolved below the host program's folder; ".dll" becomes ".so".
WINAPI HMODULE LoadLibraryW(LPCWSTR path);
WINAPI BOOL FreeLibrary(HMODULE module);
WINAPI void* GetProcAddress(HMODULE module, LPCSTR name);
WINAPI DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);
WINAPI HMODULE GetModuleHandleW(LPCWSTR name);
WINAPI DWORD GetLastError();
WINAPI void SetLastError(DWORD error);
// A line for the debugger; here it goes to the transcript under "debug".
WINAPI void OutputDebugStringW(LPCWSTR text);

// Resources.
WINAPI HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
WINAPI HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language);
WINAPI HGLOBAL LoadResource(HMODULE module, HRSRC resource);
WINAPI LPVOID LockResource(HGLOBAL data);
WINAPI DWORD SizeofResource(HMODULE module, HRSRC resource);
WINAPI int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int size);

// Messages and the thread queue.
WINAPI LRESULT SendMessageW(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
WINAPI BOOL PostMessageW(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
WINAPI BOOL PostThreadMessageW(DWORD thread, UINT msg, WPARAM wParam, LPARAM lParam);
WINAPI BOOL PeekMessageW(LPMSG msg, HWND wnd, UINT filterMin, UINT filterMax, UINT remove);
WINAPI LRESULT DispatchMessageW(const MSG* msg);
WINAPI void PostQuitMessage(int exitCode);
WINAPI DWORD GetCurrentThreadId();

// Windows.
WINAPI BOOL IsWindow(HWND wnd);
WINAPI BOOL DestroyWindow(HWND wnd);
WINAPI BOOL ShowWindow(HWND wnd, int cmd);
WINAPI BOOL IsWindowVisible(HWND wnd);
WINAPI BOOL EnableWindow(HWND wnd, BOOL enable);
WINAPI BOOL IsWindowEnabled(HWND wnd);
WINAPI HWND GetParent(HWND wnd);
WINAPI BOOL IsChild(HWND parent, HWND wnd);
WINAPI HWND GetDlgItem(HWND dialog, int id);
WINAPI int GetDlgCtrlID(HWND wnd);
WINAPI HWND SetFocus(HWND wnd);
WINAPI HWND GetFocus();
WINAPI HWND GetActiveWindow();
WINAPI HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
WINAPI BOOL SetWindowTextW(HWND wnd, LPCWSTR text);
WINAPI int GetWindowTextW(HWND wnd, LPWSTR buffer, int size);
WINAPI int GetWindowTextLengthW(HWND wnd);
WINAPI LONG_PTR GetWindowLongPtrW(HWND wnd, int index);
WINAPI LONG_PTR SetWindowLongPtrW(HWND wnd, int index, LONG_PTR value);
WINAPI BOOL CheckDlgButton(HWND dialog, int id, UINT check);
WINAPI UINT IsDlgButtonChecked(HWND dialog, int id);
WINAPI BOOL CheckRadioButton(HWND dialog, int first, int last, int check);
WINAPI LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);
WINAPI BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
WINAPI UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size);
WINAPI BOOL IsDialogMessageW(HWND dialog, LPMSG msg);
WINAPI BOOL EndDialog(HWND dialog, INT_PTR result);
WINAPI BOOL LockWindowUpdate(HWND wnd);
WINAPI BOOL InvalidateRect(HWND wnd, const RECT* rect, BOOL erase);
WINAPI BOOL UpdateWindow(HWND wnd);
WINAPI BOOL GetClientRect(HWND wnd, LPRECT rect);
WINAPI BOOL GetWindowRect(HWND wnd, LPRECT rect);

// GDI objects the dialogs use.
WINAPI HBRUSH CreateSolidBrush(COLORREF color);
WINAPI BOOL DeleteObject(HGDIOBJ object);
WINAPI int GetObjectW(HGDIOBJ object, int size, LPVOID buffer);
// The system's own objects; of them only the hollow brush exists here (null for the others).
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
WINAPI HGDIOBJ GetStockObject(int object);
// The OpenGL rendering context current on this thread; null when there is none.
WINAPI HGLRC wglGetCurrentContext();

// Ordinal comparison of two texts (a length of -1: up to the terminating zero); with ignoreCase the
// characters are compared upper-cased, as the file system compares file names.
#define CSTR_LESS_THAN 1
#define CSTR_EQUAL 2
#define CSTR_GREATER_THAN 3
WINAPI int CompareStringOrdinal(LPCWSTR a, int aLength, LPCWSTR b, int bLength, BOOL ignoreCase);

// Message boxes go to the simulated user.
WINAPI int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

}  // extern "C"

#define LoadLibrary LoadLibraryW
#define GetModuleFileName GetModuleFileNameW
#define GetModuleHandle GetModuleHandleW
#define OutputDebugString OutputDebugStringW
#define FindResource FindResourceW
#define FindResourceEx FindResourceExW
#define LoadString LoadStringW
#define SendMessage SendMessageW
#define PostMessage PostMessageW
#define PeekMessage PeekMessageW
#define DispatchMessage DispatchMessageW
#define SetWindowText SetWindowTextW
#define GetWindowText GetWindowTextW
#define GetWindowTextLength GetWindowTextLengthW
#define SetDlgItemText SetDlgItemTextW
#define GetDlgItemText GetDlgItemTextW
#define SendDlgItemMessage SendDlgItemMessageW
#define MessageBox MessageBoxW
#define IsDialogMessage IsDialogMessageW
#define GetObject GetObjectW

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};
