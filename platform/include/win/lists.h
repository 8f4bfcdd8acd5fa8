// The list controls and painting as the window system sees them: for the platform's MFC classes,
// the host's session and tests, never for the modules.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

#include "win/listbox.h"

// One item of a "ListBox" or "ComboBox" window.
struct KelvoListItem {
    std::u16string text;
    ULONG_PTR data = 0;
    int check = 0;        // check state of a check list box's item
    bool enabled = true;  // a check list box's disabled item takes no clicks
};

// The items of a list or combo box in order; empty for any other window.
KELVO_PLATFORM_API std::vector<KelvoListItem> KelvoListItems(HWND control);
// The selected index of a list or combo box, -1 for none.
KELVO_PLATFORM_API int KelvoListSelection(HWND control);

// A check list box's state of an item (what MFC keeps beside each item). Set answers false for an
// index out of range.
KELVO_PLATFORM_API int KelvoListGetCheck(HWND list, int index);
KELVO_PLATFORM_API bool KelvoListSetCheck(HWND list, int index, int check);
KELVO_PLATFORM_API bool KelvoListIsEnabled(HWND list, int index);
KELVO_PLATFORM_API bool KelvoListEnable(HWND list, int index, bool enabled);

// What a person's mouse does to a list item. A list box is clicked on the item's text, or on its
// check box (the square at the item's left, as wide as the item is high); a combo box is dropped
// down and the item chosen. Each answers false, and changes nothing, when the control is missing,
// hidden or disabled, or has no such item.
KELVO_PLATFORM_API bool KelvoUserSelectItem(HWND control, int index);
KELVO_PLATFORM_API bool KelvoUserClickItemCheck(HWND list, int index);

// A repaint of a control: the window system asks the control's parent for its colours with the
// WM_CTLCOLOR* message of the control's kind, as Windows does before it draws the control.
struct KelvoPaintResult {
    bool painted = false;        // false: no such window, or it has no parent to ask
    UINT message = 0;            // WM_CTLCOLOREDIT, WM_CTLCOLORSTATIC, ...
    HBRUSH brush = nullptr;      // what the parent answered; null: the system's own brush
    COLORREF background = 0;     // the brush's colour, or the system colour when there is none
    COLORREF textColor = 0;      // the device context's colours after the parent's answer
    COLORREF textBackground = 0;
    int backgroundMode = 0;      // OPAQUE or TRANSPARENT
};
KELVO_PLATFORM_API KelvoPaintResult KelvoPaintControl(HWND control);
// "background #rrggbb (brush), text #rrggbb on #rrggbb" for the transcript.
KELVO_PLATFORM_API std::string KelvoDescribePaint(const KelvoPaintResult& paint);

// The device context that a paint hands to the WM_CTLCOLOR* handlers: MFC's CDC reads its colours
// before the handler runs and writes them back afterwards. Both do nothing for a context that is
// not one of the paint's.
class CDC;
KELVO_PLATFORM_API void KelvoDcToCDC(HDC dc, CDC& mfc);
KELVO_PLATFORM_API void KelvoDcFromCDC(HDC dc, const CDC& mfc);
