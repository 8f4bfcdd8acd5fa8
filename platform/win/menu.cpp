// Menus: menu objects built from RT_MENU resources, item states, and popup menus that ask the person.
#include <afxwin.h>

#include <memory>
#include <set>

#include "win/restable.h"
#include "win/user.h"
#include "win/usercontrols.h"

// A menu is a flat vector of items; a nested menu is reached only through an item's sub handle.
// Popup items carry id 0 and a non-null sub, separators carry MF_SEPARATOR, and the remaining flag
// bits hold state such as MF_GRAYED or MF_CHECKED.
struct HMENU__ {
    struct Item {
        UINT id = 0;
        std::u16string text;
        UINT flags = 0;
        HMENU sub = nullptr;  // owned: destroyed with this menu
    };
    std::vector<Item> items;
};

namespace {

// Holds every handle made by NewMenu and not yet passed to DestroyMenu. Live checks handles
// against it, so a stale or unknown handle is refused rather than dereferenced. It is
// heap-allocated and never deleted, so it stays usable during static destruction.
std::set<HMENU>& Menus() {
    static auto* menus = new std::set<HMENU>;
    return *menus;
}

// The function that Track asks to pick a command. It can be empty, and then every tracking call
// chooses nothing.
KelvoMenuChooser& Chooser() {
    static auto* chooser = new KelvoMenuChooser;
    return *chooser;
}

bool Live(HMENU m) { return m && Menus().count(m) != 0; }

HMENU NewMenu() {
    HMENU m = new HMENU__;
    Menus().insert(m);
    return m;
}

// A resource entry with children, or with MF_POPUP, becomes a popup item: its id is forced to 0
// and its submenu is built recursively from childCount children. An entry with id 0 and null text
// becomes a separator. For example, {5, u"Open"} becomes command 5, and {0, null} becomes a
// separator.
void Build(HMENU menu, const KelvoResMenuItem* items, int count) {
    for (int i = 0; i < count; ++i) {
        const KelvoResMenuItem& r = items[i];
        HMENU__::Item item;
        item.id = static_cast<UINT>(r.id);
        item.text = r.text ? r.text : u"";
        item.flags = r.flags;
        if (r.children || (r.flags & MF_POPUP)) {
            item.id = 0;
            item.flags |= MF_POPUP;
            item.sub = NewMenu();
            Build(item.sub, r.children, r.childCount);
        } else if (r.id == 0 && !r.text) {
            item.flags |= MF_SEPARATOR;
        }
        menu->items.push_back(std::move(item));
    }
}

// The item by command (searching sub-menus) or by position.
HMENU__::Item* FindItem(HMENU menu, UINT item, UINT flags) {
    // By position, only this menu's own items are indexed, and any kind of item can be returned.
    // By command, which is any flags value without MF_BYPOSITION, the whole tree is searched
    // depth-first; the first command item with that id wins, and popups and separators never
    // match.
    if (!Live(menu)) return nullptr;
    if (flags & MF_BYPOSITION) return item < menu->items.size() ? &menu->items[item] : nullptr;
    for (auto& i : menu->items) {
        if (!(i.flags & MF_POPUP) && !(i.flags & MF_SEPARATOR) && i.id == item) return &i;
        if (i.sub)
            if (HMENU__::Item* found = FindItem(i.sub, item, MF_BYCOMMAND)) return found;
    }
    return nullptr;
}

// The chooser's answer is kept only if it names a command item in the tree that is neither grayed
// nor disabled. For example, if the chooser returns 42 and item 42 is MF_GRAYED, the result is 0.
// With TPM_RETURNCMD the id itself is returned. Otherwise a chosen id is posted to the owner as
// WM_COMMAND, and TRUE or FALSE is returned.
UINT Track(HMENU menu, UINT flags, HWND owner) {
    if (!Live(menu)) return 0;
    UINT chosen = Chooser() ? Chooser()(menu, owner) : 0;
    if (chosen) {
        HMENU__::Item* item = FindItem(menu, chosen, MF_BYCOMMAND);
        if (!item || (item->flags & (MF_GRAYED | MF_DISABLED))) chosen = 0;
    }
    if (flags & TPM_RETURNCMD) return chosen;
    if (chosen && IsWindow(owner)) PostMessageW(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    return chosen ? TRUE : FALSE;
}

}  // namespace

// Copies only the direct items of one menu. Deeper levels are reached through the sub handles in
// the entries, and a dead handle yields an empty vector.
std::vector<KelvoMenuEntry> KelvoMenuEntries(HMENU menu) {
    std::vector<KelvoMenuEntry> entries;
    if (!Live(menu)) return entries;
    for (const auto& i : menu->items) entries.push_back(KelvoMenuEntry{i.id, i.text, i.flags, i.sub});
    return entries;
}

// Every later Track call uses this chooser.
void KelvoSetMenuChooser(KelvoMenuChooser chooser) { Chooser() = std::move(chooser); }
KelvoMenuChooser KelvoGetMenuChooser() { return Chooser(); }

extern "C" {

// Returns null when the resource is missing. Otherwise it returns a new registered tree that the
// caller frees with DestroyMenu.
HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name) {
    HRSRC res = FindResourceW(instance, name, RT_MENU);
    if (!res) return nullptr;
    const auto* data = static_cast<const KelvoResMenu*>(LockResource(LoadResource(instance, res)));
    if (!data) return nullptr;
    HMENU menu = NewMenu();
    Build(menu, data->items, data->itemCount);
    return menu;
}

HMENU CreateMenu() { return NewMenu(); }
HMENU CreatePopupMenu() { return NewMenu(); }

// Submenus are destroyed recursively before this menu is unregistered and deleted. A second call
// on the same handle finds it no longer live and returns FALSE.
BOOL DestroyMenu(HMENU menu) {
    if (!Live(menu)) return FALSE;
    for (auto& i : menu->items)
        if (i.sub) DestroyMenu(i.sub);
    Menus().erase(menu);
    delete menu;
    return TRUE;
}


// Returns null for a bad handle or a bad position, and also for a command item, whose sub is null.
HMENU GetSubMenu(HMENU menu, int position) {
    if (!Live(menu) || position < 0 || static_cast<size_t>(position) >= menu->items.size()) return nullptr;
    return menu->items[static_cast<size_t>(position)].sub;
}

int GetMenuItemCount(HMENU menu) { return Live(menu) ? static_cast<int>(menu->items.size()) : -1; }

// Gives (UINT)-1 for a popup item or a bad position; otherwise it gives the item's id, which is 0
// for a separator.
UINT GetMenuItemID(HMENU menu, int position) {
    if (!Live(menu) || position < 0 || static_cast<size_t>(position) >= menu->items.size()) return static_cast<UINT>(-1);
    const auto& i = menu->items[static_cast<size_t>(position)];
    return i.sub ? static_cast<UINT>(-1) : i.id;
}

// Only the MF_GRAYED and MF_DISABLED bits of enable are stored; its other bits just pick the
// search mode. For example, calling on an MF_GRAYED item with MF_BYCOMMAND | MF_ENABLED clears the
// bit and returns MF_GRAYED. If the item is not found, the result is -1.
BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable) {
    HMENU__::Item* i = FindItem(menu, item, enable);
    if (!i) return -1;
    UINT previous = i->flags & (MF_GRAYED | MF_DISABLED);
    i->flags = (i->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return static_cast<BOOL>(previous);
}

// Only MF_CHECKED is changed, and the previous check bit is returned; an item that is not found
// gives -1.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) {
    HMENU__::Item* i = FindItem(menu, item, check);
    if (!i) return static_cast<DWORD>(-1);
    DWORD previous = i->flags & MF_CHECKED;
    i->flags = (i->flags & ~MF_CHECKED) | (check & MF_CHECKED);
    return previous;
}

// Returns only the state bits listed, so the other flag bits never leak into the result.
UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    HMENU__::Item* i = FindItem(menu, item, flags);
    if (!i) return static_cast<UINT>(-1);
    return i->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR);
}

// With a null buffer or a non-positive size, the full text length is returned. Otherwise at most
// size-1 characters are copied and a terminator is added: "Save" with size 3 gives "Sa" and
// returns 2.
int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int size, UINT flags) {
    HMENU__::Item* i = FindItem(menu, item, flags);
    if (!i) return 0;
    if (!buffer || size <= 0) return static_cast<int>(i->text.size());
    size_t n = std::min(i->text.size(), static_cast<size_t>(size) - 1);
    std::copy_n(i->text.begin(), n, buffer);
    buffer[n] = 0;
    return static_cast<int>(n);
}

// MF_BYPOSITION is a search mode, not item state, so it is stripped. Separators get empty text.
// For MF_POPUP, id is a live menu handle that this menu then owns and destroys.
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text) {
    if (!Live(menu)) return FALSE;
    HMENU__::Item item;
    item.flags = flags & ~MF_BYPOSITION;
    item.text = text && !(flags & MF_SEPARATOR) ? text : u"";
    if (flags & MF_POPUP) {
        item.sub = reinterpret_cast<HMENU>(id);
        if (!Live(item.sub)) return FALSE;
    } else {
        item.id = static_cast<UINT>(id);
    }
    menu->items.push_back(std::move(item));
    return TRUE;
}

// The position, rectangle and extra parameters are ignored; the chooser alone decides.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int, int, int, HWND owner, const RECT*) {
    return static_cast<BOOL>(Track(menu, flags, owner));
}

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int, int, HWND owner, LPTPMPARAMS) {
    return static_cast<BOOL>(Track(menu, flags, owner));
}

}  // extern "C"
