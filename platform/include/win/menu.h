// Menus: loading them from resources, item states, and popup menus the person chooses from.
#pragma once

#define MF_BYCOMMAND 0x00000000L
#define MF_BYPOSITION 0x00000400L
#define MF_ENABLED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_UNCHECKED 0x00000000L
#define MF_CHECKED 0x00000008L
#define MF_STRING 0x00000000L
#define MF_POPUP 0x00000010L
#define MF_SEPARATOR 0x00000800L

#define TPM_LEFTBUTTON 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_LEFTALIGN 0x0000L
#define TPM_CENTERALIGN 0x0004L
#define TPM_RIGHTALIGN 0x0008L
#define TPM_TOPALIGN 0x0000L
#define TPM_VCENTERALIGN 0x0010L
#define TPM_BOTTOMALIGN 0x0020L
#define TPM_NONOTIFY 0x0080L
#define TPM_RETURNCMD 0x0100L

struct TPMPARAMS {
    UINT cbSize;
    RECT rcExclude;
};
typedef TPMPARAMS* LPTPMPARAMS;

extern "C" {
// A menu resource (RT_MENU) of the module; null when the module lacks it.
WINAPI HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name);
WINAPI HMENU CreateMenu();
WINAPI HMENU CreatePopupMenu();
// Destroys the menu and its sub-menus.
WINAPI BOOL DestroyMenu(HMENU menu);
WINAPI HMENU GetSubMenu(HMENU menu, int position);
WINAPI int GetMenuItemCount(HMENU menu);
// The command of the item at position; -1 for a sub-menu, 0 for a separator.
WINAPI UINT GetMenuItemID(HMENU menu, int position);
// The previous state (MF_GRAYED, MF_DISABLED), or -1 when the menu has no such item. By command,
// sub-menus are searched too.
WINAPI BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable);
WINAPI DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);
WINAPI UINT GetMenuState(HMENU menu, UINT item, UINT flags);
WINAPI int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int size, UINT flags);
WINAPI BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text);
// Shows the popup menu and lets the person choose. TPM_RETURNCMD: answers the chosen command, 0 for
// none; otherwise the owner gets WM_COMMAND with the command and the answer is TRUE when one was chosen.
WINAPI BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);
WINAPI BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS params);
}

#define LoadMenu LoadMenuW
#define GetMenuString GetMenuStringW
#define AppendMenu AppendMenuW
