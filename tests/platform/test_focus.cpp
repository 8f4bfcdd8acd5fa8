// Moving the focus: the order in which the two windows hear of it, and a window that takes the
// focus elsewhere while it loses it, as dialog validation does.
#include <afxwin.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win/user.h"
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

LRESULT CALLBACK CheckedFieldProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_KILLFOCUS) {
        if (g_onLeave == OnLeave::TakeItBack) SetFocus(w);
        if (g_onLeave == OnLeave::ShowMessage) MessageBoxW(GetParent(w), u"checked", u"field", MB_OK);
        return 0;
    }
    return DefWindowProcW(w, msg, wParam, lParam);
}

LRESULT CALLBACK PanelProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) ++g_clicks;
    return DefWindowProcW(w, msg, wParam, lParam);
}

// As on Windows, a press on a button is a click only when the button keeps the focus it takes: a
// field that takes the focus back as it loses it, or shows a message box meanwhile, makes the click
// come to nothing. A button that has the focus already is clicked whatever the field does.
TEST(Focus, APressThatTheLeavingFieldInterruptsIsNoClick) {
    KelvoRegisterClass(u"FocusTestCheckedField", CheckedFieldProc);
    KelvoRegisterClass(u"FocusTestPanel", PanelProc);
    const struct {
        const char* name;
        OnLeave onLeave;
        bool focusOnButtonFirst;
        int clicks;
        bool focusOnButton;
    } cases[] = {
        {"the field lets the focus go", OnLeave::LetGo, false, 1, true},
        {"the field takes the focus back", OnLeave::TakeItBack, false, 0, false},
        {"the field shows a message", OnLeave::ShowMessage, false, 0, true},
        {"the button has the focus already", OnLeave::TakeItBack, true, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HWND panel = KelvoCreateWindow(u"FocusTestPanel", u"panel", WS_POPUP | WS_VISIBLE, 0, 0, nullptr, nullptr,
                                       RECT{0, 0, 100, 100});
        HWND field = KelvoCreateWindow(u"FocusTestCheckedField", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 1, panel,
                                       nullptr, RECT{0, 0, 10, 10});
        HWND button = KelvoCreateWindow(u"Button", u"Apply", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 2,
                                        panel, nullptr, RECT{0, 20, 10, 30});
        g_onLeave = OnLeave::LetGo;
        SetFocus(c.focusOnButtonFirst ? button : field);
        g_clicks = 0;
        g_onLeave = c.onLeave;
        EXPECT_TRUE(KelvoUserClick(button));
        g_onLeave = OnLeave::LetGo;
        EXPECT_EQ(g_clicks, c.clicks);
        EXPECT_EQ(GetFocus(), c.focusOnButton ? button : field);
        DestroyWindow(panel);
    }
}

}  // namespace
