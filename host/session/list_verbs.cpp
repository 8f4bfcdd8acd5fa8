// The simulated user's verbs for list and combo boxes, and a repaint of a control:
//   select <id> <index or "text">     clicks an item's text (list box) or chooses an item (combo box);
//                                     a quoted argument is the text, even all digits
//   check-item <id> <index> on|off    clicks the item's check box when its check is not already so
//   paint <id>                        the window system repaints the control; the transcript shows
//                                     the colours its parent gave it
#include "session/session.h"

#include <afxwin.h>

#include "session/transcript.h"
#include "win/lists.h"
#include "win/wndimpl.h"

namespace camhost {

namespace {

// An index, or the item whose text is exactly the argument (case-blind, as the controls search).
int ItemIndex(HWND control, const ActionArgs& args, size_t i) {
    if (auto number = args.Number(i)) return *number;
    std::u16string text = KelvoUtf8ToUtf16(args.at(i));
    UINT find = KelvoIsClass(control, u"combobox") ? CB_FINDSTRINGEXACT : LB_FINDSTRINGEXACT;
    return static_cast<int>(SendMessageW(control, find, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str())));
}

struct ListVerbs {
    ListVerbs() {
        Session::RegisterUiVerb(
            "select",
            [](const UserAction& a, HWND d) {
                HWND c = ActionControl(d, a);
                return c && KelvoUserSelectItem(c, ItemIndex(c, a.args, 1));
            },
            [](const ActionArgs& args) {
                return CheckIdAndItemArgs(args, 2, "select <control id> <item index or \"text\">");
            });
        Session::RegisterUiVerb(
            "check-item",
            [](const UserAction& a, HWND d) {
                HWND c = ActionControl(d, a);
                auto index = ParseNumber(a.args.at(1));
                if (!c || !index) return false;
                int want = a.args.at(2) == "on" ? BST_CHECKED : BST_UNCHECKED;
                int items = static_cast<int>(KelvoListItems(c).size());
                if (*index < 0 || *index >= items) return false;
                if (KelvoListGetCheck(c, *index) == want) return true;
                return KelvoUserClickItemCheck(c, *index);
            },
            [](const std::vector<std::string>& args) {
                std::string e = CheckIdArgs(args, 3, "check-item <control id> <item index> on|off");
                if (e.empty() && !ParseNumber(args[1])) e = "not an item index: " + args[1];
                if (e.empty() && args[2] != "on" && args[2] != "off") e = "expects on or off, not " + args[2];
                return e;
            });
        Session::RegisterUiVerb(
            "paint",
            [](const UserAction& a, HWND d) {
                HWND c = ActionControl(d, a);
                KelvoPaintResult paint = KelvoPaintControl(c);
                if (!paint.painted) return false;
                Transcript("dialog", "  " + KelvoDescribeWindow(c) + " painted: " + KelvoDescribePaint(paint));
                return true;
            },
            [](const std::vector<std::string>& args) { return CheckIdArgs(args, 1, "paint <control id>"); });
    }
};

ListVerbs listVerbs;

}  // namespace

}  // namespace camhost
