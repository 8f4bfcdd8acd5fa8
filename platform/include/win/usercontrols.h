// The list views, toolbars, tooltips and menus as the window system sees them: what a person's
// mouse and keyboard do to them, for the host's session and tests, never for the modules.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

// ---- list views ----

// A click on a row of a list view (row -1: on empty space below the rows), with the left or right
// button: the list takes the focus, changes its selection as Windows does, and tells its parent
// (NM_CLICK or NM_RCLICK; after a right click also WM_CONTEXTMENU). False, changing nothing, when
// the control is missing, hidden or disabled, or has no such row.
KELVO_PLATFORM_API bool KelvoUserClickListRow(HWND list, int row, bool rightButton);
// Starting the edit of a row's text as a person does (a click on the row, then a second click on the
// selected row), typing text and pressing Enter (commit) or Escape. False when the list does not
// let its labels be edited or has no such row.
KELVO_PLATFORM_API bool KelvoUserEditLabel(HWND list, int row, const std::u16string& text, bool commit);
// The edit of an open label edit, or null.
KELVO_PLATFORM_API HWND KelvoListViewEditControl(HWND list);
// Types into the open label edit and presses Enter, or presses Escape when text is null.
KELVO_PLATFORM_API bool KelvoUserFinishLabel(HWND list, const std::u16string* text);
// The rows' texts of a list view (first column).
KELVO_PLATFORM_API std::vector<std::u16string> KelvoListViewTexts(HWND list);
// The list views among the window's descendants, in creation order.
KELVO_PLATFORM_API std::vector<HWND> KelvoFindListViews(HWND window);

// ---- toolbars ----

// The toolbar among the dialog's children, or null.
KELVO_PLATFORM_API HWND KelvoFindToolbar(HWND dialog);
// A click on a toolbar button: the toolbar's parent gets the button's command. False when the
// toolbar or the button is missing, hidden or disabled.
KELVO_PLATFORM_API bool KelvoUserClickToolbarButton(HWND toolbar, int command);
// The command ids of the toolbar's buttons (0 for a separator) and whether each is enabled.
struct KelvoToolbarButton {
    int command;
    bool enabled;
    bool hidden;
};
KELVO_PLATFORM_API std::vector<KelvoToolbarButton> KelvoToolbarButtons(HWND toolbar);

// ---- tooltips ----

// Resting the mouse on a control of a window whose tooltips are on (CWnd::EnableToolTips), or on a
// toolbar button of a toolbar with TBSTYLE_TOOLTIPS: the tooltip asks for its text (TTN_GETDISPINFOW)
// and shows it. Nothing when no tooltip is on or nobody gives a text.
KELVO_PLATFORM_API std::optional<std::u16string> KelvoUserHover(HWND control);
KELVO_PLATFORM_API std::optional<std::u16string> KelvoUserHoverToolbarButton(HWND toolbar, int command);
// Switches a window's tooltips on or off (what CWnd::EnableToolTips asks the window system for).
KELVO_PLATFORM_API void KelvoEnableToolTips(HWND window, bool enable);
// The tooltip window of a top-level window, or null.
KELVO_PLATFORM_API HWND KelvoToolTipWindow(HWND window);
// A tooltip control's tools (CToolTipCtrl): whether it has any, and the text that the last mouse
// message relayed to it showed (taken once).
KELVO_PLATFORM_API bool KelvoTipHasTools(HWND tip);
KELVO_PLATFORM_API std::optional<std::u16string> KelvoTakeShownTip(HWND tip);

// ---- menus ----

struct KelvoMenuEntry {
    UINT id;            // 0 for a separator or a sub-menu
    std::u16string text;
    UINT flags;         // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_POPUP, MF_SEPARATOR
    HMENU subMenu;      // of a sub-menu entry
};
KELVO_PLATFORM_API std::vector<KelvoMenuEntry> KelvoMenuEntries(HMENU menu);
// The person's choice in a popup menu: a command id of the menu (0: the menu is closed without a
// choice). The host's session sets it; without one every popup menu closes without a choice.
typedef std::function<UINT(HMENU menu, HWND owner)> KelvoMenuChooser;
KELVO_PLATFORM_API void KelvoSetMenuChooser(KelvoMenuChooser chooser);
KELVO_PLATFORM_API KelvoMenuChooser KelvoGetMenuChooser();

// ---- themes ----

// What SetWindowTheme gave a window: app name and id list (empty texts: the classic look).
struct KelvoWindowTheme {
    bool set = false;
    std::u16string appName;
    std::u16string idList;
};
KELVO_PLATFORM_API KelvoWindowTheme KelvoGetWindowTheme(HWND wnd);
