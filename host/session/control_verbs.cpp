// The simulated user's verbs for list views, toolbars and tooltips:
//   click-row <id> <row or "text">          clicks a row of a list view (row -1: the empty space below)
//   right-click-row <id> <row or "text">    the same with the right button (the context menu follows)
//   edit-label <id> <row> <text>            edits a row's text and presses Enter
//   cancel-label <id> <row>                 starts editing a row's text and presses Escape
//   toolbar <command>                        clicks the button of the dialog's toolbar
//   hover <id>                               rests the mouse on a control; the tooltip is noted
//   hover-toolbar <command>                  rests the mouse on a toolbar button
#include "session/session.h"

#include <afxwin.h>

#include "session/transcript.h"
#include "win/usercontrols.h"
#include "win/wndimpl.h"

namespace camhost {

namespace {

HWND Control(HWND dialog, const UserAction& a) {
    auto id = ParseId(a.args.at(0));
    return id ? GetDlgItem(dialog, *id) : nullptr;
}

std::string CheckArgs(const std::vector<std::string>& args, size_t count, const char* usage) {
    if (args.size() != count) return std::string("expects ") + usage;
    if (!ParseId(args[0])) return "not a control or command id: " + args[0];
    return {};
}

// A row number, or the row whose text is exactly the argument; -2 when there is none.
int Row(HWND list, const std::string& arg) {
    if (auto n = ParseNumber(arg)) return static_cast<int>(*n);
    const std::u16string want = KelvoUtf8ToUtf16(arg);
    const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        WCHAR buffer[1024] = {};
        LVITEMW item{};
        item.pszText = buffer;
        item.cchTextMax = 1024;
        SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        if (want == buffer) return i;
    }
    return -2;
}

void NoteTip(const std::optional<std::u16string>& tip) {
    Transcript("dialog", tip ? "  tooltip " + Quote(*tip) : std::string("  no tooltip"));
}

struct ControlVerbs {
    ControlVerbs() {
        for (bool right : {false, true}) {
            Session::RegisterUiVerb(
                right ? "right-click-row" : "click-row",
                [right](const UserAction& a, HWND d) {
                    HWND list = Control(d, a);
                    return list && KelvoUserClickListRow(list, Row(list, a.args.at(1)), right);
                },
                [](const std::vector<std::string>& args) { return CheckArgs(args, 2, "<list id> <row or \"text\">"); });
        }
        Session::RegisterUiVerb(
            "edit-label",
            [](const UserAction& a, HWND d) {
                HWND list = Control(d, a);
                return list && KelvoUserEditLabel(list, Row(list, a.args.at(1)), KelvoUtf8ToUtf16(a.args.at(2)), true);
            },
            [](const std::vector<std::string>& args) { return CheckArgs(args, 3, "edit-label <list id> <row> <text>"); });
        Session::RegisterUiVerb(
            "cancel-label",
            [](const UserAction& a, HWND d) {
                HWND list = Control(d, a);
                return list && KelvoUserEditLabel(list, Row(list, a.args.at(1)), u"", false);
            },
            [](const std::vector<std::string>& args) { return CheckArgs(args, 2, "cancel-label <list id> <row>"); });
        Session::RegisterUiVerb(
            "toolbar",
            [](const UserAction& a, HWND d) {
                return KelvoUserClickToolbarButton(KelvoFindToolbar(d), *ParseId(a.args.at(0)));
            },
            [](const std::vector<std::string>& args) { return CheckArgs(args, 1, "toolbar <command id>"); });
        Session::RegisterUiVerb(
            "hover",
            [](const UserAction& a, HWND d) {
                HWND c = Control(d, a);
                if (!c) return false;
                NoteTip(KelvoUserHover(c));
                return true;
            },
            [](const std::vector<std::string>& args) { return CheckArgs(args, 1, "hover <control id>"); });
        Session::RegisterUiVerb(
            "hover-toolbar",
            [](const UserAction& a, HWND d) {
                HWND bar = KelvoFindToolbar(d);
                if (!bar) return false;
                NoteTip(KelvoUserHoverToolbarButton(bar, *ParseId(a.args.at(0))));
                return true;
            },
            [](const std::vector<std::string>& args) { return CheckArgs(args, 1, "hover-toolbar <command id>"); });
    }
};

ControlVerbs controlVerbs;

}  // namespace

}  // namespace camhost
