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

#include <algorithm>

#include "session/transcript.h"
#include "win/usercontrols.h"
#include "win/wndimpl.h"

namespace camhost {

namespace {

// A row number, or the row whose text is exactly the argument; -2 when there is none.
int Row(HWND list, const std::string& arg) {
    if (auto n = ParseNumber(arg)) return static_cast<int>(*n);
    const std::vector<std::u16string> texts = KelvoListViewTexts(list);
    auto it = std::find(texts.begin(), texts.end(), KelvoUtf8ToUtf16(arg));
    return it == texts.end() ? -2 : static_cast<int>(it - texts.begin());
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
                    HWND list = ActionControl(d, a);
                    return list && KelvoUserClickListRow(list, Row(list, a.args.at(1)), right);
                },
                [](const std::vector<std::string>& args) { return CheckIdArgs(args, 2, "<list id> <row or \"text\">"); });
        }
        Session::RegisterUiVerb(
            "edit-label",
            [](const UserAction& a, HWND d) {
                HWND list = ActionControl(d, a);
                return list && KelvoUserEditLabel(list, Row(list, a.args.at(1)), KelvoUtf8ToUtf16(a.args.at(2)), true);
            },
            [](const std::vector<std::string>& args) { return CheckIdArgs(args, 3, "edit-label <list id> <row> <text>"); });
        Session::RegisterUiVerb(
            "cancel-label",
            [](const UserAction& a, HWND d) {
                HWND list = ActionControl(d, a);
                return list && KelvoUserEditLabel(list, Row(list, a.args.at(1)), u"", false);
            },
            [](const std::vector<std::string>& args) { return CheckIdArgs(args, 2, "cancel-label <list id> <row>"); });
        Session::RegisterUiVerb(
            "toolbar",
            [](const UserAction& a, HWND d) {
                return KelvoUserClickToolbarButton(KelvoFindToolbar(d), *ParseId(a.args.at(0)));
            },
            [](const std::vector<std::string>& args) { return CheckIdArgs(args, 1, "toolbar <command id>"); });
        Session::RegisterUiVerb(
            "hover",
            [](const UserAction& a, HWND d) {
                HWND c = ActionControl(d, a);
                if (!c) return false;
                NoteTip(KelvoUserHover(c));
                return true;
            },
            [](const std::vector<std::string>& args) { return CheckIdArgs(args, 1, "hover <control id>"); });
        Session::RegisterUiVerb(
            "hover-toolbar",
            [](const UserAction& a, HWND d) {
                HWND bar = KelvoFindToolbar(d);
                if (!bar) return false;
                NoteTip(KelvoUserHoverToolbarButton(bar, *ParseId(a.args.at(0))));
                return true;
            },
            [](const std::vector<std::string>& args) { return CheckIdArgs(args, 1, "hover-toolbar <command id>"); });
    }
};

ControlVerbs controlVerbs;

}  // namespace

}  // namespace camhost
