// The "ToolbarWindow32" class: buttons with command ids and states; a click sends the command to the
// toolbar's parent.
#include <afxwin.h>

#include <algorithm>

#include "win/commctrl.h"
#include "win/user.h"
#include "win/usercontrols.h"
#include "win/wndimpl.h"

namespace {

// One toolbar entry. Separators are entries too, marked by TBSTYLE_SEP, and no command lookup ever
// returns them. A new Button starts enabled.
struct Button {
    int command = 0;
    int bitmap = 0;
    BYTE state = TBSTATE_ENABLED;
    BYTE style = TBSTYLE_BUTTON;
};

// buttonSize feeds TB_GETITEMRECT and TB_GETBUTTONSIZE; bitmapSize is set by TB_SETBITMAPSIZE.
struct ToolbarState {
    std::vector<Button> buttons;
    SIZE buttonSize{23, 22};
    SIZE bitmapSize{16, 15};
};

// Returns nullptr for windows of any other class, and before the toolbar's state exists, so public
// helpers can be handed any HWND.
ToolbarState* StateOf(HWND w) {
    if (!KelvoIsClass(w, TOOLBARCLASSNAMEW) || !w->state) return nullptr;
    return w->State<ToolbarState>();
}

// The first non-separator with that command wins, so a duplicate command id is only reachable
// through its first button. Returns -1 when none matches.
int IndexOf(const ToolbarState& s, int command) {
    for (size_t i = 0; i < s.buttons.size(); ++i)
        if (!(s.buttons[i].style & TBSTYLE_SEP) && s.buttons[i].command == command) return static_cast<int>(i);
    return -1;
}

Button* Find(ToolbarState& s, int command) {
    int i = IndexOf(s, command);
    return i < 0 ? nullptr : &s.buttons[static_cast<size_t>(i)];
}

Button FromTb(const TBBUTTON& b) {
    Button button;
    button.command = b.idCommand;
    button.bitmap = b.iBitmap;
    button.state = b.fsState;
    button.style = b.fsStyle;
    return button;
}

// Sets or clears a state bit of a button; FALSE when there is no such button.
LRESULT SetBit(ToolbarState& s, WPARAM command, BYTE bit, bool on) {
    // With ENABLED|CHECKED, clearing CHECKED leaves ENABLED and setting ENABLED again changes
    // nothing.
    Button* b = Find(s, static_cast<int>(command));
    if (!b) return FALSE;
    b->state = static_cast<BYTE>(on ? (b->state | bit) : (b->state & ~bit));
    return TRUE;
}

LRESULT CALLBACK ToolbarProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    ToolbarState* s = w->ControlState<ToolbarState>(msg);
    // Until the state exists, messages go to DefWindowProcW. WM_CREATE answers 0 once it does,
    // which lets creation go on.
    if (!s || msg == WM_CREATE) return s ? 0 : DefWindowProcW(w, msg, wParam, lParam);
    switch (msg) {
    case TB_BUTTONSTRUCTSIZE:
        return 0;
    case TB_ADDBUTTONSW: {
        // wParam is the number of TBBUTTON structures at lParam; they are appended in order.
        auto* buttons = reinterpret_cast<const TBBUTTON*>(lParam);
        if (!buttons) return FALSE;
        for (WPARAM i = 0; i < wParam; ++i) s->buttons.push_back(FromTb(buttons[i]));
        return TRUE;
    }
    case TB_INSERTBUTTONW: {
        auto* button = reinterpret_cast<const TBBUTTON*>(lParam);
        if (!button) return FALSE;
        // An index past the end appends the button.
        size_t at = std::min(static_cast<size_t>(wParam), s->buttons.size());
        s->buttons.insert(s->buttons.begin() + static_cast<std::ptrdiff_t>(at), FromTb(*button));
        return TRUE;
    }
    case TB_DELETEBUTTON:
        // TB_DELETEBUTTON takes an index, whereas the enable, check and state messages take a
        // command id.
        if (wParam >= s->buttons.size()) return FALSE;
        s->buttons.erase(s->buttons.begin() + static_cast<std::ptrdiff_t>(wParam));
        return TRUE;
    case TB_BUTTONCOUNT:
        return static_cast<LRESULT>(s->buttons.size());
    case TB_GETBUTTON: {
        auto* out = reinterpret_cast<TBBUTTON*>(lParam);
        if (!out || wParam >= s->buttons.size()) return FALSE;
        const Button& b = s->buttons[wParam];
        *out = TBBUTTON{};
        out->idCommand = b.command;
        out->iBitmap = b.bitmap;
        out->fsState = b.state;
        out->fsStyle = b.style;
        return TRUE;
    }
    case TB_COMMANDTOINDEX:
        return IndexOf(*s, static_cast<int>(wParam));
    case TB_ENABLEBUTTON:
        // A nonzero LOWORD(lParam) sets the bit and zero clears it.
        return SetBit(*s, wParam, TBSTATE_ENABLED, LOWORD(lParam) != 0);
    case TB_CHECKBUTTON:
        return SetBit(*s, wParam, TBSTATE_CHECKED, LOWORD(lParam) != 0);
    case TB_PRESSBUTTON:
        return SetBit(*s, wParam, TBSTATE_PRESSED, LOWORD(lParam) != 0);
    case TB_HIDEBUTTON:
        return SetBit(*s, wParam, TBSTATE_HIDDEN, LOWORD(lParam) != 0);
    case TB_ISBUTTONENABLED: {
        Button* b = Find(*s, static_cast<int>(wParam));
        return b && (b->state & TBSTATE_ENABLED) ? TRUE : FALSE;
    }
    case TB_ISBUTTONCHECKED: {
        Button* b = Find(*s, static_cast<int>(wParam));
        return b && (b->state & TBSTATE_CHECKED) ? TRUE : FALSE;
    }
    case TB_ISBUTTONHIDDEN: {
        Button* b = Find(*s, static_cast<int>(wParam));
        return b && (b->state & TBSTATE_HIDDEN) ? TRUE : FALSE;
    }
    case TB_GETSTATE: {
        Button* b = Find(*s, static_cast<int>(wParam));
        // -1 tells "no such command" apart from any real state byte.
        return b ? b->state : -1;
    }
    case TB_SETSTATE: {
        Button* b = Find(*s, static_cast<int>(wParam));
        if (!b) return FALSE;
        b->state = static_cast<BYTE>(LOWORD(lParam));
        return TRUE;
    }
    case TB_SETBUTTONSIZE:
        // lParam packs the width in the low word and the height in the high word.
        s->buttonSize = SIZE{LOWORD(lParam), HIWORD(lParam)};
        return TRUE;
    case TB_SETBITMAPSIZE:
        s->bitmapSize = SIZE{LOWORD(lParam), HIWORD(lParam)};
        return TRUE;
    case TB_GETBUTTONSIZE:
        return MAKELONG(s->buttonSize.cx, s->buttonSize.cy);
    case TB_AUTOSIZE:
        return 0;
    case TB_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (!rect || wParam >= s->buttons.size()) return FALSE;
        int x = 0;
        // Positions add up the widths of earlier entries: 8 for a separator, buttonSize.cx for a
        // button. With the default 23x22, entry 2 after a button and a separator starts at 31 and
        // gets {31, 0, 54, 22}.
        for (size_t i = 0; i < wParam; ++i) x += (s->buttons[i].style & TBSTYLE_SEP) ? 8 : s->buttonSize.cx;
        int width = (s->buttons[wParam].style & TBSTYLE_SEP) ? 8 : s->buttonSize.cx;
        *rect = RECT{x, 0, x + width, s->buttonSize.cy};
        return TRUE;
    }
    default:
        return DefWindowProcW(w, msg, wParam, lParam);
    }
}

// This static object registers the class name during static initialisation of this file.
struct Registrar {
    Registrar() { KelvoRegisterClass(u"ToolbarWindow32", ToolbarProc); }
} registrar;

}  // namespace

// Only the dialog's direct children are searched, and the first toolbar found is returned.
HWND KelvoFindToolbar(HWND dialog) {
    if (!IsWindow(dialog)) return nullptr;
    for (HWND c : dialog->children)
        if (StateOf(c)) return c;
    return nullptr;
}

bool KelvoUserClickToolbarButton(HWND toolbar, int command) {
    ToolbarState* s = StateOf(toolbar);
    if (!s || !IsWindowVisible(toolbar) || !IsWindowEnabled(toolbar)) return false;
    Button* b = Find(*s, command);
    // A click is refused when the toolbar is hidden or disabled, or the button is missing,
    // disabled or hidden. A check-style button toggles before the parent hears the command, so the
    // handler reads the new state.
    if (!b || !(b->state & TBSTATE_ENABLED) || (b->state & TBSTATE_HIDDEN)) return false;
    if (b->style & TBSTYLE_CHECK) b->state ^= TBSTATE_CHECKED;
    // Toolbar buttons take no focus: the command reaches the parent with the focus where it was.
    SendMessageW(GetParent(toolbar), WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), reinterpret_cast<LPARAM>(toolbar));
    return true;
}

std::vector<KelvoToolbarButton> KelvoToolbarButtons(HWND toolbar) {
    std::vector<KelvoToolbarButton> out;
    ToolbarState* s = StateOf(toolbar);
    if (!s) return out;
    // Separators report command 0 so that positions in the list still match toolbar indexes.
    for (const Button& b : s->buttons)
        out.push_back(KelvoToolbarButton{(b.style & TBSTYLE_SEP) ? 0 : b.command, (b.state & TBSTATE_ENABLED) != 0,
                                         (b.state & TBSTATE_HIDDEN) != 0});
    return out;
}
