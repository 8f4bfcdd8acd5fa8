// Moving the focus: the order in which the two windows hear of it, and a window that takes the
// focus elsewhere while it loses it, as dialog validation does.
#include <afxwin.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win/commctrl.h"
#include "win/lists.h"
#include "win/user.h"
#include "win/usercontrols.h"
#include "win/wndimpl.h"

namespace {

std::vector<std::string> g_heard;
HWND g_sendFocusTo = nullptr;  // where a window losing the focus sends it

LRESULT CALLBACK FieldProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_KILLFOCUS) {
        g_heard.push_back("kill " + std::to_string(GetDlgCtrlID(w)) + " focus " + std::to_string(GetDlgCtrlID(GetFocus())));
        if (g_sendFocusTo && g_heard.size() < 50) SetFocus(g_sendFocusTo);
        return 0;
    }
    if (msg == WM_SETFOCUS) {
        g_heard.push_back("set " + std::to_string(GetDlgCtrlID(w)));
        return 0;
    }
    return DefWindowProcW(w, msg, wParam, lParam);
}

TEST(Focus, MovesBeforeTheOldWindowHearsAndAFocusSentBackFromThereEndsTheMove) {
    KelvoRegisterClass(u"FocusTestField", FieldProc);
    HWND top = KelvoCreateWindow(u"FocusTestField", u"top", WS_POPUP | WS_VISIBLE, 0, 0, nullptr, nullptr, RECT{0, 0, 100, 100});
    HWND field[4] = {};
    for (int id = 1; id <= 3; ++id)
        field[id] = KelvoCreateWindow(u"FocusTestField", u"", WS_CHILD | WS_VISIBLE, 0, id, top, nullptr, RECT{0, 0, 10, 10});
    const struct {
        HWND sendTo;  // what field 1 does when it loses the focus
        int focusAfter;
        std::vector<std::string> heard;
    } cases[] = {
        {nullptr, 2, {"kill 1 focus 2", "set 2"}},
        // Validation of field 3 fails while field 1 loses the focus: the focus goes to 3 once.
        {field[3], 3, {"kill 1 focus 2", "kill 2 focus 3", "set 3"}},
        {field[1], 1, {"kill 1 focus 2", "kill 2 focus 1", "set 1"}},
    };
    for (const auto& c : cases) {
        g_sendFocusTo = nullptr;
        SetFocus(field[1]);
        g_heard.clear();
        g_sendFocusTo = c.sendTo;
        SetFocus(field[2]);
        g_sendFocusTo = nullptr;
        EXPECT_EQ(GetFocus(), field[c.focusAfter]);
        EXPECT_EQ(g_heard, c.heard);
    }
    DestroyWindow(top);
}

// A field's answer to losing the focus while the person presses a button.
enum class OnLeave { LetGo, TakeItBack, ShowMessage };
OnLeave g_onLeave = OnLeave::LetGo;
int g_clicks = 0;

int g_checks = 0;  // times the field heard that it lost the focus

LRESULT CALLBACK CheckedFieldProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_KILLFOCUS) {
        ++g_checks;
        if (g_onLeave == OnLeave::TakeItBack) SetFocus(w);
        if (g_onLeave == OnLeave::ShowMessage) MessageBoxW(GetParent(w), u"checked", u"field", MB_OK);
        return 0;
    }
    return DefWindowProcW(w, msg, wParam, lParam);
}

// Counts what the pressed controls tell their parent: a button's click, a list box's or combo
// box's new selection, a list view's click, an edit's typed text.
LRESULT CALLBACK PanelProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND && (HIWORD(wParam) == BN_CLICKED || HIWORD(wParam) == LBN_SELCHANGE)) ++g_clicks;
    if (msg == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) ++g_clicks;
    if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == static_cast<UINT>(NM_CLICK)) ++g_clicks;
    return DefWindowProcW(w, msg, wParam, lParam);
}

// The pressed controls, made on the panel with two items each where they hold items.
struct Pressed {
    const char* name;
    HWND (*make)(HWND panel);
    bool (*press)(HWND control);
    bool typed = false;  // keys, which go where the focus ends even when a message took the click
};

HWND Make(HWND panel, const char16_t* cls, DWORD style) {
    return KelvoCreateWindow(cls, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 0, 2, panel, nullptr,
                             RECT{0, 20, 90, 90});
}

HWND WithItems(HWND list, UINT add) {
    for (const char16_t* text : {u"a", u"b"}) SendMessageW(list, add, 0, reinterpret_cast<LPARAM>(text));
    return list;
}

const Pressed kPressed[] = {
    {"button", [](HWND panel) { return Make(panel, u"Button", BS_PUSHBUTTON); }, [](HWND c) { return KelvoUserClick(c); }},
    {"list box", [](HWND panel) { return WithItems(Make(panel, u"ListBox", LBS_NOTIFY), LB_ADDSTRING); },
     [](HWND c) { return KelvoUserSelectItem(c, 1); }},
    {"combo box", [](HWND panel) { return WithItems(Make(panel, u"ComboBox", CBS_DROPDOWNLIST), CB_ADDSTRING); },
     [](HWND c) { return KelvoUserSelectItem(c, 1); }},
    {"list view",
     [](HWND panel) {
         HWND c = Make(panel, WC_LISTVIEWW, LVS_REPORT | LVS_SINGLESEL);
         LVCOLUMNW column{};
         column.mask = LVCF_WIDTH;
         column.cx = 80;
         SendMessageW(c, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
         for (const char16_t* text : {u"a", u"b"}) {
             LVITEMW item{};
             item.mask = LVIF_TEXT;
             item.iItem = 99;
             item.pszText = const_cast<LPWSTR>(text);
             SendMessageW(c, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
         }
         return c;
     },
     [](HWND c) { return KelvoUserClickListRow(c, 1, false); }},
    {"list view, editing a row's text",
     [](HWND panel) {
         HWND c = kPressed[3].make(panel);
         SetWindowLongPtrW(c, GWL_STYLE, GetWindowLongPtrW(c, GWL_STYLE) | LVS_EDITLABELS);
         return c;
     },
     [](HWND c) { return KelvoUserEditLabel(c, 1, u"x", true); }},
    {"edit, typed into", [](HWND panel) { return Make(panel, u"Edit", ES_AUTOHSCROLL); },
     [](HWND c) { return KelvoUserType(c, u"x"); }, true},
};

// As on Windows, a press on a control is a click (or a choice of an item) only when the control
// keeps the focus it takes: a field that takes the focus back as it loses it, or shows a message
// box meanwhile, makes the press come to nothing; typed keys go to a field that ends with the focus
// even after a message. A control that has the focus already is pressed whatever the field does.
TEST(Focus, APressThatTheLeavingFieldInterruptsIsNoClick) {
    KelvoRegisterClass(u"FocusTestCheckedField", CheckedFieldProc);
    KelvoRegisterClass(u"FocusTestPanel", PanelProc);
    const struct {
        const char* name;
        OnLeave onLeave;
        bool focusOnControlFirst;
        int clicks;
        bool focusOnControl;
    } cases[] = {
        {"the field lets the focus go", OnLeave::LetGo, false, 1, true},
        {"the field takes the focus back", OnLeave::TakeItBack, false, 0, false},
        {"the field shows a message", OnLeave::ShowMessage, false, 0, true},
        {"the control has the focus already", OnLeave::TakeItBack, true, 1, true},
    };
    for (const Pressed& pressed : kPressed) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(pressed.name) + ": " + c.name);
            HWND panel = KelvoCreateWindow(u"FocusTestPanel", u"panel", WS_POPUP | WS_VISIBLE, 0, 0, nullptr, nullptr,
                                           RECT{0, 0, 100, 100});
            HWND field = KelvoCreateWindow(u"FocusTestCheckedField", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 1,
                                           panel, nullptr, RECT{0, 0, 10, 10});
            HWND control = pressed.make(panel);
            g_onLeave = OnLeave::LetGo;
            SetFocus(c.focusOnControlFirst ? control : field);
            g_clicks = 0;
            g_checks = 0;
            g_onLeave = c.onLeave;
            EXPECT_TRUE(pressed.press(control));
            g_onLeave = OnLeave::LetGo;
            EXPECT_EQ(g_clicks, pressed.typed && c.onLeave == OnLeave::ShowMessage ? 1 : c.clicks);
            EXPECT_EQ(g_checks, c.focusOnControlFirst ? 0 : 1) << "the field is left once, or not at all";
            EXPECT_EQ(GetFocus(), c.focusOnControl ? control : field);
            DestroyWindow(panel);
        }
    }
}

}  // namespace

namespace {

// Ends each modal dialog at its first step, as a press on its OK would.
class EndingAgent : public KelvoUserAgent {
public:
    int MessageBox(HWND, const std::u16string&, const std::u16string&, UINT) override { return IDOK; }
    bool ModalStep(HWND dialog) override {
        EndDialog(dialog, IDOK);
        return true;
    }
    void Record(const std::string&, const std::string&) override {}
};

// When a modal dialog ends, the window active again gets the focus back in the control that had it,
// as the dialog manager gives it back, whether the dialog had that window as its owner or none.
TEST(Focus, AModalDialogGivesTheFocusBackToTheControlOfTheWindowBelow) {
    KelvoRegisterClass(u"FocusTestField", FieldProc);
    EndingAgent agent;
    KelvoUserAgent* previous = KelvoGetUserAgent();
    KelvoSetUserAgent(&agent);
    for (const bool owned : {true, false}) {
        SCOPED_TRACE(owned ? "owned" : "without owner");
        HWND below = KelvoCreateWindow(u"FocusTestField", u"below", WS_POPUP | WS_VISIBLE, 0, 0, nullptr, nullptr,
                                       RECT{0, 0, 100, 100});
        HWND field[3] = {};
        for (int id = 1; id <= 2; ++id)
            field[id] = KelvoCreateWindow(u"FocusTestField", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, id, below,
                                          nullptr, RECT{0, 0, 10, 10});
        SetFocus(field[2]);
        HWND modal = KelvoCreateWindow(u"FocusTestField", u"modal", WS_POPUP | WS_VISIBLE, 0, 0, owned ? below : nullptr,
                                       nullptr, RECT{0, 0, 50, 50});
        modal->isDialog = true;
        HWND ok = KelvoCreateWindow(u"FocusTestField", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, IDOK, modal, nullptr,
                                    RECT{0, 0, 10, 10});
        SetFocus(ok);
        g_heard.clear();
        EXPECT_EQ(KelvoRunModalLoop(modal), IDOK);
        EXPECT_EQ(GetFocus(), field[2]);
        EXPECT_EQ(g_heard, (std::vector<std::string>{"kill 1 focus 2", "set 2"}));
        DestroyWindow(modal);
        EXPECT_EQ(GetFocus(), field[2]);
        DestroyWindow(below);
    }
    KelvoSetUserAgent(previous);
}

}  // namespace
