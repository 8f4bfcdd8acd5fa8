// The window table: creation and destruction, messages and the thread queue, focus, dialogs.
#include <afxwin.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <set>

#include "win/bitmap.h"
#include "win/user.h"
#include "win/wndimpl.h"

namespace {

// The process-wide window table. Every window that is not yet finished is in live; topLevel holds
// all non-child windows, owned ones included; classes is keyed by lower-cased name; queue holds
// posted messages, with hwnd null for thread messages.
struct WindowSystem {
    std::set<HWND> live;
    std::vector<HWND> topLevel;  // z-order, topmost last
    std::map<std::u16string, WNDPROC> classes;
    std::deque<MSG> queue;
    HWND focus = nullptr;
    HWND focusFrom = nullptr;  // while a window hears WM_KILLFOCUS: that window, and where the focus goes
    HWND focusTo = nullptr;
    KelvoUserAgent* agent = nullptr;
    std::set<HBRUSH> brushes;
    // KelvoPressTakesFocus compares this count before and after SetFocus to detect a box shown in
    // between.
    unsigned messageBoxes = 0;  // message boxes shown so far
};

// Allocated once and never deleted, so windows can still be looked up during static destruction.
WindowSystem& WS() {
    static WindowSystem* ws = new WindowSystem;
    return *ws;
}

// Handles are pointers freed in FinishTree. Membership in live is the only test of whether one may
// be dereferenced, so nearly every entry point checks it first.
bool Live(HWND w) { return w && WS().live.count(w) != 0; }

// Lower-cases ASCII letters only; class names are compared case-insensitively through it.
std::u16string Lower(std::u16string s) {
    for (auto& c : s)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return s;
}

// Only the window's own flags count; a hidden parent does not stop it being a tab stop.
bool TakesTab(HWND w) {
    return Live(w) && (w->style & WS_TABSTOP) && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED);
}

// Stops at the first window that is not a child, or at a child without a parent.
HWND TopLevelOf(HWND w) {
    while (Live(w) && (w->style & WS_CHILD) && w->parent) w = w->parent;
    return w;
}

void DestroyTree(HWND w);

}  // namespace

KelvoUserAgent::~KelvoUserAgent() = default;
// The default agent never picks a file.
bool KelvoUserAgent::ChooseFile(const KelvoFileRequest&, std::u16string&) { return false; }
void KelvoSetUserAgent(KelvoUserAgent* agent) { WS().agent = agent; }
KelvoUserAgent* KelvoGetUserAgent() { return WS().agent; }
// Without an agent the record is dropped.
void KelvoRecord(const std::string& category, const std::string& text) {
    if (WS().agent) WS().agent->Record(category, text);
}

namespace {

// The escapes of a quoted text, both ways; any other control character is \xHH.
constexpr struct {
    // One table serves both KelvoQuote and KelvoUnquote, so each escape reads back as what was
    // written.
    char plain, escaped;
} kEscapes[] = {{'"', '"'}, {'\\', '\\'}, {'\n', 'n'}, {'\r', 'r'}, {'\t', 't'}};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string KelvoQuote(const std::string& utf8) {
    std::string out = "\"";
    for (char c : utf8) {
        // a"b with a newline becomes "a\"b\n", and byte 0x01 becomes \x01. Bytes from 0x7F up,
        // including UTF-8 sequences, pass through unchanged because only values below 0x20 are
        // hex-escaped.
        const auto* e = std::find_if(std::begin(kEscapes), std::end(kEscapes), [c](const auto& k) { return k.plain == c; });
        if (e != std::end(kEscapes)) {
            out += '\\';
            out += e->escaped;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(c));
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// On entry at indexes the opening quote; on success it points just past the closing one. For x
// "a\x41" y with at 2, text becomes "aA" and at becomes 9.
bool KelvoUnquote(const std::string& line, size_t& at, std::string& text, std::string& error) {
    const size_t n = line.size();
    size_t i = at + 1;
    text.clear();
    while (i < n) {
        const char c = line[i++];
        if (c == '"') {
            at = i;
            return true;
        }
        // A backslash that is the last character is kept as a literal.
        if (c != '\\' || i >= n) {
            text += c;
            continue;
        }
        const char e = line[i++];
        // \x needs exactly two hex digits after it; anything else is reported as an unknown
        // escape.
        const auto* x = std::find_if(std::begin(kEscapes), std::end(kEscapes), [e](const auto& k) { return k.escaped == e; });
        if (x != std::end(kEscapes)) {
            text += x->plain;
        } else if (e == 'x' && i + 1 < n && HexDigit(line[i]) >= 0 && HexDigit(line[i + 1]) >= 0) {
            text += static_cast<char>(HexDigit(line[i]) * 16 + HexDigit(line[i + 1]));
            i += 2;
        } else {
            error = std::string("unknown escape \\") + e;
            return false;
        }
    }
    error = "a quoted text is not closed";
    return false;
}

// Registering a name again replaces its procedure.
void KelvoRegisterClass(const std::u16string& name, WNDPROC proc) { WS().classes[Lower(name)] = proc; }

WNDPROC KelvoClassProc(const std::u16string& name) {
    auto it = WS().classes.find(Lower(name));
    return it == WS().classes.end() ? nullptr : it->second;
}

// The default procedure keeps a window's text in its text field. Messages it does not handle
// answer 0.
LRESULT DefWindowProcW(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!Live(wnd)) return 0;
    switch (msg) {
    case WM_SETTEXT:
        wnd->text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
        return TRUE;
    case WM_GETTEXT: {
        // A zero-size buffer gets nothing, since there is no room even for the terminator.
        if (wParam == 0 || !lParam) return 0;
        auto* buf = reinterpret_cast<LPWSTR>(lParam);
        // At most wParam-1 units are copied. "Hello" with wParam 4 gives "Hel" and returns 3.
        size_t n = std::min(wnd->text.size(), static_cast<size_t>(wParam) - 1);
        std::copy(wnd->text.begin(), wnd->text.begin() + static_cast<std::ptrdiff_t>(n), buf);
        buf[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(wnd->text.size());
    case WM_CLOSE:
        DestroyWindow(wnd);
        return 0;
    case WM_CONTEXTMENU:
        // A child that does not handle it asks its parent.
        if ((wnd->style & WS_CHILD) && Live(wnd->parent)) return SendMessageW(wnd->parent, msg, wParam, lParam);
        return 0;
    // These return 0, so no brush is supplied.
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORSCROLLBAR:
        return 0;
    default:
        return 0;
    }
}

// The window is live and linked into its parent or into topLevel before WM_CREATE, so the handler
// can already use it. A WM_CREATE result of -1 destroys it and returns nullptr.
HWND KelvoCreateWindow(const std::u16string& className, const std::u16string& text, DWORD style, DWORD exStyle,
                       int id, HWND parent, HINSTANCE instance, const RECT& rect) {
    auto* w = new HWND__;
    w->className = className;
    w->text = text;
    w->style = style;
    w->exStyle = exStyle;
    w->id = id;
    // A dead parent is dropped, so the window becomes top-level even with WS_CHILD set.
    w->parent = Live(parent) ? parent : nullptr;
    w->instance = instance;
    w->rect = rect;
    w->proc = KelvoClassProc(className);
    // A class that is not registered gets default handling.
    if (!w->proc) w->proc = DefWindowProcW;
    WS().live.insert(w);
    if ((style & WS_CHILD) && w->parent)
        w->parent->children.push_back(w);
    else
        WS().topLevel.push_back(w);
    if (w->proc(w, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(w);
        return nullptr;
    }
    return w;
}

LRESULT KelvoDefDlgProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!Live(wnd)) return 0;
    switch (msg) {
    case WM_NEXTDLGCTL: {
        HWND target;
        // A nonzero LOWORD(lParam) means wParam is the control itself. Otherwise a nonzero wParam
        // means tab backwards.
        if (LOWORD(lParam))
            target = reinterpret_cast<HWND>(wParam);
        else
            target = GetNextDlgTabItem(wnd, GetFocus(), wParam != 0);
        if (Live(target)) {
            SetFocus(target);
            // Tabbing into an edit selects its text, as the dialog manager does.
            if (Lower(target->className) == u"edit") SendMessageW(target, EM_SETSEL, 0, -1);
        }
        return 0;
    }
    // The first BS_DEFPUSHBUTTON child wins. Without one, IDOK is still reported as the default
    // id.
    case DM_GETDEFID: {
        for (HWND c : wnd->children)
            if (Lower(c->className) == u"button" && (c->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
                return MAKELONG(c->id, DC_HASDEFID);
        return MAKELONG(IDOK, DC_HASDEFID);
    }
    case WM_CLOSE:
        // Closing a dialog's window is its Cancel.
        SendMessageW(wnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(wnd, IDCANCEL)));
        return 0;
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_INITDIALOG:
        return 0;
    default:
        return DefWindowProcW(wnd, msg, wParam, lParam);
    }
}

HWND KelvoCreateDialog(HINSTANCE instance, int templateId, const KelvoResDialog& tmpl, HWND owner,
                       const std::function<void(HWND)>& attach) {
    // The dialog is made as a hidden popup whatever the template says. It is shown only after
    // WM_INITDIALOG, and only when the template has WS_VISIBLE.
    DWORD style = (tmpl.style & ~WS_CHILD) | WS_POPUP;
    HWND dlg = KelvoCreateWindow(WC_DIALOG, tmpl.caption ? tmpl.caption : u"", style & ~WS_VISIBLE, tmpl.exStyle, 0,
                                 owner, instance, RECT{tmpl.x, tmpl.y, tmpl.x + tmpl.cx, tmpl.y + tmpl.cy});
    // The procedure is replaced after creation, so WM_CREATE went to the class procedure.
    dlg->proc = KelvoDefDlgProc;
    dlg->isDialog = true;
    dlg->templateId = templateId;
    // attach runs before any control exists. Controls are then created in template order, which
    // becomes both the children order and the tab order.
    if (attach) attach(dlg);
    for (int i = 0; i < tmpl.controlCount; ++i) {
        const KelvoResControl& c = tmpl.controls[i];
        KelvoCreateWindow(c.className ? c.className : u"Static", c.text ? c.text : u"", c.style | WS_CHILD, c.exStyle,
                          c.id, dlg, instance, RECT{c.x, c.y, c.x + c.cx, c.y + c.cy});
        // A control's WM_CREATE may have destroyed the dialog.
        if (!Live(dlg)) return nullptr;
    }
    HWND first = nullptr;
    for (HWND c : dlg->children)
        if (TakesTab(c)) { first = c; break; }
    // wParam is the first tab stop. A nonzero result asks for focus there, unless the handler
    // already put the focus inside the dialog.
    LRESULT setFocus = SendMessageW(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), 0);
    if (!Live(dlg)) return nullptr;
    if (setFocus && Live(first) && TopLevelOf(GetFocus()) != dlg) SetFocus(first);
    if (tmpl.style & WS_VISIBLE) ShowWindow(dlg, SW_SHOW);
    return dlg;
}

// Returns a copy, so callers may destroy windows while walking it.
std::vector<HWND> KelvoTopLevelWindows() { return WS().topLevel; }

// Made lazily and made again if destroyed. It stays live, but being out of topLevel keeps it out
// of KelvoTopLevelWindows and GetActiveWindow.
HWND KelvoMainWindow() {
    static HWND frame = nullptr;
    if (!Live(frame)) {
        frame = KelvoCreateWindow(u"KelvoMainFrame", u"Kelvo", WS_VISIBLE, 0, 0, nullptr, nullptr, RECT{0, 0, 1280, 1024});
        // The program's own frame is not one of the windows a session opens and closes.
        auto& top = WS().topLevel;
        top.erase(std::remove(top.begin(), top.end(), frame), top.end());
    }
    return frame;
}

// wParam packs the control id in the low word and the code in the high word, as in WM_COMMAND from
// a real control.
LRESULT KelvoNotifyParent(HWND control, UINT code) {
    if (!Live(control) || !Live(control->parent)) return 0;
    return SendMessageW(control->parent, WM_COMMAND, MAKEWPARAM(control->id, code), reinterpret_cast<LPARAM>(control));
}

// hwndFrom and idFrom are filled here, so callers set only the code and any extra fields.
LRESULT KelvoSendNotify(HWND control, NMHDR* header) {
    if (!Live(control) || !Live(control->parent) || !header) return 0;
    header->hwndFrom = control;
    header->idFrom = static_cast<UINT_PTR>(control->id);
    return SendMessageW(control->parent, WM_NOTIFY, static_cast<WPARAM>(control->id), reinterpret_cast<LPARAM>(header));
}

std::string KelvoDescribeWindow(HWND wnd) {
    if (!Live(wnd)) return "no window";
    if (wnd->isDialog)
        return "dialog " + std::to_string(wnd->templateId) + " \"" + KelvoUtf16ToUtf8(wnd->text) + "\"";
    return "control " + std::to_string(wnd->id);
}

namespace {

// First phase: a parent hears WM_DESTROY before its children. The destroying flag makes
// DestroyWindow refuse a second call while the tree is being torn down.
void DestroyTree(HWND w) {
    w->destroying = true;
    if (WS().focus == w) WS().focus = nullptr;
    w->proc(w, WM_DESTROY, 0, 0);
    // Stops when the handler already removed the window from the table.
    if (!Live(w)) return;
    // Copies the list first, because handlers may change the children.
    std::vector<HWND> kids = w->children;
    for (HWND c : kids)
        if (Live(c)) DestroyTree(c);
}

// Second phase, children first: each window hears WM_NCDESTROY. It then leaves the table, its
// parent's list, topLevel and the queue before it is freed.
void FinishTree(HWND w) {
    std::vector<HWND> kids = w->children;
    for (HWND c : kids)
        if (Live(c)) FinishTree(c);
    WNDPROC proc = w->proc;
    proc(w, WM_NCDESTROY, 0, 0);
    // From here on Live(w) is false, so any stale copy of the handle is refused.
    WS().live.erase(w);
    KelvoWindowGone(w);
    if (Live(w->parent) && (w->style & WS_CHILD)) {
        auto& sib = w->parent->children;
        sib.erase(std::remove(sib.begin(), sib.end(), w), sib.end());
    }
    auto& top = WS().topLevel;
    top.erase(std::remove(top.begin(), top.end(), w), top.end());
    // Messages still queued for the window go nowhere.
    auto& q = WS().queue;
    q.erase(std::remove_if(q.begin(), q.end(), [w](const MSG& m) { return m.hwnd == w; }), q.end());
    delete w;
}

}  // namespace

extern "C" {

BOOL IsWindow(HWND wnd) { return Live(wnd) ? TRUE : FALSE; }

// Refuses dead windows and ones already being destroyed.
BOOL DestroyWindow(HWND wnd) {
    if (!Live(wnd) || wnd->destroying) return FALSE;
    bool wasFocusInside = false;
    // Checks whether the focus is in wnd or in one of its descendants, climbing only through child
    // windows. This is checked before any window goes, while the chain can still be walked.
    for (HWND f = WS().focus; Live(f); f = (f->style & WS_CHILD) ? f->parent : nullptr)
        if (f == wnd) wasFocusInside = true;
    // Owned top-level windows go first, as on Windows.
    std::vector<HWND> owned;
    // Owned top-level windows are collected first, then destroyed, since each destruction changes
    // topLevel.
    for (HWND t : WS().topLevel)
        if (t != wnd && t->parent == wnd) owned.push_back(t);
    for (HWND t : owned) DestroyWindow(t);
    if (wasFocusInside) WS().focus = nullptr;
    // Only a visible dialog records "closed", so a dialog already hidden by EndDialog is not
    // recorded twice.
    if (wnd->style & WS_VISIBLE) {
        wnd->style &= ~WS_VISIBLE;
        if (wnd->isDialog) KelvoRecord("dialog", "closed " + KelvoDescribeWindow(wnd));
    }
    // The second phase runs only if the first phase's handlers left the window live.
    DestroyTree(wnd);
    if (Live(wnd)) FinishTree(wnd);
    return TRUE;
}

// Returns the previous visibility, not success.
BOOL ShowWindow(HWND wnd, int cmd) {
    if (!Live(wnd)) return FALSE;
    BOOL was = (wnd->style & WS_VISIBLE) ? TRUE : FALSE;
    bool show = cmd != SW_HIDE && cmd != SW_MINIMIZE;
    // SW_MINIMIZE hides the window and sets WS_MINIMIZE. SW_RESTORE, SW_SHOW and SW_SHOWNORMAL
    // clear WS_MINIMIZE.
    if (cmd == SW_MINIMIZE)
        wnd->style |= WS_MINIMIZE;
    else if (cmd == SW_RESTORE || cmd == SW_SHOW || cmd == SW_SHOWNORMAL)
        wnd->style &= ~WS_MINIMIZE;
    // WM_SHOWWINDOW and the record happen only when visibility actually changes.
    if (show && !was) {
        wnd->style |= WS_VISIBLE;
        wnd->proc(wnd, WM_SHOWWINDOW, TRUE, 0);
        // A dialog being shown moves to the end of topLevel, which makes it the one
        // GetActiveWindow finds first.
        if (wnd->isDialog) {
            KelvoRecord("dialog", std::string(cmd == SW_RESTORE ? "restored " : "opened ") + KelvoDescribeWindow(wnd));
            auto& top = WS().topLevel;
            top.erase(std::remove(top.begin(), top.end(), wnd), top.end());
            top.push_back(wnd);
        }
    } else if (!show && was) {
        wnd->style &= ~WS_VISIBLE;
        wnd->proc(wnd, WM_SHOWWINDOW, FALSE, 0);
        if (wnd->isDialog)
            KelvoRecord("dialog", std::string(cmd == SW_MINIMIZE ? "minimised " : "hidden ") + KelvoDescribeWindow(wnd));
    }
    return was;
}

// TRUE only when the window and each parent up to the first non-child are visible. A child whose
// parent is gone is never visible.
BOOL IsWindowVisible(HWND wnd) {
    for (HWND w = wnd; Live(w); w = (w->style & WS_CHILD) ? w->parent : nullptr) {
        if (!(w->style & WS_VISIBLE)) return FALSE;
        if (!(w->style & WS_CHILD)) return TRUE;
    }
    return FALSE;
}

// Returns whether the window was disabled before the call.
BOOL EnableWindow(HWND wnd, BOOL enable) {
    if (!Live(wnd)) return FALSE;
    BOOL wasDisabled = (wnd->style & WS_DISABLED) ? TRUE : FALSE;
    if (enable)
        wnd->style &= ~WS_DISABLED;
    else
        wnd->style |= WS_DISABLED;
    // WM_ENABLE is sent only on a change: the window was disabled and is now enabled, or the
    // reverse.
    if (static_cast<bool>(wasDisabled) == static_cast<bool>(enable)) wnd->proc(wnd, WM_ENABLE, enable, 0);
    // Disabling the focused window leaves no window with focus.
    if (!enable && WS().focus == wnd) WS().focus = nullptr;
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND wnd) { return Live(wnd) && !(wnd->style & WS_DISABLED) ? TRUE : FALSE; }

HWND GetParent(HWND wnd) { return Live(wnd) ? wnd->parent : nullptr; }

// Climbs through child links, so a descendant at any depth counts. A window is not its own child.
BOOL IsChild(HWND parent, HWND wnd) {
    if (!Live(parent)) return FALSE;
    for (HWND w = wnd; Live(w) && (w->style & WS_CHILD); w = w->parent)
        if (w->parent == parent) return TRUE;
    return FALSE;
}

// Only direct children are searched; when ids repeat, the first wins.
HWND GetDlgItem(HWND dialog, int id) {
    if (!Live(dialog)) return nullptr;
    for (HWND c : dialog->children)
        if (c->id == id) return c;
    return nullptr;
}

int GetDlgCtrlID(HWND wnd) { return Live(wnd) ? wnd->id : 0; }

HWND SetFocus(HWND wnd) {
    HWND old = WS().focus;
    // A dead target is refused with no change, while null clears the focus.
    if (wnd && !Live(wnd)) return nullptr;
    // Setting the current focus again sends no messages.
    if (old == wnd) return old;
    // As on Windows, the new window has the focus before the old one hears that it lost it: a
    // WM_KILLFOCUS handler that moves the focus (a field refusing its value takes it back) makes the
    // old window lose it once, not again and again.
    WS().focus = wnd;
    // The top-level window remembers the control, so KelvoRunModalLoop can give it back the focus
    // later.
    if (Live(wnd)) {
        HWND top = TopLevelOf(wnd);
        if (Live(top) && top != wnd) top->lastFocus = wnd;
    }
    if (Live(old)) {
        WindowSystem& ws = WS();
        // The outer pair is saved and restored, so a SetFocus made inside a WM_KILLFOCUS handler
        // reports its own pair and then the outer one again.
        const HWND outerFrom = ws.focusFrom, outerTo = ws.focusTo;
        ws.focusFrom = old;
        ws.focusTo = wnd;
        old->proc(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(wnd), 0);
        ws.focusFrom = outerFrom;
        ws.focusTo = outerTo;
    }
    // WM_SETFOCUS is skipped when the kill handler already moved the focus elsewhere.
    if (Live(wnd) && WS().focus == wnd)
        wnd->proc(wnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(Live(old) ? old : nullptr), 0);
    return Live(old) ? old : nullptr;
}

HWND GetFocus() { return Live(WS().focus) ? WS().focus : nullptr; }

}  // extern "C"

// True only during a WM_KILLFOCUS sent by SetFocus. Windows that are no longer live come back as
// null.
bool KelvoFocusMoving(HWND* from, HWND* to) {
    if (!WS().focusFrom) return false;
    if (from) *from = Live(WS().focusFrom) ? WS().focusFrom : nullptr;
    if (to) *to = Live(WS().focusTo) ? WS().focusTo : nullptr;
    return true;
}

extern "C" {

// Scans from the topmost window. The main frame is not in topLevel and so is never returned.
HWND GetActiveWindow() {
    auto& top = WS().topLevel;
    for (auto it = top.rbegin(); it != top.rend(); ++it)
        if (((*it)->style & WS_VISIBLE) && !((*it)->style & WS_DISABLED)) return *it;
    return nullptr;
}

// A cyclic search over the dialog's direct children starting after control. With 3 children and an
// unknown control, start is 2 forward, so the first step lands at 0; backward, start is 0 and the
// first step lands at 2.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    if (!Live(dialog)) return nullptr;
    auto& kids = dialog->children;
    if (kids.empty()) return nullptr;
    auto it = std::find(kids.begin(), kids.end(), control);
    size_t n = kids.size();
    size_t start = it == kids.end() ? (previous ? 0 : n - 1) : static_cast<size_t>(it - kids.begin());
    for (size_t step = 1; step <= n; ++step) {
        size_t i = previous ? (start + n - step) % n : (start + step) % n;
        if (TakesTab(kids[i])) return kids[i];
    }
    // With no other tab stop the control itself comes back, or nullptr when it is not a child.
    return it == kids.end() ? nullptr : control;
}

BOOL SetWindowTextW(HWND wnd, LPCWSTR text) {
    if (!Live(wnd)) return FALSE;
    // A null text sets an empty one.
    return SendMessageW(wnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u"")) ? TRUE : FALSE;
}

int GetWindowTextW(HWND wnd, LPWSTR buffer, int size) {
    if (!Live(wnd) || !buffer || size <= 0) return 0;
    return static_cast<int>(SendMessageW(wnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND wnd) {
    return Live(wnd) ? static_cast<int>(SendMessageW(wnd, WM_GETTEXTLENGTH, 0, 0)) : 0;
}

// Unknown indexes read as 0.
LONG_PTR GetWindowLongPtrW(HWND wnd, int index) {
    if (!Live(wnd)) return 0;
    switch (index) {
    case GWL_STYLE: return static_cast<LONG_PTR>(wnd->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(wnd->exStyle);
    case GWLP_ID: return wnd->id;
    case GWLP_USERDATA: return wnd->userData;
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(wnd->proc);
    default: return 0;
    }
}

// The old value is read through GetWindowLongPtrW. An unknown index changes nothing and returns 0.
LONG_PTR SetWindowLongPtrW(HWND wnd, int index, LONG_PTR value) {
    if (!Live(wnd)) return 0;
    LONG_PTR old = GetWindowLongPtrW(wnd, index);
    switch (index) {
    case GWL_STYLE: wnd->style = static_cast<DWORD>(value); break;
    case GWL_EXSTYLE: wnd->exStyle = static_cast<DWORD>(value); break;
    case GWLP_ID: wnd->id = static_cast<int>(value); break;
    case GWLP_USERDATA: wnd->userData = value; break;
    case GWLP_WNDPROC: wnd->proc = reinterpret_cast<WNDPROC>(value); break;
    default: break;
    }
    return old;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND b = GetDlgItem(dialog, id);
    if (!b) return FALSE;
    SendMessageW(b, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    HWND b = GetDlgItem(dialog, id);
    return b ? static_cast<UINT>(SendMessageW(b, BM_GETCHECK, 0, 0)) : 0;
}

// Every child with an id in the range gets BM_SETCHECK, whatever its class.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
    if (!Live(dialog)) return FALSE;
    for (HWND c : dialog->children)
        if (c->id >= first && c->id <= last) SendMessageW(c, BM_SETCHECK, c->id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND c = GetDlgItem(dialog, id);
    return c ? SendMessageW(c, msg, wParam, lParam) : 0;
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) { return SetWindowTextW(GetDlgItem(dialog, id), text); }

// With no such control the buffer is still emptied, so callers never read stale text.
UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size) {
    HWND c = GetDlgItem(dialog, id);
    if (!c) {
        if (buffer && size > 0) buffer[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowTextW(c, buffer, size));
}

// The dialog stays live. ended and result are read by KelvoRunModalLoop, which is what ends the
// loop.
BOOL EndDialog(HWND dialog, INT_PTR result) {
    if (!Live(dialog) || !dialog->isDialog) return FALSE;
    dialog->ended = true;
    dialog->result = result;
    // A modal dialog goes when its loop ends; hiding it now is what the person sees.
    ShowWindow(dialog, SW_HIDE);
    return TRUE;
}

// Calls the procedure directly and synchronously; nothing passes through the queue.
LRESULT SendMessageW(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!Live(wnd) || !wnd->proc) return 0;
    return wnd->proc(wnd, msg, wParam, lParam);
}

// A null window posts a thread message, and a dead window is refused.
BOOL PostMessageW(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (wnd && !Live(wnd)) return FALSE;
    WS().queue.push_back(MSG{wnd, msg, wParam, lParam, 0, POINT{0, 0}});
    return TRUE;
}

BOOL PostThreadMessageW(DWORD, UINT msg, WPARAM wParam, LPARAM lParam) { return PostMessageW(nullptr, msg, wParam, lParam); }

// The first match in queue order wins. A null wnd matches every message, thread ones included, and
// a 0,0 filter accepts every message.
BOOL PeekMessageW(LPMSG msg, HWND wnd, UINT filterMin, UINT filterMax, UINT remove) {
    auto& q = WS().queue;
    for (auto it = q.begin(); it != q.end(); ++it) {
        if (wnd && it->hwnd != wnd) continue;
        if ((filterMin || filterMax) && (it->message < filterMin || it->message > filterMax)) continue;
        if (msg) *msg = *it;
        // The loop returns right after the erase, so the invalidated iterator is never used again.
        if (remove & PM_REMOVE) q.erase(it);
        return TRUE;
    }
    return FALSE;
}

LRESULT DispatchMessageW(const MSG* msg) {
    if (!msg || !Live(msg->hwnd)) return 0;
    return SendMessageW(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exitCode) { PostMessageW(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0); }

// Everything runs on one thread, so the id is always 1.
DWORD GetCurrentThreadId() { return 1; }

// Only WM_KEYDOWN is handled, always without Shift.
BOOL IsDialogMessageW(HWND dialog, LPMSG msg) {
    if (!Live(dialog) || !msg || msg->message != WM_KEYDOWN) return FALSE;
    return KelvoUserKey(dialog, static_cast<UINT>(msg->wParam)) ? TRUE : FALSE;
}

// Nothing is locked; the call is only recorded.
BOOL LockWindowUpdate(HWND wnd) {
    KelvoRecord("graphics", wnd ? "window updates locked" : "window updates unlocked");
    return TRUE;
}

BOOL InvalidateRect(HWND wnd, const RECT*, BOOL) { return Live(wnd) ? TRUE : FALSE; }
BOOL UpdateWindow(HWND wnd) { return Live(wnd) ? TRUE : FALSE; }

BOOL GetClientRect(HWND wnd, LPRECT rect) {
    if (!Live(wnd) || !rect) return FALSE;
    *rect = RECT{0, 0, wnd->rect.right - wnd->rect.left, wnd->rect.bottom - wnd->rect.top};
    return TRUE;
}

BOOL GetWindowRect(HWND wnd, LPRECT rect) {
    if (!Live(wnd) || !rect) return FALSE;
    *rect = wnd->rect;
    return TRUE;
}

// The handle is a pointer to a heap COLORREF. It is registered so that DeleteObject and
// KelvoBrushColor can tell it from bitmaps.
HBRUSH CreateSolidBrush(COLORREF color) {
    // The handle carries the colour; a brush owns nothing else here.
    auto* b = reinterpret_cast<HBRUSH>(new COLORREF(color));
    WS().brushes.insert(b);
    return b;
}

// Brushes are tried first; any other object goes to the bitmap code.
BOOL DeleteObject(HGDIOBJ object) {
    if (!object) return FALSE;
    auto b = static_cast<HBRUSH>(object);
    if (WS().brushes.erase(b)) {
        delete reinterpret_cast<COLORREF*>(b);
        return TRUE;
    }
    return KelvoDeleteBitmap(object) ? TRUE : FALSE;
}

int GetObjectW(HGDIOBJ object, int size, LPVOID buffer) { return KelvoGetBitmapObject(object, size, buffer); }

// Every box counts, even one answered without an agent.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    ++WS().messageBoxes;
    std::u16string t = text ? text : u"";
    std::u16string c = caption ? caption : u"Error";
    // Without an agent, MB_OK boxes answer IDOK and every other type answers IDCANCEL.
    if (!WS().agent) return (type & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
    return WS().agent->MessageBox(owner, t, c, type);
}

}  // extern "C"

// An unknown or deleted brush reads as colour 0.
COLORREF KelvoBrushColor(HBRUSH brush) {
    if (!brush || !WS().brushes.count(brush)) return 0;
    return *reinterpret_cast<COLORREF*>(brush);
}

// ---- the person at the keyboard and mouse ----

bool KelvoUserFocus(HWND control) {
    // Only a visible, enabled control can take the focus from the user.
    if (!Live(control) || !IsWindowVisible(control) || !IsWindowEnabled(control)) return false;
    SetFocus(control);
    return true;
}

namespace {

void RecordLostPress(HWND control, const char* press) {
    KelvoRecord("dialog", std::string(press) + " control " + std::to_string(control->id) +
                              " lost: the control it left interrupted the press");
}

}  // namespace

// A press moves the focus first. If the handler of the control being left keeps the focus,
// destroys this control or shows a message box, the press is lost and recorded.
bool KelvoPressTakesFocus(HWND control) {
    if (!Live(control)) return false;
    if (WS().focus == control) return true;
    // The count before the focus change, to spot a message box shown during it.
    const unsigned boxes = WS().messageBoxes;
    SetFocus(control);
    if (!Live(control)) return false;
    if (WS().focus != control || WS().messageBoxes != boxes) {
        RecordLostPress(control, "click on");
        return false;
    }
    return true;
}

// Returns false only when the control cannot be clicked at all; a press lost on the way still
// counts as handled.
bool KelvoUserClick(HWND control) {
    if (!Live(control) || !IsWindowVisible(control) || !IsWindowEnabled(control)) return false;
    std::u16string cls = Lower(control->className);
    if (cls == u"button") {
        DWORD type = control->style & BS_TYPEMASK;
        // A group box takes no focus and goes straight to BM_CLICK. Any other button clicks only
        // when the press kept the focus.
        if (type != BS_GROUPBOX && !KelvoPressTakesFocus(control)) return true;
        SendMessageW(control, BM_CLICK, 0, 0);
        return true;
    }
    SetFocus(control);
    // Only a static with SS_NOTIFY tells its parent about the click, and only if focus handling
    // left it live.
    if (Live(control) && cls == u"static" && (control->style & SS_NOTIFY)) KelvoNotifyParent(control, STN_CLICKED);
    return true;
}

// Returns false only for an edit that cannot be used. A press lost on the way still returns true,
// and nothing is typed.
bool KelvoUserType(HWND edit, const std::u16string& text) {
    if (!Live(edit) || !IsWindowVisible(edit) || !IsWindowEnabled(edit)) return false;
    // Typing starts with a press into the field, which the field being left can interrupt. A message
    // it shows meanwhile takes that click, but when the focus ends in this field the keys go there.
    if (WS().focus != edit) {
        SetFocus(edit);
        if (!Live(edit)) return true;
        if (WS().focus != edit) {
            RecordLostPress(edit, "typing into");
            return true;
        }
    }
    // Typing over the whole content, as after a select-all; an empty text is the Delete key.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    // After the select-all, the first character replaces the whole content and later ones are
    // added to it.
    if (text.empty()) SendMessageW(edit, WM_KEYDOWN, VK_DELETE, 0);
    for (size_t i = 0; i < text.size() && Live(edit); ++i) {
        if (text[i] == u'\n' && i > 0 && text[i - 1] == u'\r') continue;  // one line break, one key
        SendMessageW(edit, WM_CHAR, text[i], 0);
    }
    return true;
}

// Keys are handled as the dialog manager does. A focus outside this dialog counts as none.
// WM_GETDLGCODE lets the focused control claim Tab or Enter for itself.
bool KelvoUserKey(HWND dialog, UINT vk, bool shift) {
    if (!Live(dialog)) return false;
    HWND focus = GetFocus();
    if (focus && TopLevelOf(focus) != dialog) focus = nullptr;
    LRESULT code = focus ? SendMessageW(focus, WM_GETDLGCODE, vk, 0) : 0;
    switch (vk) {
    case VK_TAB:
        // Tab goes to the control only if it wants tabs; otherwise it moves the focus, backwards
        // with Shift.
        if (code & DLGC_WANTTAB) break;
        SendMessageW(dialog, WM_NEXTDLGCTL, shift ? 1 : 0, 0);
        return true;
    case VK_RETURN: {
        if (code & DLGC_WANTALLKEYS) break;
        int id;
        // A focused push button answers Enter with its own id; otherwise the dialog's default id
        // is used.
        if (focus && (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)))
            id = focus->id;
        else
            id = LOWORD(SendMessageW(dialog, DM_GETDEFID, 0, 0));
        HWND button = GetDlgItem(dialog, id);
        if (button && !IsWindowEnabled(button)) return true;  // a disabled default button only beeps
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        return true;
    }
    case VK_ESCAPE: {
        HWND button = GetDlgItem(dialog, IDCANCEL);
        if (button && !IsWindowEnabled(button)) return true;
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        return true;
    }
    case VK_SPACE:
        if (focus && Lower(focus->className) == u"button") {
            SendMessageW(focus, BM_CLICK, 0, 0);
            return true;
        }
        break;
    default:
        break;
    }
    // Other keys, and ones a control claimed, go to the focused control; with no focus the key is
    // not handled.
    if (focus) {
        SendMessageW(focus, WM_KEYDOWN, vk, 0);
        return true;
    }
    return false;
}

// Dispatches window messages in order until none remain, including ones posted while dispatching.
// Thread messages stay queued.
void KelvoDispatchWindowMessages() {
    auto& q = WS().queue;
    for (;;) {
        // Each round searches from the front, so a message posted by a handler is still found.
        auto it = std::find_if(q.begin(), q.end(), [](const MSG& m) { return m.hwnd != nullptr; });
        if (it == q.end()) return;
        MSG m = *it;
        q.erase(it);
        DispatchMessageW(&m);
    }
}

// Takes the oldest thread message and leaves window messages in place.
bool KelvoTakeThreadMessage(MSG* msg) {
    auto& q = WS().queue;
    auto it = std::find_if(q.begin(), q.end(), [](const MSG& m) { return m.hwnd == nullptr; });
    if (it == q.end()) return false;
    if (msg) *msg = *it;
    q.erase(it);
    return true;
}

// Returns -1 for a dead dialog. The owner is disabled only when it was enabled, and only in that
// case is it re-enabled afterwards.
INT_PTR KelvoRunModalLoop(HWND dialog) {
    if (!Live(dialog)) return -1;
    dialog->modal = true;
    HWND owner = dialog->parent;
    bool ownerWasEnabled = Live(owner) && IsWindowEnabled(owner);
    if (ownerWasEnabled) EnableWindow(owner, FALSE);
    ShowWindow(dialog, SW_SHOW);
    int idle = 0;
    while (Live(dialog) && !dialog->ended) {
        KelvoDispatchWindowMessages();
        if (!Live(dialog) || dialog->ended) break;
        // Any action by the agent resets the idle count, so a dialog is closed only after a round
        // in which nothing happened.
        bool acted = WS().agent && WS().agent->ModalStep(dialog);
        if (acted) {
            idle = 0;
            continue;
        }
        // Nobody is left to answer the dialog: close it as its window's close box would, and if the
        // dialog refuses to go, end it anyway rather than wait forever.
        if (++idle == 1) {
            // The first idle round sends WM_CLOSE, which the default dialog procedure turns into
            // an IDCANCEL command.
            KelvoRecord("host", "no user action left: closing " + KelvoDescribeWindow(dialog));
            SendMessageW(dialog, WM_CLOSE, 0, 0);
        } else {
            // Later idle rounds end the dialog with IDCANCEL, even if it ignored the close.
            EndDialog(dialog, IDCANCEL);
        }
    }
    // A dialog that was destroyed instead of ended counts as cancelled.
    INT_PTR result = Live(dialog) ? dialog->result : IDCANCEL;
    if (ownerWasEnabled && Live(owner)) EnableWindow(owner, TRUE);
    // The window active again (the owner, else the topmost one left) gets the focus back in the
    // control that had it, as the dialog manager gives it back on activation.
    HWND focus = GetFocus();
    // The focus is moved back only when none is left, or when it still sits in the dialog being
    // left.
    if (!focus || TopLevelOf(focus) == dialog) {
        HWND active = Live(owner) && IsWindowVisible(owner) && IsWindowEnabled(owner) ? owner : GetActiveWindow();
        // The dialog itself, if still live, is never the window that gets the focus back.
        if (active == dialog) active = nullptr;
        HWND control = Live(active) ? active->lastFocus : nullptr;
        if (Live(control) && IsChild(active, control) && IsWindowVisible(control) && IsWindowEnabled(control))
            SetFocus(control);
    }
    return result;
}
