// MFC's tooltip control and the tooltip messages it sends: tools by window, activation, and the
// mouse messages a dialog relays to it from PreTranslateMessage.
#pragma once

#include "afx/wnd.h"
#include "win/commctrl.h"

#define TTS_ALWAYSTIP 0x01
#define TTS_NOPREFIX 0x02

#define TTM_ACTIVATE (WM_USER + 1)
#define TTM_RELAYEVENT (WM_USER + 7)
#define TTM_GETTOOLCOUNT (WM_USER + 13)
#define TTM_ADDTOOLW (WM_USER + 50)
#define TTM_DELTOOLW (WM_USER + 51)
#define TTM_ADDTOOL TTM_ADDTOOLW
#define TTM_DELTOOL TTM_DELTOOLW

struct TOOLINFOW {
    UINT cbSize;
    UINT uFlags;      // TTF_IDISHWND: uId is the tool's window
    HWND hwnd;        // the window that holds the tool
    UINT_PTR uId;
    RECT rect;
    HINSTANCE hinst;
    LPWSTR lpszText;  // the text, or LPSTR_TEXTCALLBACKW to ask hwnd (TTN_GETDISPINFOW)
    LPARAM lParam;
};
typedef TOOLINFOW TOOLINFO;

class KELVO_PLATFORM_API CToolTipCtrl : public CWnd {
public:
    // A tooltip window owned by the parent's top-level window; it goes when that window goes.
    BOOL Create(CWnd* parent, DWORD style = 0);
    // A tool for a window (TTF_IDISHWND | TTF_SUBCLASS), held by the window's parent.
    BOOL AddTool(CWnd* wnd, LPCTSTR text = LPSTR_TEXTCALLBACKW, LPCRECT rect = nullptr, UINT_PTR toolId = 0);
    void DelTool(CWnd* wnd, UINT_PTR toolId = 0);
    int GetToolCount() const;
    void Activate(BOOL activate);
    // Hands a mouse message to the tooltip, which shows the tool under the mouse.
    void RelayEvent(LPMSG msg);
};
