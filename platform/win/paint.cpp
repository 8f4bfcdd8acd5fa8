// Painting a control: the WM_CTLCOLOR* question to its parent and the colours it gets back.
#include <afxwin.h>

#include <cstdio>
#include <set>

#include "win/lists.h"
#include "win/wndimpl.h"

// A device context of a paint: the colours a WM_CTLCOLOR* handler may set.
struct HDC__ {
    COLORREF text;
    COLORREF back;
    int mode;
};

namespace {

constexpr COLORREF kWindowColor = RGB(255, 255, 255);  // COLOR_WINDOW: edits and lists
constexpr COLORREF kFaceColor = RGB(240, 240, 240);    // COLOR_3DFACE: dialogs, statics, buttons
constexpr COLORREF kTextColor = RGB(0, 0, 0);          // COLOR_WINDOWTEXT

std::set<HDC>& LiveContexts() {
    static auto* set = new std::set<HDC>;
    return *set;
}

// The message a control of this kind sends, as Windows chooses it: read-only and disabled edits
// and check boxes paint like statics.
UINT CtlColorMessage(HWND w) {
    if (w->isDialog) return WM_CTLCOLORDLG;
    if (KelvoIsClass(w, u"edit"))
        return (w->style & ES_READONLY) || (w->style & WS_DISABLED) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
    if (KelvoIsClass(w, u"listbox")) return WM_CTLCOLORLISTBOX;
    if (KelvoIsClass(w, u"combobox")) return (w->style & 0x3) == CBS_DROPDOWNLIST ? WM_CTLCOLORLISTBOX : WM_CTLCOLOREDIT;
    if (KelvoIsClass(w, u"scrollbar")) return WM_CTLCOLORSCROLLBAR;
    if (KelvoIsClass(w, u"button")) {
        DWORD type = w->style & BS_TYPEMASK;
        if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW) return WM_CTLCOLORBTN;
    }
    return WM_CTLCOLORSTATIC;
}

std::string Hex(COLORREF c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
    return buf;
}

}  // namespace

KelvoPaintResult KelvoPaintControl(HWND control) {
    KelvoPaintResult r;
    if (!IsWindow(control)) return r;
    HWND asked = control->isDialog ? control : control->parent;
    if (!IsWindow(asked)) return r;
    r.message = CtlColorMessage(control);
    COLORREF face = r.message == WM_CTLCOLOREDIT || r.message == WM_CTLCOLORLISTBOX ? kWindowColor : kFaceColor;
    HDC__ dc{kTextColor, face, OPAQUE};
    LiveContexts().insert(&dc);
    LRESULT brush = SendMessageW(asked, r.message, reinterpret_cast<WPARAM>(&dc), reinterpret_cast<LPARAM>(control));
    LiveContexts().erase(&dc);
    r.painted = true;
    r.brush = reinterpret_cast<HBRUSH>(brush);
    r.background = r.brush ? KelvoBrushColor(r.brush) : face;
    r.textColor = dc.text;
    r.textBackground = dc.back;
    r.backgroundMode = dc.mode;
    return r;
}

std::string KelvoDescribePaint(const KelvoPaintResult& paint) {
    if (!paint.painted) return "not painted";
    std::string s = "background " + Hex(paint.background) + (paint.brush ? " (brush)" : " (system)");
    s += ", text " + Hex(paint.textColor) + " on " +
         (paint.backgroundMode == TRANSPARENT ? std::string("transparent") : Hex(paint.textBackground));
    return s;
}

void KelvoDcToCDC(HDC dc, CDC& mfc) {
    if (!dc || !LiveContexts().count(dc)) return;
    mfc.m_hDC = dc;
    mfc.SetTextColor(dc->text);
    mfc.SetBkColor(dc->back);
    mfc.SetBkMode(dc->mode);
}

void KelvoDcFromCDC(HDC dc, const CDC& mfc) {
    if (!dc || !LiveContexts().count(dc)) return;
    dc->text = mfc.GetTextColor();
    dc->back = mfc.GetBkColor();
    dc->mode = mfc.GetBkMode();
}
