// The window table behind HWND: for the platform's own control classes and the host's session,
// never for the modules, which see windows only through messages.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "win/restable.h"

class CWnd;

struct HWND__ {
    std::u16string className;
    std::u16string text;
    DWORD style = 0;
    DWORD exStyle = 0;
    int id = 0;
    HWND parent = nullptr;  // a child's parent, or a top-level window's owner
    std::vector<HWND> children;  // in tab order
    WNDPROC proc = nullptr;
    LONG_PTR userData = 0;
    CWnd* mfc = nullptr;  // the MFC object attached to the window, if any
    HINSTANCE instance = nullptr;
    int templateId = 0;  // dialogs: the template they were made from
    bool destroying = false;
    // Class-specific state of the built-in controls (button check, list items, ...).
    std::shared_ptr<void> state;
    // Dialogs.
    bool isDialog = false;
    bool modal = false;
    bool ended = false;
    INT_PTR result = 0;
    HWND lastFocus = nullptr;
    RECT rect{0, 0, 0, 0};
    // What drawing left in the client area (win/pixels.h), freed with the window.
    std::shared_ptr<void> pixels;

    template <class T>
    T* State() { return static_cast<T*>(state.get()); }
    // A built-in control's state, made fresh at its WM_CREATE; null before that.
    template <class T>
    T* ControlState(UINT msg) {
        if (msg == WM_CREATE) state = std::make_shared<T>();
        return State<T>();
    }
};

// The built-in window classes ("Button", "Edit", ...); a class procedure keeps its state in HWND__::state.
KELVO_PLATFORM_API void KelvoRegisterClass(const std::u16string& name, WNDPROC proc);
KELVO_PLATFORM_API WNDPROC KelvoClassProc(const std::u16string& name);
// A press of the mouse on a control first gives it the focus. False when that press comes to
// nothing, as on Windows: the control it left took the focus back or showed a message box
// meanwhile (noted in the transcript), or the control is gone.
KELVO_PLATFORM_API bool KelvoPressTakesFocus(HWND control);
// Whether the window is alive and of the class; class names compare without regard to letter case.
KELVO_PLATFORM_API bool KelvoIsClass(HWND wnd, const std::u16string& name);

// True while a window hears that it loses the focus (WM_KILLFOCUS), with the window losing it and
// the one getting it (null: none).
KELVO_PLATFORM_API bool KelvoFocusMoving(HWND* from, HWND* to);
// Creates a window of a registered class (unknown classes get a plain window procedure).
KELVO_PLATFORM_API HWND KelvoCreateWindow(const std::u16string& className, const std::u16string& text, DWORD style,
                                          DWORD exStyle, int id, HWND parent, HINSTANCE instance,
                                          const RECT& rect = RECT{0, 0, 0, 0});

// Creates a dialog from a template: the window, then (after 'attach' has run on it, so that MFC can
// subclass it) its controls in tab order, then WM_INITDIALOG and the first focus.
KELVO_PLATFORM_API HWND KelvoCreateDialog(HINSTANCE instance, int templateId, const KelvoResDialog& tmpl, HWND owner,
                                          const std::function<void(HWND)>& attach);

// The dialog manager's default procedure (WM_NEXTDLGCTL, DM_GETDEFID, WM_CLOSE, ...).
KELVO_PLATFORM_API LRESULT KelvoDefDlgProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
KELVO_PLATFORM_API LRESULT DefWindowProcW(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Top-level windows in z-order, topmost last.
KELVO_PLATFORM_API std::vector<HWND> KelvoTopLevelWindows();
// The program's main window, made at the first call: it lives as long as the program and is not
// among the top-level windows above.
KELVO_PLATFORM_API HWND KelvoMainWindow();
// Sends WM_COMMAND with a notification code from a control to its parent, as controls do.
KELVO_PLATFORM_API LRESULT KelvoNotifyParent(HWND control, UINT code);
// Sends WM_NOTIFY with the given header (hwndFrom and idFrom are filled in) to the control's parent.
KELVO_PLATFORM_API LRESULT KelvoSendNotify(HWND control, NMHDR* header);
// The colour a brush of CreateSolidBrush was made with (0 for anything else).
KELVO_PLATFORM_API COLORREF KelvoBrushColor(HBRUSH brush);
// Called by the window table as a window goes, so that MFC drops its temporary object for it.
void KelvoWindowGone(HWND wnd);
// A short description of a window for the transcript: 'dialog 29888 "Caption"' or 'control 1003'.
KELVO_PLATFORM_API std::string KelvoDescribeWindow(HWND wnd);
