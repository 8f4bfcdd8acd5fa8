// The simulated user's verbs for list views, toolbars and tooltips:
//   click-row <id> <row or "text">          clicks a row of a list view (row -1: the empty space below;
//                                           a quoted row is the row's text, even all digits)
//   right-click-row <id> <row or "text">    the same with the right button (the context menu follows)
//   edit-label <id> <row> <text>            edits a row's text (or the open edit) and presses Enter
//   cancel-label <id> <row>                 the same, pressing Escape
//   right-click <id>                         right-clicks a control (its context menu, if any, follows)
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

// A row number, or the row whose text is exactly the argument (quoted: always the text); -2 when
// there is none.
int Row(HWND list, const ActionArgs& args, size_t i) {
    if (auto n = args.Number(i)) return *n;
    const std::vector<std::u16string> texts = KelvoListViewTexts(list);
    auto it = std::find(texts.begin(), texts.end(), KelvoUtf8ToUtf16(args.at(i)));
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
                    return list && KelvoUserClickListRow(list, Row(list, a.args, 1), right);
                },
                [](const ActionArgs& args) { return CheckIdAndItemArgs(args, 2, "<list id> <row or \"text\">"); });
        }
        // An edit of the row's text that is open already (the list's own command started it) is
        // finished; otherwise the person starts one with a second click on the row.
        for (bool commit : {true, false}) {
            Session::RegisterUiVerb(
                commit ? "edit-label" : "cancel-label",
                [commit](const UserAction& a, HWND d) {
                    HWND list = ActionControl(d, a);
                    if (!list) return false;
                    const std::u16string text = commit ? KelvoUtf8ToUtf16(a.args.at(2)) : std::u16string();
                    if (KelvoListViewEditControl(list)) return KelvoUserFinishLabel(list, commit ? &text : nullptr);
                    return KelvoUserEditLabel(list, Row(list, a.args, 1), text, commit);
                },
                [commit](const ActionArgs& args) {
                    return commit ? CheckIdAndItemArgs(args, 3, "edit-label <list id> <row> <text>")
                                  : CheckIdAndItemArgs(args, 2, "cancel-label <list id> <row>");
                });
        }
        Session::RegisterUiVerb(
            "right-click",
            [](const UserAction& a, HWND d) {
                HWND c = ActionControl(d, a);
                if (!c || !IsWindowVisible(c) || !IsWindowEnabled(c)) return false;
                POINT at{2, 2};
                ClientToScreen(c, &at);
                SendMessageW(c, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(c), MAKELPARAM(at.x, at.y));
                return true;
            },
            [](const std::vector<std::string>& args) { return CheckIdArgs(args, 1, "right-click <control id>"); });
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
