// Moving the focus: the order in which the two windows hear of it, and a window that takes the
// focus elsewhere while it loses it, as dialog validation does.
#include <afxwin.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
