// Tooltips: a hidden tooltip window per top-level window that asks its owner for the text of the
// control under the mouse, as MFC's EnableToolTips and a toolbar's TBSTYLE_TOOLTIPS do.
#include <afxwin.h>

#include "win/commctrl.h"
#include "win/user.h"
#include "win/usercontrols.h"
#include "win/wndimpl.h"

namespace {

HWND TopLevelOf(HWND w) {
    while (IsWindow(w) && (w->style & WS_CHILD) && w->parent) w = w->parent;
    return w;
}

// The tooltip window of top with that control id (0: the window's own, else a toolbar's); a
// tooltip control with tools of its own (CToolTipCtrl) is not one of them.
HWND FindTip(HWND top, int id) {
    for (HWND w : KelvoTopLevelWindows())
        if (IsWindow(w) && w->parent == top && KelvoIsClass(w, TOOLTIPS_CLASSW) && w->id == id && !KelvoTipHasTools(w))
            return w;
    return nullptr;
}

// The mouse comes to rest on the control: as MFC's message loop does, the move is offered to the
// window objects from the control up to its top-level window (PreTranslateMessage), where a dialog
// relays it to its tooltip controls; the text such a tooltip then shows.
std::optional<std::u16string> RelayedTip(HWND control, HWND top) {
    MSG move{control, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2), 0, POINT{2, 2}};
    for (HWND w = control; IsWindow(w); w = (w->style & WS_CHILD) ? w->parent : nullptr) {
        CWnd* object = CWnd::FromHandlePermanent(w);
        if (object && object->PreTranslateMessage(&move)) break;
    }
    for (HWND w : KelvoTopLevelWindows())
        if (IsWindow(w) && w->parent == top)
            if (auto shown = KelvoTakeShownTip(w)) return shown;
    return std::nullopt;
}

HWND MakeTip(HWND top, int id) {
    // Owned by the top-level window, so that it goes when that window goes; it never shows itself
    // as a window of its own here: its text goes into the transcript.
    return KelvoCreateWindow(TOOLTIPS_CLASSW, u"", WS_POPUP, WS_EX_TOOLWINDOW, id, top, top->instance);
}

std::optional<std::u16string> Ask(HWND tip, HWND target, UINT_PTR idFrom, UINT flags) {
    NMTTDISPINFOW info{};
    info.hdr.hwndFrom = tip;
    info.hdr.idFrom = idFrom;
    info.hdr.code = TTN_GETDISPINFOW;
    info.uFlags = flags;
    SendMessageW(target, WM_NOTIFY, static_cast<WPARAM>(tip->id), reinterpret_cast<LPARAM>(&info));
    std::u16string text;
    if (info.lpszText && info.lpszText != LPSTR_TEXTCALLBACKW) {
        if (IS_INTRESOURCE(info.lpszText)) {
            WCHAR buffer[512];
            int n = LoadStringW(info.hinst, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(info.lpszText)), buffer, 512);
            text.assign(buffer, static_cast<size_t>(n));
        } else {
            text = info.lpszText;
        }
    } else {
        info.szText[79] = 0;
        text = info.szText;
    }
    if (text.empty()) return std::nullopt;
    return text;
}

}  // namespace

void KelvoEnableToolTips(HWND window, bool enable) {
    HWND top = TopLevelOf(window);
    if (!IsWindow(top)) return;
    HWND tip = FindTip(top, 0);
    if (enable && !tip) MakeTip(top, 0);
    if (!enable && tip) DestroyWindow(tip);
}

HWND KelvoToolTipWindow(HWND window) { return FindTip(TopLevelOf(window), 0); }

std::optional<std::u16string> KelvoUserHover(HWND control) {
    if (!IsWindow(control) || !IsWindowVisible(control)) return std::nullopt;
    HWND top = TopLevelOf(control);
    if (control == top) return std::nullopt;
    if (auto relayed = RelayedTip(control, top)) return relayed;
    HWND tip = FindTip(top, 0);
    if (!tip) return std::nullopt;
    return Ask(tip, top, reinterpret_cast<UINT_PTR>(control), TTF_IDISHWND);
}

std::optional<std::u16string> KelvoUserHoverToolbarButton(HWND toolbar, int command) {
    if (!IsWindow(toolbar) || !IsWindowVisible(toolbar) || !(toolbar->style & TBSTYLE_TOOLTIPS)) return std::nullopt;
    if (SendMessageW(toolbar, TB_COMMANDTOINDEX, static_cast<WPARAM>(command), 0) < 0) return std::nullopt;
    HWND top = TopLevelOf(toolbar);
    HWND tip = FindTip(top, toolbar->id);
    if (!tip) tip = MakeTip(top, toolbar->id);
    if (!tip) return std::nullopt;
    return Ask(tip, GetParent(toolbar), static_cast<UINT_PTR>(command), 0);
}
