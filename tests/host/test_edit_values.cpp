// The host's numeric edit value (MCReal): what its exchange takes and what it refuses, whether the
// value was typed or set by the module from a file and shown untouched.
#include <afxwin.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "cam_ui.h"
#include "win/wndimpl.h"

namespace {

constexpr int kField = 1001;

// Runs the value's exchange over a fresh field: shows the value, types the text over it when one is
// given, and takes it back. True when the exchange took it.
bool Takes(MCReal& value, const char16_t* typed) {
    HWND top = KelvoCreateWindow(u"EditValueTestDialog", u"", WS_POPUP | WS_VISIBLE, 0, 0, nullptr, nullptr,
                                 RECT{0, 0, 200, 100});
    KelvoCreateWindow(u"Edit", u"", WS_CHILD | WS_VISIBLE, 0, kField, top, nullptr, RECT{0, 0, 80, 20});
    CWnd* dialog = CWnd::FromHandle(top);
    bool taken = true;
    try {
        CDataExchange show(dialog, FALSE);
        value.Exchange(&show, kField);
        if (typed) ::SetWindowTextW(::GetDlgItem(top, kField), typed);
        CDataExchange take(dialog, TRUE);
        value.Exchange(&take, kField);
    } catch (CUserException* refused) {
        refused->Delete();
        taken = false;
    }
    value.UnsubclassWindow();
    DestroyWindow(top);
    return taken;
}

// A NaN compares false both ways: a range check must not let it through as "not below, not above".
TEST(EditValue, ANumberThatIsNotFiniteIsRefusedSetOrTyped) {
    const struct {
        const char* name;
        double set;
        const char16_t* typed;  // null: the value set is shown untouched
        bool taken;
    } cases[] = {
        {"set within the range", 5, nullptr, true},
        {"set on the range's ends", 10, nullptr, true},
        {"set NaN", NAN, nullptr, false},
        {"set infinity", INFINITY, nullptr, false},
        {"set minus infinity", -INFINITY, nullptr, false},
        {"set above the range", 10.5, nullptr, false},
        {"typed within the range", 0, u"-2.5", true},
        {"typed nan", 0, u"nan", false},
        {"typed inf", 0, u"inf", false},
        {"typed -inf", 0, u"-inf", false},
        {"typed below the range", 0, u"-11", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MCReal value(0, -10, 10, 3);
        value.setValue(c.set);
        const double before = value.GetValue();
        EXPECT_EQ(Takes(value, c.typed), c.taken);
        if (!c.taken) {
            EXPECT_TRUE(before == value.GetValue() || (std::isnan(before) && std::isnan(value.GetValue())))
                << "a refused exchange keeps the value";
        }
    }
}

}  // namespace
