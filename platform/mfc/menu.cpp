// CMenu: member functions over the menu calls.
#include <afxwin.h>

// Destroys the menu only when this object owns it. Wrappers handed out by GetSubMenu are marked
// borrowed, so they leave their handle to the parent menu that contains it.
CMenu::~CMenu() {
    if (!m_borrowed) DestroyMenu();
}

BOOL CMenu::LoadMenu(UINT id) { return LoadMenu(MAKEINTRESOURCEW(id)); }

// The module holding an RT_MENU resource of this name supplies the menu. Attach returns FALSE when
// loading yields null or when this object already holds a menu.
BOOL CMenu::LoadMenu(LPCTSTR name) { return Attach(::LoadMenuW(AfxFindResourceHandle(name, RT_MENU), name)); }

BOOL CMenu::CreateMenu() { return Attach(::CreateMenu()); }
BOOL CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }

// Dropping the cached submenu wrappers first invalidates every pointer returned by GetSubMenu. A
// borrowed handle reports success without being destroyed, and the handle is cleared either way.
BOOL CMenu::DestroyMenu() {
    m_subMenus.clear();
    if (!m_hMenu) return FALSE;
    BOOL ok = m_borrowed ? TRUE : ::DestroyMenu(m_hMenu);
    m_hMenu = nullptr;
    return ok;
}

BOOL CMenu::Attach(HMENU menu) {
    // Refuses a null handle, and refuses while a handle is held. DestroyMenu or Detach must come
    // first.
    if (!menu || m_hMenu) return FALSE;
    m_hMenu = menu;
    return TRUE;
}

HMENU CMenu::Detach() {
    // Releases ownership without destroying the menu, so the caller now owns the returned handle.
    // Cached submenu wrappers are discarded here too.
    m_subMenus.clear();
    HMENU menu = m_hMenu;
    m_hMenu = nullptr;
    return menu;
}

// Keeps one wrapper per submenu handle in m_subMenus, so repeated calls for the same submenu
// return the same pointer. Each wrapper is marked borrowed and lives until DestroyMenu, Detach or
// destruction of this object.
CMenu* CMenu::GetSubMenu(int position) const {
    HMENU sub = ::GetSubMenu(m_hMenu, position);
    if (!sub) return nullptr;
    auto& holder = m_subMenus[sub];
    if (!holder) {
        holder = std::make_unique<CMenu>();
        holder->m_hMenu = sub;
        holder->m_borrowed = true;
    }
    return holder.get();
}

UINT CMenu::GetMenuItemCount() const { return static_cast<UINT>(::GetMenuItemCount(m_hMenu)); }
UINT CMenu::GetMenuItemID(int position) const { return ::GetMenuItemID(m_hMenu, position); }
UINT CMenu::EnableMenuItem(UINT item, UINT enable) { return static_cast<UINT>(::EnableMenuItem(m_hMenu, item, enable)); }
UINT CMenu::CheckMenuItem(UINT item, UINT check) { return static_cast<UINT>(::CheckMenuItem(m_hMenu, item, check)); }
UINT CMenu::GetMenuState(UINT item, UINT flags) const { return ::GetMenuState(m_hMenu, item, flags); }

// The first call, with a null buffer, yields the length. For "Open", n is 4: the buffer holds 4
// characters and the second call is allowed 5 so the terminator fits. ReleaseBuffer then sets the
// string length to what was actually copied.
int CMenu::GetMenuString(UINT item, CString& text, UINT flags) const {
    int n = ::GetMenuStringW(m_hMenu, item, nullptr, 0, flags);
    LPWSTR buffer = text.GetBuffer(n);
    int got = ::GetMenuStringW(m_hMenu, item, buffer, n + 1, flags);
    text.ReleaseBuffer(got);
    return got;
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, LPCTSTR text) { return ::AppendMenuW(m_hMenu, flags, id, text); }

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect) {
    return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner ? owner->m_hWnd : nullptr, rect);
}

BOOL CMenu::TrackPopupMenuEx(UINT flags, int x, int y, CWnd* owner, LPTPMPARAMS params) {
    return ::TrackPopupMenuEx(m_hMenu, flags, x, y, owner ? owner->m_hWnd : nullptr, params);
}
