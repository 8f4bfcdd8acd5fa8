// The tooltip window class: tools added by window, activation, and the relayed mouse messages
// that show a tool's text; and MFC's CToolTipCtrl over it.
#include <afxwin.h>

#include <algorithm>

#include "win/user.h"
#include "win/usercontrols.h"
#include "win/wndimpl.h"

namespace {

// holder is the window asked for callback text. id is the tool window's handle when TTF_IDISHWND
// is set, otherwise an id chosen by the caller. callback marks text that is asked for anew on each
// relayed move.
struct Tool {
    HWND holder;
    UINT_PTR id;
    UINT flags;
    std::u16string text;
    bool callback;
};

// active off ignores relayed messages. shown is set by a relayed move and taken, and cleared, by
// KelvoTakeShownTip.
struct TipState {
    std::vector<Tool> tools;
    bool active = true;
    std::optional<std::u16string> shown;  // the text the last relayed message showed
};

bool SameTool(const Tool& t, HWND holder, UINT_PTR id) { return t.holder == holder && t.id == id; }

LRESULT CALLBACK TipProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Messages that arrive before the state exists get default handling.
    TipState* s = w->ControlState<TipState>(msg);
    if (!s) return DefWindowProcW(w, msg, wParam, lParam);
    switch (msg) {
    case TTM_ACTIVATE:
        s->active = wParam != 0;
        if (!s->active) s->shown.reset();
        return 0;
    case TTM_ADDTOOLW: {
        auto* info = reinterpret_cast<const TOOLINFOW*>(lParam);
        if (!info) return FALSE;
        // The text is copied now unless it is a callback. A tool with the same holder and id
        // replaces the earlier one, so repeated AddTool calls do not grow the count.
        Tool t{info->hwnd, info->uId, info->uFlags, u"", info->lpszText == LPSTR_TEXTCALLBACKW};
        if (!t.callback && info->lpszText) t.text = info->lpszText;
        auto& tools = s->tools;
        tools.erase(std::remove_if(tools.begin(), tools.end(), [&](const Tool& o) { return SameTool(o, t.holder, t.id); }),
                    tools.end());
        tools.push_back(t);
        return TRUE;
    }
    case TTM_DELTOOLW: {
        auto* info = reinterpret_cast<const TOOLINFOW*>(lParam);
        if (!info) return 0;
        auto& tools = s->tools;
        tools.erase(std::remove_if(tools.begin(), tools.end(),
                                   [&](const Tool& o) { return SameTool(o, info->hwnd, info->uId); }),
                    tools.end());
        return 0;
    }
    case TTM_GETTOOLCOUNT:
        return static_cast<LRESULT>(s->tools.size());
    case TTM_RELAYEVENT: {
        auto* m = reinterpret_cast<const MSG*>(lParam);
        // Only WM_MOUSEMOVE counts, and only while active.
        if (!m || !s->active || m->message != WM_MOUSEMOVE) return 0;
        for (const Tool& t : s->tools) {
            // Only window-handle tools can match, and the first tool whose handle is the message's
            // window is used.
            if (!(t.flags & TTF_IDISHWND) || reinterpret_cast<HWND>(t.id) != m->hwnd) continue;
            std::u16string text = t.text;
            if (t.callback) {
                NMTTDISPINFOW info{};
                info.hdr = NMHDR{w, t.id, TTN_GETDISPINFOW};
                info.uFlags = t.flags;
                SendMessageW(t.holder, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
                // Callback text is cut to the 80-unit szText. A resource id or callback marker in
                // lpszText falls back to szText, which is not loaded from resources here.
                info.szText[79] = 0;
                text = info.lpszText && info.lpszText != LPSTR_TEXTCALLBACKW && !IS_INTRESOURCE(info.lpszText)
                           ? std::u16string(info.lpszText)
                           : std::u16string(info.szText);
            }
            // An empty text leaves any earlier shown text in place.
            if (!text.empty()) s->shown = text;
            return 0;
        }
        // A move over a window with no tool clears the shown text.
        s->shown.reset();
        return 0;
    }
    default:
        return DefWindowProcW(w, msg, wParam, lParam);
    }
}

struct Registration {
    Registration() { KelvoRegisterClass(TOOLTIPS_CLASSW, TipProc); }
} registration;

}  // namespace

// Reading clears the text, so each shown text is returned once.
std::optional<std::u16string> KelvoTakeShownTip(HWND tip) {
    if (!KelvoIsClass(tip, TOOLTIPS_CLASSW) || !tip->State<TipState>()) return std::nullopt;
    std::optional<std::u16string> shown = tip->State<TipState>()->shown;
    tip->State<TipState>()->shown.reset();
    return shown;
}

// FindTip in tooltip.cpp skips tooltips for which this returns true, which keeps CToolTipCtrl
// windows apart from the per-window tooltips.
bool KelvoTipHasTools(HWND tip) {
    return KelvoIsClass(tip, TOOLTIPS_CLASSW) && tip->State<TipState>() && !tip->State<TipState>()->tools.empty();
}

// ---- CToolTipCtrl ----

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style) {
    // The owner is the top-level window above parent: the loop climbs through child windows.
    HWND owner = parent ? parent->m_hWnd : nullptr;
    while (::IsWindow(owner) && (owner->style & WS_CHILD) && owner->parent) owner = owner->parent;
    // The caller's style bits are added to WS_POPUP, the id is 0, and the instance is the owner's
    // when there is one.
    HWND tip = KelvoCreateWindow(TOOLTIPS_CLASSW, u"", WS_POPUP | style, WS_EX_TOOLWINDOW, 0, owner,
                                 ::IsWindow(owner) ? owner->instance : nullptr);
    return tip && SubclassWindow(tip);
}

// The rectangle argument is ignored.
BOOL CToolTipCtrl::AddTool(CWnd* wnd, LPCTSTR text, LPCRECT, UINT_PTR toolId) {
    if (!wnd || !::IsWindow(wnd->m_hWnd)) return FALSE;
    TOOLINFOW info{};
    info.cbSize = sizeof info;
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = ::GetParent(wnd->m_hWnd);
    // The holder is wnd's parent, which answers TTN_GETDISPINFOW. With no toolId, the id is wnd's
    // handle and TTF_IDISHWND stays set, so moves over wnd match.
    info.uId = toolId ? toolId : reinterpret_cast<UINT_PTR>(wnd->m_hWnd);
    // With a nonzero toolId the flag is dropped, and TTM_RELAYEVENT never matches such a tool.
    if (toolId) info.uFlags &= ~TTF_IDISHWND;
    info.lpszText = const_cast<LPWSTR>(text);
    return static_cast<BOOL>(SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)));
}

// Must build holder and id the same way AddTool does, or the tool is not found.
void CToolTipCtrl::DelTool(CWnd* wnd, UINT_PTR toolId) {
    if (!wnd) return;
    TOOLINFOW info{};
    info.cbSize = sizeof info;
    info.hwnd = ::GetParent(wnd->m_hWnd);
    info.uId = toolId ? toolId : reinterpret_cast<UINT_PTR>(wnd->m_hWnd);
    SendMessage(TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

int CToolTipCtrl::GetToolCount() const { return static_cast<int>(::SendMessageW(m_hWnd, TTM_GETTOOLCOUNT, 0, 0)); }

void CToolTipCtrl::Activate(BOOL activate) { SendMessage(TTM_ACTIVATE, activate, 0); }

// Only WM_MOUSEMOVE messages over a tool window change the shown text.
void CToolTipCtrl::RelayEvent(LPMSG msg) { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg)); }
