// The basic control classes of the dialog manager: Button, Edit and Static.
#include <afxwin.h>

#include <algorithm>

#include "win/user.h"
#include "win/wndimpl.h"

namespace {

// The image of a button or static control: one handle, of the type it was set with.
struct ImageSlot {
    HANDLE image = nullptr;
    UINT imageType = IMAGE_BITMAP;

    // Answers the image it replaces.
    LRESULT Set(UINT type, HANDLE handle) {
        HANDLE old = image;
        image = handle;
        imageType = type;
        return reinterpret_cast<LRESULT>(old);
    }
    LRESULT Get(UINT type) const { return type == imageType ? reinterpret_cast<LRESULT>(image) : 0; }
};

struct ButtonState : ImageSlot {
    UINT check = BST_UNCHECKED;
    bool pushed = false;
};

// Only the bits under BS_TYPEMASK name the kind of button; the window styles in the same word do
// not change it.
DWORD ButtonType(HWND w) { return w->style & BS_TYPEMASK; }

bool IsRadio(HWND w) { return ButtonType(w) == BS_RADIOBUTTON || ButtonType(w) == BS_AUTORADIOBUTTON; }

// The radio buttons of w's group: from the group's first control (WS_GROUP) to the next one.
std::vector<HWND> RadioGroup(HWND w) {
    // Empty when the button has no parent or is not among its parent's children.
    std::vector<HWND> group;
    if (!w->parent) return group;
    auto& kids = w->parent->children;
    auto it = std::find(kids.begin(), kids.end(), w);
    if (it == kids.end()) return group;
    // A control that has WS_GROUP starts its own group, so the walk back stops on it. With
    // children A (WS_GROUP, radio), B (radio), C (check box), D (WS_GROUP, radio), the group of B
    // is A and B: C is skipped and D ends the walk.
    auto first = it;
    while (first != kids.begin() && !((*first)->style & WS_GROUP)) --first;
    for (auto i = first; i != kids.end(); ++i) {
        if (i != first && ((*i)->style & WS_GROUP)) break;
        if (IsRadio(*i)) group.push_back(*i);
    }
    return group;
}

LRESULT ButtonProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    // A null state hands the message to DefWindowProcW; once a state exists, WM_CREATE answers 0
    // and goes no further.
    auto* s = w->ControlState<ButtonState>(msg);
    if (!s || msg == WM_CREATE) return s ? 0 : DefWindowProcW(w, msg, wParam, lParam);
    switch (msg) {
    case BM_GETCHECK:
        return s->check;
    case BM_SETCHECK: {
        // As Windows does, a state the button cannot show becomes its highest one.
        const WPARAM highest = ButtonType(w) == BS_3STATE || ButtonType(w) == BS_AUTO3STATE ? BST_INDETERMINATE : BST_CHECKED;
        // A three-state button keeps BST_INDETERMINATE. A plain check box sent BST_INDETERMINATE
        // (2) stores BST_CHECKED (1), and larger values are clamped the same way.
        s->check = static_cast<UINT>(std::min(wParam, highest));
        return 0;
    }
    case BM_GETSTATE:
        // The pushed flag is reported as the 0x0004 bit next to the check value.
        return s->check | (s->pushed ? 0x0004 : 0);
    case BM_SETSTATE:
        s->pushed = wParam != 0;
        return 0;
    case BM_SETSTYLE:
        // Only the low word, the button's own style, is replaced; window styles in the high word
        // such as WS_GROUP and WS_DISABLED are kept.
        w->style = (w->style & ~0xFFFFu) | (static_cast<DWORD>(wParam) & 0xFFFFu);
        return 0;
    case BM_SETIMAGE:
        // The previous image is answered to the caller and is not freed here.
        return s->Set(static_cast<UINT>(wParam), reinterpret_cast<HANDLE>(lParam));
    case BM_GETIMAGE:
        return s->Get(static_cast<UINT>(wParam));
    case BM_CLICK: {
        // A disabled button neither changes state nor notifies its parent.
        if (w->style & WS_DISABLED) return 0;
        DWORD type = ButtonType(w);
        if (type == BS_AUTOCHECKBOX) {
            s->check = s->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
        } else if (type == BS_AUTO3STATE) {
            // Each click moves the state one step: unchecked, checked, indeterminate, then
            // unchecked again.
            s->check = (s->check + 1) % 3;
        } else if (type == BS_AUTORADIOBUTTON) {
            // The other buttons are cleared through SendMessageW, so each one runs its own window
            // procedure. The group includes this button, which is skipped and then checked last.
            for (HWND r : RadioGroup(w))
                if (r != w) SendMessageW(r, BM_SETCHECK, BST_UNCHECKED, 0);
            s->check = BST_CHECKED;
        }
        // Every kind of button reports the click, including plain push buttons whose state nothing
        // here changes.
        KelvoNotifyParent(w, BN_CLICKED);
        return 0;
    }
    case WM_GETDLGCODE: {
        DWORD type = ButtonType(w);
        // The default push button is tested first, so it never falls through to the generic button
        // code.
        if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (type == BS_PUSHBUTTON || type == BS_OWNERDRAW || type == BS_USERBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        if (IsRadio(w)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
        if (type == BS_GROUPBOX) return DLGC_STATIC;
        return DLGC_BUTTON;
    }
    default:
        return DefWindowProcW(w, msg, wParam, lParam);
    }
}

struct EditState {
    size_t selStart = 0;
    // selStart may be larger than selEnd after EM_SETSEL; EditReplaceSelection orders the two
    // before use.
    size_t selEnd = 0;
    size_t limit = 0;  // 0: the largest a control holds
    bool modified = false;
};

size_t EditLimit(HWND w, const EditState& s) {
    if (s.limit) return s.limit;
    // These limits are counts of UTF-16 units: 0x7FFFFFFE for a multi-line control and 0x7FFE for
    // a single-line one.
    return (w->style & ES_MULTILINE) ? 0x7FFFFFFE : 0x7FFE;
}

void EditChanged(HWND w) {
    KelvoNotifyParent(w, EN_UPDATE);
    // The parent's EN_UPDATE handler may destroy the control, so EN_CHANGE is sent only while the
    // window still exists.
    if (IsWindow(w)) KelvoNotifyParent(w, EN_CHANGE);
}

// Replaces the selection with text as a person's typing does: within the limit, upper or lower case
// and digits only where the style says so.
void EditReplaceSelection(HWND w, EditState& s, std::u16string text) {
    // Digits are filtered before case is changed. With both case styles set, lower case wins
    // because it is applied last.
    if (w->style & ES_NUMBER)
        text.erase(std::remove_if(text.begin(), text.end(), [](char16_t c) { return c < u'0' || c > u'9'; }), text.end());
    if (w->style & ES_UPPERCASE)
        for (auto& c : text) c = static_cast<char16_t>(towupper(c));
    if (w->style & ES_LOWERCASE)
        for (auto& c : text) c = static_cast<char16_t>(towlower(c));
    size_t a = std::min(s.selStart, s.selEnd), b = std::max(s.selStart, s.selEnd);
    // The selection is clamped to the text because it may lie beyond text that was shortened
    // afterwards.
    a = std::min(a, w->text.size());
    b = std::min(b, w->text.size());
    // The room is the limit less the text that survives the replacement. With a limit of 10, 8
    // units of text and 2 of them selected, 6 remain, so the room is 4. The inner min keeps the
    // unsigned subtraction from wrapping when the text is already over the limit, which WM_SETTEXT
    // allows; the room is then 0.
    size_t room = EditLimit(w, s) - std::min(EditLimit(w, s), w->text.size() - (b - a));
    bool cut = text.size() > room;
    if (cut) text.resize(room);
    w->text.replace(a, b - a, text);
    s.selStart = s.selEnd = a + text.size();
    s.modified = true;
    EditChanged(w);
    // EN_MAXTEXT follows EN_CHANGE and is sent only when typed or pasted text was cut to fit.
    if (cut && IsWindow(w)) KelvoNotifyParent(w, EN_MAXTEXT);
}

LRESULT EditProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* s = w->ControlState<EditState>(msg);
    if (!s || msg == WM_CREATE) return s ? 0 : DefWindowProcW(w, msg, wParam, lParam);
    switch (msg) {
    case WM_SETTEXT:
        // Set text bypasses the number and case filters and the limit. A null lParam empties the
        // control.
        w->text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
        s->selStart = s->selEnd = 0;
        s->modified = false;
        EditChanged(w);
        return TRUE;
    case WM_CHAR: {
        if (w->style & ES_READONLY) return 0;
        char16_t c = static_cast<char16_t>(wParam);
        if (c == VK_BACK) {
            // With no selection, the selection is widened one unit back so the replacement removes
            // it; at the start of the text nothing is widened.
            if (s->selStart == s->selEnd && s->selStart > 0) --s->selStart;
            EditReplaceSelection(w, *s, u"");
        } else if (c == u'\r' || c == u'\n') {
            // A single-line control drops Enter; a multi-line one inserts the CR LF pair.
            if (w->style & ES_MULTILINE) EditReplaceSelection(w, *s, u"\r\n");
        } else if (c >= 0x20 || c == u'\t') {
            EditReplaceSelection(w, *s, std::u16string(1, c));
        }
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == VK_DELETE && !(w->style & ES_READONLY)) {
            // Delete widens an empty selection one unit forward unless the caret is at the end.
            if (s->selStart == s->selEnd && s->selEnd < w->text.size()) ++s->selEnd;
            EditReplaceSelection(w, *s, u"");
        }
        return 0;
    case EM_SETSEL: {
        auto a = static_cast<intptr_t>(wParam), b = static_cast<intptr_t>(lParam);
        size_t n = w->text.size();
        if (a < 0) {
            // A negative start collapses the selection to the end of the text. A negative end
            // selects to the end, so (0, -1) selects everything. Other values are clamped, so for
            // 5 units of text (2, 9) becomes 2 to 5.
            s->selStart = s->selEnd = n;  // -1 removes the selection
        } else {
            s->selStart = std::min(static_cast<size_t>(a), n);
            s->selEnd = b < 0 ? n : std::min(static_cast<size_t>(b), n);
        }
        return 0;
    }
    case EM_GETSEL:
        if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(s->selStart);
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(s->selEnd);
        // MAKELONG keeps the low 16 bits of each position, so larger positions can be read in full
        // only through the pointers.
        return MAKELONG(s->selStart, s->selEnd);
    case EM_LIMITTEXT:
        // Zero restores the default limit. Text already longer than a new limit is not cut.
        s->limit = static_cast<size_t>(wParam);
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(EditLimit(w, *s));
    case EM_GETMODIFY:
        return s->modified ? TRUE : FALSE;
    case EM_SETMODIFY:
        s->modified = wParam != 0;
        return 0;
    case EM_SETREADONLY:
        if (wParam)
            w->style |= ES_READONLY;
        else
            w->style &= ~ES_READONLY;
        return TRUE;
    case WM_SETFOCUS:
        KelvoNotifyParent(w, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        KelvoNotifyParent(w, EN_KILLFOCUS);
        return 0;
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        // A multi-line control takes every key except Tab, Escape and, unless ES_WANTRETURN is
        // set, Return, which is left to the dialog. A single-line control never takes every key.
        if ((w->style & ES_MULTILINE) && (wParam != VK_RETURN || (w->style & ES_WANTRETURN)) && wParam != VK_TAB &&
            wParam != VK_ESCAPE)
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    default:
        return DefWindowProcW(w, msg, wParam, lParam);
    }
}

struct StaticState : ImageSlot {};

LRESULT StaticProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* s = w->ControlState<StaticState>(msg);
    if (!s || msg == WM_CREATE) return s ? 0 : DefWindowProcW(w, msg, wParam, lParam);
    switch (msg) {
    case STM_SETIMAGE:
        return s->Set(static_cast<UINT>(wParam), reinterpret_cast<HANDLE>(lParam));
    case STM_GETIMAGE:
        return s->Get(static_cast<UINT>(wParam));
    case STM_SETICON:
        // An icon's handle comes in wParam, not lParam, and is stored with the type IMAGE_ICON.
        // STM_GETICON then answers 0 if the last image was set as a bitmap.
        return s->Set(IMAGE_ICON, reinterpret_cast<HANDLE>(wParam));
    case STM_GETICON:
        return s->Get(IMAGE_ICON);
    case WM_SETTEXT: {
        // The default handler runs first so that w->text already holds the new text when it is
        // recorded.
        const LRESULT set = DefWindowProcW(w, msg, wParam, lParam);
        // What a program writes into a dialog's static is what a person reads there.
        if (w->parent && w->parent->isDialog && !w->parent->destroying)
            KelvoRecord("dialog", KelvoDescribeWindow(w) + " of " + KelvoDescribeWindow(w->parent) + " shows " +
                                      KelvoQuote(KelvoUtf16ToUtf8(w->text)));
        return set;
    }
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    default:
        return DefWindowProcW(w, msg, wParam, lParam);
    }
}

struct Registrar {
    // The three classes are registered when this file's static objects are initialised.
    Registrar() {
        KelvoRegisterClass(u"Button", ButtonProc);
        KelvoRegisterClass(u"Edit", EditProc);
        KelvoRegisterClass(u"Static", StaticProc);
    }
} registrar;

}  // namespace
