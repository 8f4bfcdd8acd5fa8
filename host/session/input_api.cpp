// Graphics input of add-ins over the simulated user: entity selection and point picks, the view
// matrices, the main window, dialogs stepping aside, and the person's answers to popup menus and to
// the host's own part chooser.
//   pick-entities <id>...   ends an entity selection with these entities picked (none: nothing)
//   pick-point <x> <y> [z]  picks a point (world coordinates)
//   choose-command <id>     chooses a command of the popup menu that is open
//   cancel                  cancels any of them (and closes a popup menu without a choice)
#include "cam_input.h"
#include "cam_ui.h"

#include <cstdio>
#include <cstdlib>

#include "part/part_db.h"
#include "part/part_file.h"
#include "session/session.h"
#include "session/transcript.h"
#include "win/usercontrols.h"
#include "win/wndimpl.h"

using camhost::CurrentPart;
using camhost::Session;
using camhost::Transcript;

namespace {

std::string DescribeMenu(HMENU menu) {
    std::string text;
    for (const KelvoMenuEntry& e : KelvoMenuEntries(menu)) {
        if (e.flags & MF_SEPARATOR) continue;
        if (!text.empty()) text += ", ";
        text += std::to_string(e.id) + " " + camhost::Quote(e.text);
        if (e.flags & (MF_GRAYED | MF_DISABLED)) text += " (disabled)";
    }
    return text;
}

struct InputVerbs {
    InputVerbs() {
        Session::RegisterInputVerb("pick-entities", [](const std::vector<std::string>& args) {
            for (const auto& a : args)
                if (!camhost::ParseNumber(a)) return "not an entity id: " + a;
            return std::string();
        });
        Session::RegisterInputVerb("pick-point", [](const std::vector<std::string>& args) {
            return camhost::CheckReals(args, 2, 3, "pick-point <x> <y> [<z>]");
        });
        Session::RegisterInputVerb("choose-command", [](const std::vector<std::string>& args) {
            if (args.size() != 1 || !camhost::ParseId(args[0])) return std::string("expects choose-command <command id>");
            return std::string();
        });

        // A popup menu shows its entries and takes the person's choice.
        KelvoSetMenuChooser([](HMENU menu, HWND) -> UINT {
            Transcript("menu", "popup menu: " + DescribeMenu(menu));
            auto a = Session::Current().TakeInput({"choose-command", "cancel"}, "popup menu");
            if (!a || a->verb == "cancel") return 0;
            return static_cast<UINT>(*camhost::ParseId(a->args.at(0)));
        });

        // The host's own open-file dialog for parts.
        camhost::SetPartFileChooser([](const std::u16string& folder, std::u16string& chosen) {
            Transcript("host", "open part dialog in " + camhost::Quote(folder));
            Session& session = Session::Current();
            auto a = session.TakeInput({"choose-file", "cancel"}, "open part dialog");
            if (!a || a->verb == "cancel") return false;
            chosen = KelvoUtf8ToUtf16(session.ResolvePath(a->args.at(0)));
            return true;
        });
    }
} inputVerbs;

}  // namespace

int SelectEnts(LPCTSTR prompt, int kindMask, bool* ok, int, void*, bool) {
    if (ok) *ok = false;
    DisplayPrompt(prompt, 0);
    auto a = Session::Current().TakeInput({"pick-entities", "cancel"}, "entity selection");
    if (!a || a->verb == "cancel") return 1;
    // A fresh pick: what was selected before (an add-in's highlight too) is not part of it.
    CurrentPart().SetClearSelectionBits(0, SEL_SELECTED, 0, ~0, nullptr, false);
    for (const auto& arg : a->args) {
        const int id = *camhost::ParseNumber(arg);
        DB_LIST_ENT* node = CurrentPart().Find(id);
        const camhost::PartLevel* level = node ? CurrentPart().FindLevel(node->eptr->level) : nullptr;
        if (!node || !(node->eptr->kind & kindMask) || !level || !level->visible) {
            Transcript("user", "  entity " + arg + " cannot be picked");
            continue;
        }
        node->eptr->sel |= SEL_SELECTED;
    }
    if (ok) *ok = true;
    return 0;
}

void point_proc(LPCTSTR prompt, BYTE* how, p_3d* point, bool* ok) {
    if (ok) *ok = false;
    DisplayPrompt(prompt, 0);
    auto a = Session::Current().TakeInput({"pick-point", "cancel"}, "point pick");
    if (!a || a->verb == "cancel") return;
    p_3d p{std::strtod(a->args.at(0).c_str(), nullptr), std::strtod(a->args.at(1).c_str(), nullptr),
           a->args.size() > 2 ? std::strtod(a->args[2].c_str(), nullptr) : 0.0};
    Transcript("graphics", "picked point " + camhost::PointText(p));
    if (point) *point = p;
    if (how) *how = 0;
    if (ok) *ok = true;
}

matrix_33 get_view_matrix(int view) {
    const View* v = view == 0 ? nullptr : CurrentPart().Planes().GetView(view);
    return v ? static_cast<matrix_33>(v->GetMatrix33()) : static_cast<matrix_33>(Matrix33());
}

CWnd* get_MainFrame() { return CWnd::FromHandle(KelvoMainWindow()); }

void AfxSuspendThisWindow(CWnd* dialog, int disable, int showCommand, CWnd*) {
    if (!dialog || !::IsWindow(dialog->m_hWnd)) return;
    if (disable) ::EnableWindow(dialog->m_hWnd, FALSE);
    ::ShowWindow(dialog->m_hWnd, showCommand);
}
