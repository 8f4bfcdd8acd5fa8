// The dialog data exchange's checks: a disabled field is never refused, and a quiet exchange
// refuses without a word. Run on plain windows with an agent that counts the messages.
#include <afxwin.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cam_ui.h"
#include "win/user.h"
#include "win/wndimpl.h"

namespace {

class CountingAgent : public KelvoUserAgent {
public:
    int MessageBox(HWND, const std::u16string&, const std::u16string&, UINT) override {
        ++messages;
        return IDOK;
    }
    bool ModalStep(HWND) override { return false; }
    void Record(const std::string&, const std::string&) override {}
    int messages = 0;
};

// A window with one edit (id 10) and a button (id 11), exchanged by the case's function.
class ExchangeWindow : public CWnd {
public:
    std::function<void(CDataExchange*)> exchange;

protected:
    void DoDataExchange(CDataExchange* dx) override { exchange(dx); }
};

struct Members {
    int integer = 7;
    UINT positive = 7;
    double real = 7;
    CString text = u"seven";
    MCReal ranged{7.0, 0.0, 10.0, 3};
};

struct Case {
    const char* name;
    const char16_t* typed;
    std::function<void(CDataExchange*, Members&)> exchange;
    std::function<std::string(const Members&)> value;
    std::string taken;  // the member after a disabled field is read
    bool refused;       // whether the enabled field refuses the text
};

std::string Number(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"an integer that reads", u"12", [](CDataExchange* dx, Members& m) { DDX_Text(dx, 10, m.integer); },
         [](const Members& m) { return std::to_string(m.integer); }, "12", false},
        {"an integer that does not read", u"12,5", [](CDataExchange* dx, Members& m) { DDX_Text(dx, 10, m.integer); },
         [](const Members& m) { return std::to_string(m.integer); }, "7", true},
        {"an integer beyond its range", u"5000",
         [](CDataExchange* dx, Members& m) {
             DDX_Text(dx, 10, m.integer);
             DDV_MinMaxInt(dx, m.integer, -1000, 1000);
         },
         [](const Members& m) { return std::to_string(m.integer); }, "5000", true},
        {"a negative positive integer", u"-3", [](CDataExchange* dx, Members& m) { DDX_Text(dx, 10, m.positive); },
         [](const Members& m) { return std::to_string(m.positive); }, "7", true},
        {"a positive integer beyond its range", u"4294967295",
         [](CDataExchange* dx, Members& m) {
             DDX_Text(dx, 10, m.positive);
             DDV_MinMaxUInt(dx, m.positive, 1, 6);
         },
         [](const Members& m) { return std::to_string(m.positive); }, "4294967295", true},
        {"a number that does not read", u"abc", [](CDataExchange* dx, Members& m) { DDX_Text(dx, 10, m.real); },
         [](const Members& m) { return Number(m.real); }, "7", true},
        {"a number beyond its range", u"2.5",
         [](CDataExchange* dx, Members& m) {
             DDX_Text(dx, 10, m.real);
             DDV_MinMaxDouble(dx, m.real, 0.02, 0.2);
         },
         [](const Members& m) { return Number(m.real); }, "2.5", true},
        {"a text too long", u"sixteen letters!",
         [](CDataExchange* dx, Members& m) {
             DDX_Text(dx, 10, m.text);
             DDV_MaxChars(dx, m.text, 12);
         },
         [](const Members& m) { return m.text.ToUtf8(); }, "sixteen letters!", true},
        {"a host number beyond its range", u"5000", [](CDataExchange* dx, Members& m) { DDX_ProcessEditReal(dx, 10, m.ranged); },
         [](const Members& m) { return Number(m.ranged.GetValue()); }, "5000", true},
        {"a host number that does not read", u"5 mm",
         [](CDataExchange* dx, Members& m) { DDX_ProcessEditReal(dx, 10, m.ranged); },
         [](const Members& m) { return Number(m.ranged.GetValue()); }, "7", true},
        {"a host number that reads", u"2.5", [](CDataExchange* dx, Members& m) { DDX_ProcessEditReal(dx, 10, m.ranged); },
         [](const Members& m) { return Number(m.ranged.GetValue()); }, "2.5", false},
    };
    return cases;
}

// How the exchange is made: directly (as a command makes it), or by the edit's kill-focus handler
// while the focus goes to the dialog's OK, its Cancel or a window of its own.
enum class Made { Directly, LeavingForOk, LeavingForCancel, LeavingForAnotherWindow };

std::function<void()> g_onLeave;

LRESULT CALLBACK DialogProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND && HIWORD(wParam) == EN_KILLFOCUS && g_onLeave) g_onLeave();
    return DefWindowProcW(w, msg, wParam, lParam);
}

struct Outcome {
    bool answer;
    int messages;
    std::string value;
    bool inTheField;  // where the focus ends
};

// Runs one exchange of the case's field, holding the typed text, in the given state.
Outcome Exchange(const Case& c, bool enabled, Made made) {
    KelvoRegisterClass(u"DataExchangeTestDialog", DialogProc);
    CountingAgent agent;
    KelvoUserAgent* previous = KelvoGetUserAgent();
    KelvoSetUserAgent(&agent);
    const RECT box{0, 0, 100, 100};
    HWND top = KelvoCreateWindow(u"DataExchangeTestDialog", u"fields", WS_POPUP | WS_VISIBLE, 0, 0, nullptr, nullptr, box);
    HWND edit = KelvoCreateWindow(u"Edit", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 10, top, nullptr, box);
    HWND ok = KelvoCreateWindow(u"Button", u"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 11, top, nullptr, box);
    HWND cancel = KelvoCreateWindow(u"Button", u"Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, IDCANCEL, top, nullptr, box);
    HWND other = KelvoCreateWindow(u"DataExchangeTestDialog", u"other", WS_POPUP | WS_VISIBLE, 0, 0, nullptr, nullptr, box);
    HWND otherButton = KelvoCreateWindow(u"Button", u"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, IDOK, other, nullptr, box);
    Members members;
    ExchangeWindow window;
    window.Attach(top);
    window.exchange = [&](CDataExchange* dx) { c.exchange(dx, members); };
    SetWindowTextW(edit, c.typed);
    EnableWindow(edit, enabled ? TRUE : FALSE);
    Outcome out{};
    if (made == Made::Directly) {
        SetFocus(ok);
        out.answer = window.UpdateData(TRUE) != FALSE;
    } else {
        SetFocus(edit);
        g_onLeave = [&] { out.answer = window.UpdateData(TRUE) != FALSE; };
        SetFocus(made == Made::LeavingForOk ? ok : made == Made::LeavingForCancel ? cancel : otherButton);
        g_onLeave = nullptr;
    }
    out.messages = agent.messages;
    out.value = c.value(members);
    out.inTheField = GetFocus() == edit;
    members.ranged.UnsubclassWindow();
    window.Detach();
    DestroyWindow(other);
    DestroyWindow(top);
    KelvoSetUserAgent(previous);
    return out;
}

// A disabled field is never refused, whatever its text: a text that reads is taken (also beyond the
// field's limits, as a file gave it), any other leaves the member as it was; no message, and the
// focus stays where it was. Enabled, the same texts are refused as before.
TEST(DataExchange, ADisabledFieldIsTakenWhenItReadsAndNeverRefused) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const Outcome disabled = Exchange(c, false, Made::Directly);
        EXPECT_TRUE(disabled.answer);
        EXPECT_EQ(disabled.messages, 0);
        EXPECT_EQ(disabled.value, c.taken);
        EXPECT_FALSE(disabled.inTheField);
        const Outcome enabled = Exchange(c, true, Made::Directly);
        EXPECT_EQ(enabled.answer, !c.refused);
        EXPECT_EQ(enabled.messages, c.refused ? 1 : 0);
        EXPECT_EQ(enabled.inTheField, c.refused) << "a refusal puts the focus into the field";
    }
}

// The exchange a field's kill-focus handler makes while the focus goes to the dialog's Cancel or to
// another window refuses what the field refuses, without the message and without taking the focus
// back; an accepted value is taken. Leaving for any other control of the dialog refuses as before.
TEST(DataExchange, LeavingForCancelOrAnotherWindowRefusesWithoutAWord) {
    for (const Case& c : Cases()) {
        for (const Made made : {Made::LeavingForCancel, Made::LeavingForAnotherWindow, Made::LeavingForOk}) {
            SCOPED_TRACE(std::string(c.name) + (made == Made::LeavingForOk ? ", for OK" : ", quietly"));
            const bool quiet = made != Made::LeavingForOk;
            const Outcome left = Exchange(c, true, made);
            EXPECT_EQ(left.answer, !c.refused);
            EXPECT_EQ(left.messages, c.refused && !quiet ? 1 : 0);
            EXPECT_EQ(left.inTheField, c.refused && !quiet) << "only a refusal takes the focus back";
            if (!c.refused) {
                EXPECT_EQ(left.value, c.taken) << "an accepted value is taken";
            }
        }
    }
}

}  // namespace
