// The list controls of the dialog manager: ListBox (with the check states of check list boxes)
// and ComboBox, and what a person's mouse does to their items.
#include <afxwin.h>

#include <algorithm>
#include <optional>

#include "win/lists.h"
#include "win/user.h"
#include "win/wndimpl.h"

namespace {

// Starting row height of both controls' lists until LB_SETITEMHEIGHT or CB_SETITEMHEIGHT changes
// it; row positions below are computed as (index - top) times this height.
constexpr int kDefaultItemHeight = 16;

// Case folding as the controls compare texts: ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic.
char16_t Fold(char16_t c) {
    // Maps one UTF-16 unit to its lower-case partner where the ranges below give one, and returns
    // every other unit unchanged; for example 'A' (0x41) becomes 0x61.
    if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 0x20);
    // The Latin-1 upper range moves up by 0x20, with 0xD7 inside that range left as it is.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 0x20);
    // In these ranges each even unit is followed by its lower-case partner, so setting the low bit
    // folds it: 0x100 gives 0x101, and 0x101 stays 0x101.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return static_cast<char16_t>(c | 1);
    // Here the odd unit is the upper-case one, so an odd unit steps up by one (0x139 gives 0x13A)
    // and an even unit is already folded.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return static_cast<char16_t>(c % 2 ? c + 1 : c);
    if (c >= 0x391 && c <= 0x3A9) return static_cast<char16_t>(c + 0x20);
    if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 0x20);
    // These sixteen units fold to a block 0x50 higher: 0x400 gives 0x450.
    if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 0x50);
    return c;
}

// Folds unit by unit, so the result has the same length as the input and the prefix comparison in
// Find lines up with the original text.
std::u16string Folded(std::u16string_view s) {
    std::u16string out(s);
    for (auto& c : out) c = Fold(c);
    return out;
}

// Extends KelvoListItem, whose text, data, check and enabled members this file reads and writes,
// with a selection flag that only multiple-selection list boxes use.
struct Item : KelvoListItem {
    bool selected = false;  // multiple-selection list boxes
};

// What list and combo boxes share: items in order, the selection and the search rules.
struct ItemList {
    // Vector position is the item's index, so an insert or delete shifts every later index by one.
    std::vector<Item> items;
    // Index of the selected item in single-selection use; -1 means none.
    int sel = -1;
    int itemHeight = kDefaultItemHeight;

    int Count() const { return static_cast<int>(items.size()); }
    // The index is cast to a signed value so that a wParam of -1 (all bits set) is rejected rather
    // than read as a huge index.
    bool Valid(WPARAM index) const { return static_cast<intptr_t>(index) >= 0 && static_cast<intptr_t>(index) < Count(); }

    // Where a new text goes: at the end, or in case-blind order for a sorted control.
    int SortedPosition(const std::u16string& text) const {
        // The new text goes before the first item that sorts after it case-blind, so equal texts
        // keep their order of arrival. For example, "banana" among "apple" and "Cherry" goes to
        // position 1. The comparison is by UTF-16 unit value.
        std::u16string key = Folded(text);
        int i = 0;
        while (i < Count() && Folded(items[static_cast<size_t>(i)].text) <= key) ++i;
        return i;
    }

    // Expects 0 <= index <= Count(). Moving sel up keeps the same item selected: with sel 2, an
    // insert at 1 makes sel 3.
    int Insert(int index, std::u16string text, ULONG_PTR data) {
        Item item;
        item.text = std::move(text);
        item.data = data;
        items.insert(items.begin() + index, std::move(item));
        if (sel >= index) ++sel;
        return index;
    }

    // Expects a valid index. Deleting the selected item leaves no selection, and a later selection
    // moves down by one. Returns how many items remain, which LB_DELETESTRING passes on.
    int Delete(int index) {
        items.erase(items.begin() + index);
        if (sel == index)
            sel = -1;
        else if (sel > index)
            --sel;
        return Count();
    }

    // From the item after startAfter to the end, then from the first item up to startAfter.
    int Find(WPARAM startAfter, LPCWSTR text, bool exact) const {
        // A null text or an empty list finds nothing.
        if (!text || items.empty()) return -1;
        std::u16string key = Folded(text);
        int n = Count();
        // An invalid startAfter, such as -1, searches the whole list from item 0. With 4 items and
        // startAfter 2, the order is 3, 0, 1, 2.
        int start = Valid(startAfter) ? static_cast<int>(startAfter) + 1 : 0;
        for (int step = 0; step < n; ++step) {
            int i = (start + step) % n;
            std::u16string t = Folded(items[static_cast<size_t>(i)].text);
            // Exact searches need the whole folded text to be equal; otherwise the item's folded
            // text must begin with the folded key.
            if (exact ? t == key : t.compare(0, key.size(), key) == 0) return i;
        }
        return -1;
    }

    // Returns -1 (LB_ERR) for a bad index. With a null buffer only the length is returned.
    // Otherwise the caller's buffer must hold the length plus one unit for the terminator. The
    // result never counts the terminator.
    LRESULT CopyText(WPARAM index, LPARAM buffer) const {
        if (!Valid(index)) return -1;
        const std::u16string& t = items[index].text;
        if (buffer) {
            auto* out = reinterpret_cast<LPWSTR>(buffer);
            std::copy(t.begin(), t.end(), out);
            out[t.size()] = 0;
        }
        return static_cast<LRESULT>(t.size());
    }

    // The item messages both controls answer alike, by their list-box numbers (LB_ERR and CB_ERR
    // are the same); nothing for the others. Without strings an added item's value is its data.
    std::optional<LRESULT> Common(UINT msg, WPARAM wParam, LPARAM lParam, bool hasStrings, bool sorted) {
        switch (msg) {
        case LB_ADDSTRING:
        case LB_INSERTSTRING: {
            std::u16string text;
            ULONG_PTR data = 0;
            // With strings, a null lParam adds an empty text.
            if (hasStrings)
                text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
            else
                data = static_cast<ULONG_PTR>(lParam);
            int at;
            if (msg == LB_ADDSTRING) {
                at = sorted && hasStrings ? SortedPosition(text) : Count();
            } else {
                auto index = static_cast<intptr_t>(wParam);
                // An index past the end is refused, while -1 (or any negative index) and an index
                // equal to Count() both append.
                if (index > Count()) return LB_ERR;
                at = index < 0 ? Count() : static_cast<int>(index);
            }
            return Insert(at, std::move(text), data);
        }
        case LB_GETCOUNT:
            return Count();
        case LB_GETTEXT:
            return CopyText(wParam, lParam);
        case LB_GETTEXTLEN:
            return Valid(wParam) ? static_cast<LRESULT>(items[wParam].text.size()) : LB_ERR;
        case LB_GETITEMDATA:
            return Valid(wParam) ? static_cast<LRESULT>(items[wParam].data) : LB_ERR;
        case LB_SETITEMDATA:
            if (!Valid(wParam)) return LB_ERR;
            items[wParam].data = static_cast<ULONG_PTR>(lParam);
            return TRUE;
        case LB_FINDSTRING:
        case LB_FINDSTRINGEXACT:
            // Searching needs texts, so controls that keep only data refuse it.
            if (!hasStrings) return LB_ERR;
            return Find(wParam, reinterpret_cast<LPCWSTR>(lParam), msg == LB_FINDSTRINGEXACT);
        default:
            // nullopt tells the calling procedure to handle the message itself.
            return std::nullopt;
        }
    }
};

// ---- ListBox ----

struct ListBoxState : ItemList {
    // top is the index of the first visible row; caret starts at 0 even with no items;
    // clickPending links a button-down on an item to the next button-up.
    int top = 0;
    int caret = 0;
    bool clickPending = false;
};

// Controls that are not owner-drawn always keep texts; owner-drawn ones keep texts only with
// LBS_HASSTRINGS.
bool HasStrings(HWND w) {
    bool ownerDraw = (w->style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
    return !ownerDraw || (w->style & LBS_HASSTRINGS);
}

// Both multiple-selection styles are treated alike throughout this file.
bool MultiSelect(HWND w) { return (w->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

void ListNotify(HWND w, UINT code) {
    // Without LBS_NOTIFY the parent hears nothing from this helper.
    if (w->style & LBS_NOTIFY) KelvoNotifyParent(w, code);
}

ListBoxState* ListOf(HWND w) {
    // Returns null for a window of another class, so the exported functions below can be given any
    // window.
    if (!KelvoIsClass(w, u"listbox")) return nullptr;
    return w->State<ListBoxState>();
}

// A person's choice of an item: selection (single) or a toggle (multiple), caret on it.
void ListChoose(HWND w, ListBoxState& s, int index) {
    if (MultiSelect(w)) {
        auto& item = s.items[static_cast<size_t>(index)];
        item.selected = !item.selected;
    } else {
        s.sel = index;
    }
    s.caret = index;
}

LRESULT ListBoxProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* s = w->ControlState<ListBoxState>(msg);
    // Without state the message goes to the default procedure; once the state exists, WM_CREATE is
    // answered with 0.
    if (!s || msg == WM_CREATE) return s ? 0 : DefWindowProcW(w, msg, wParam, lParam);
    // The item messages shared with the combo box are answered first; the switch handles the rest.
    if (auto common = s->Common(msg, wParam, lParam, HasStrings(w), (w->style & LBS_SORT) != 0)) return *common;
    switch (msg) {
    case LB_DELETESTRING:
        if (!s->Valid(wParam)) return LB_ERR;
        return s->Delete(static_cast<int>(wParam));
    case LB_RESETCONTENT:
        // Emptying the list also leaves no selection and resets top and caret to 0.
        s->items.clear();
        s->sel = -1;
        s->top = s->caret = 0;
        return 0;
    case LB_SETCURSEL:
        // Multiple-selection lists refuse this message and use LB_SETSEL instead.
        if (MultiSelect(w)) return LB_ERR;
        // -1 and an index out of range both leave no selection; -1 answers LB_ERR all the same.
        if (!s->Valid(wParam)) {
            s->sel = -1;
            return LB_ERR;
        }
        // The caret follows the new selection.
        s->sel = s->caret = static_cast<int>(wParam);
        return s->sel;
    case LB_GETCURSEL:
        // A multiple-selection list answers with its caret, or with LB_ERR when the caret is not
        // below the count, as on an empty list with caret 0.
        if (MultiSelect(w)) return s->caret < s->Count() ? s->caret : LB_ERR;
        return s->sel;
    case LB_GETSEL:
        if (!s->Valid(wParam)) return LB_ERR;
        // Multiple-selection lists read each item's flag; single-selection lists compare the index
        // with sel.
        return MultiSelect(w) ? (s->items[wParam].selected ? 1 : 0) : (s->sel == static_cast<int>(wParam) ? 1 : 0);
    case LB_SETSEL: {
        if (!MultiSelect(w)) return LB_ERR;
        auto index = static_cast<intptr_t>(lParam);
        // An index of -1 applies to every item; a nonzero wParam selects and zero deselects.
        if (index == -1) {
            for (auto& item : s->items) item.selected = wParam != 0;
            return 0;
        }
        if (!s->Valid(static_cast<WPARAM>(index))) return LB_ERR;
        s->items[static_cast<size_t>(index)].selected = wParam != 0;
        return 0;
    }
    case LB_GETSELCOUNT: {
        if (!MultiSelect(w)) return LB_ERR;
        return std::count_if(s->items.begin(), s->items.end(), [](const Item& i) { return i.selected; });
    }
    case LB_SELECTSTRING: {
        // Prefix search after wParam. Multiple-selection lists refuse it even when a match exists.
        int i = s->Find(wParam, reinterpret_cast<LPCWSTR>(lParam), false);
        if (i < 0 || MultiSelect(w)) return LB_ERR;
        s->sel = s->caret = i;
        return i;
    }
    case LB_GETTOPINDEX:
        return s->top;
    case LB_SETTOPINDEX:
        // On an empty list only 0 is accepted.
        if (!s->Valid(wParam) && !(wParam == 0 && s->items.empty())) return LB_ERR;
        s->top = static_cast<int>(wParam);
        return 0;
    case LB_GETCARETINDEX:
        return s->caret;
    case LB_SETCARETINDEX:
        if (!s->Valid(wParam)) return LB_ERR;
        s->caret = static_cast<int>(wParam);
        return 0;
    case LB_SETITEMHEIGHT:
        // The height comes from the low word of lParam and must lie in 1..255.
        if (LOWORD(lParam) == 0 || LOWORD(lParam) > 255) return LB_ERR;
        s->itemHeight = LOWORD(lParam);
        return 0;
    case LB_GETITEMHEIGHT:
        return s->itemHeight;
    case LB_GETITEMRECT: {
        if (!s->Valid(wParam) || !lParam) return LB_ERR;
        RECT client{};
        GetClientRect(w, &client);
        // Rows above top get a negative y. For example, with top 2 and height 16, item 5 spans y
        // 48 to 64.
        int y = (static_cast<int>(wParam) - s->top) * s->itemHeight;
        *reinterpret_cast<RECT*>(lParam) = RECT{0, y, client.right, y + s->itemHeight};
        return 0;
    }
    case LB_ITEMFROMPOINT: {
        // The high word is read as a signed 16-bit y, so points above the client area come out
        // negative.
        auto y = static_cast<SHORT>(HIWORD(lParam));
        int index = s->top + (y < 0 ? -1 : y / s->itemHeight);
        // A high word of 1 marks a point outside the items. For example, with top 3, height 16 and
        // y 40, the index is 5; with only 4 items the answer is MAKELONG(3, 1).
        if (index < 0) return MAKELONG(s->top, 1);
        if (index >= s->Count()) return MAKELONG(std::max(0, s->Count() - 1), 1);
        return MAKELONG(index, 0);
    }
    case WM_SETREDRAW:  // nothing is drawn here, so there is nothing to hold back
        return 0;
    case WM_LBUTTONDOWN: {
        // LBS_NOSEL lists ignore clicks entirely.
        if (w->style & LBS_NOSEL) return 0;
        // Goes through LB_ITEMFROMPOINT so that clicks and hit queries agree; a point outside
        // every item chooses nothing.
        LRESULT hit = ListBoxProc(w, LB_ITEMFROMPOINT, 0, lParam);
        if (HIWORD(hit) || s->items.empty()) return 0;
        ListChoose(w, *s, LOWORD(hit));
        // The pending flag makes the next button-up send exactly one LBN_SELCHANGE.
        s->clickPending = true;
        return 0;
    }
    case WM_LBUTTONUP:
        // A single-selection list tells its parent of every click on an item, also on the selected one.
        if (s->clickPending) {
            s->clickPending = false;
            ListNotify(w, LBN_SELCHANGE);
        }
        return 0;
    case WM_KEYDOWN: {
        // Keys move only a single selection, and only when there are items.
        if (s->items.empty() || MultiSelect(w)) return 0;
        // With no selection, movement starts from item 0. For example, VK_DOWN with sel -1 gives
        // to = 0, which differs from -1, so item 0 is selected and the parent is told.
        int from = s->sel < 0 ? 0 : s->sel, to = from;
        if (wParam == VK_UP) to = std::max(0, from - 1);
        else if (wParam == VK_DOWN) to = std::min(s->Count() - 1, s->sel < 0 ? 0 : from + 1);
        else if (wParam == VK_HOME) to = 0;
        else if (wParam == VK_END) to = s->Count() - 1;
        else return 0;
        // A key that leaves the selection where it was sends no notification.
        if (to == s->sel) return 0;
        s->sel = s->caret = to;
        ListNotify(w, LBN_SELCHANGE);
        return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        ListNotify(w, msg == WM_SETFOCUS ? LBN_SETFOCUS : LBN_KILLFOCUS);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default:
        return DefWindowProcW(w, msg, wParam, lParam);
    }
}

// ---- ComboBox ----

struct ComboState : ItemList {
    // dropped records whether the drop-down is open; limit 0 means no limit; editStart and editEnd
    // are the edit field's selection and may be in either order.
    bool dropped = false;
    size_t limit = 0;
    size_t editStart = 0;
    size_t editEnd = 0;
};

// The low two style bits, which the code compares with CBS_SIMPLE and CBS_DROPDOWNLIST; a value of
// 0 is turned into CBS_SIMPLE at WM_CREATE.
DWORD ComboType(HWND w) { return w->style & 0x3; }

// The list-box number of a combo box's item message that both controls answer alike; 0 for others.
UINT ListMessageOf(UINT comboMessage) {
    // Returning 0 for a message that is not mapped makes ComboProc skip the shared handling.
    switch (comboMessage) {
    case CB_ADDSTRING: return LB_ADDSTRING;
    case CB_INSERTSTRING: return LB_INSERTSTRING;
    case CB_GETCOUNT: return LB_GETCOUNT;
    case CB_GETLBTEXT: return LB_GETTEXT;
    case CB_GETLBTEXTLEN: return LB_GETTEXTLEN;
    case CB_GETITEMDATA: return LB_GETITEMDATA;
    case CB_SETITEMDATA: return LB_SETITEMDATA;
    case CB_FINDSTRING: return LB_FINDSTRING;
    case CB_FINDSTRINGEXACT: return LB_FINDSTRINGEXACT;
    default: return 0;
    }
}

ComboState* ComboOf(HWND w) {
    // Returns null for a window of another class.
    if (!KelvoIsClass(w, u"combobox")) return nullptr;
    return w->State<ComboState>();
}

// The selection field shows the selected item's text (empty with none).
void ComboShowSelection(HWND w, ComboState& s) {
    // Replacing the field text also puts the edit selection at 0,0.
    w->text = s.sel >= 0 ? s.items[static_cast<size_t>(s.sel)].text : std::u16string();
    s.editStart = s.editEnd = 0;
}

LRESULT ComboProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* s = w->ControlState<ComboState>(msg);
    // WM_CREATE is handled before the state check, and a combo box with type 0 becomes CBS_SIMPLE.
    if (msg == WM_CREATE) {
        if (ComboType(w) == 0) w->style |= CBS_SIMPLE;
        return 0;
    }
    if (!s) return DefWindowProcW(w, msg, wParam, lParam);
    // Same rule as the list box's: owner-drawn combo boxes keep texts only with CBS_HASSTRINGS.
    bool hasStrings = !(w->style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) || (w->style & CBS_HASSTRINGS);
    if (UINT asList = ListMessageOf(msg))
        if (auto common = s->Common(asList, wParam, lParam, hasStrings, (w->style & CBS_SORT) != 0)) return *common;
    switch (msg) {
    case CB_DELETESTRING: {
        if (!s->Valid(wParam)) return CB_ERR;
        bool wasSelected = s->sel == static_cast<int>(wParam);
        LRESULT left = s->Delete(static_cast<int>(wParam));
        // Only a drop-down list refreshes its field when its selected item goes; the other types
        // keep the text in their field.
        if (wasSelected && ComboType(w) == CBS_DROPDOWNLIST) ComboShowSelection(w, *s);
        return left;
    }
    case CB_RESETCONTENT:
        s->items.clear();
        s->sel = -1;
        if (ComboType(w) == CBS_DROPDOWNLIST) ComboShowSelection(w, *s);
        return CB_OKAY;
    case CB_SETCURSEL:
        // An invalid index, -1 included, clears the selection and the field for every combo type,
        // and still answers CB_ERR.
        if (!s->Valid(wParam)) {
            s->sel = -1;
            ComboShowSelection(w, *s);
            return CB_ERR;
        }
        s->sel = static_cast<int>(wParam);
        ComboShowSelection(w, *s);
        return s->sel;
    case CB_GETCURSEL:
        return s->sel;
    case CB_SELECTSTRING: {
        int i = s->Find(wParam, reinterpret_cast<LPCWSTR>(lParam), false);
        if (i < 0) return CB_ERR;
        s->sel = i;
        ComboShowSelection(w, *s);
        return i;
    }
    case CB_SHOWDROPDOWN:
        // Simple combo boxes never drop down, and only a real change notifies; the answer is TRUE
        // either way.
        if (ComboType(w) != CBS_SIMPLE && s->dropped != (wParam != 0)) {
            s->dropped = wParam != 0;
            KelvoNotifyParent(w, s->dropped ? CBN_DROPDOWN : CBN_CLOSEUP);
        }
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return s->dropped ? TRUE : FALSE;
    case CB_SETITEMHEIGHT:
        // Unlike the list box, only a zero height is refused here.
        if (LOWORD(lParam) == 0) return CB_ERR;
        s->itemHeight = LOWORD(lParam);
        return 0;
    case CB_GETITEMHEIGHT:
        return s->itemHeight;
    case CB_LIMITTEXT:
        // A drop-down list has no edit field to limit.
        if (ComboType(w) == CBS_DROPDOWNLIST) return FALSE;
        s->limit = static_cast<size_t>(wParam);
        return TRUE;
    case CB_GETEDITSEL:
        if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(s->editStart);
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(s->editEnd);
        // The start goes in the low word and the end in the high word; non-null pointers in wParam
        // and lParam also receive them.
        return MAKELONG(s->editStart, s->editEnd);
    case CB_SETEDITSEL:
    case EM_SETSEL: {
        if (ComboType(w) == CBS_DROPDOWNLIST) return CB_ERR;
        size_t n = w->text.size();
        // CB_SETEDITSEL packs signed 16-bit positions into lParam, while EM_SETSEL passes them in
        // wParam and lParam.
        intptr_t a = msg == CB_SETEDITSEL ? static_cast<SHORT>(LOWORD(lParam)) : static_cast<intptr_t>(wParam);
        intptr_t b = msg == CB_SETEDITSEL ? static_cast<SHORT>(HIWORD(lParam)) : static_cast<intptr_t>(lParam);
        // A negative start puts both ends at the end of the text; otherwise positions are clamped
        // to the length. For "hello", (0, -1) selects 0..5, and (-1, x) gives 5..5.
        s->editStart = a < 0 ? n : std::min(static_cast<size_t>(a), n);
        s->editEnd = a < 0 ? n : (b < 0 ? n : std::min(static_cast<size_t>(b), n));
        return TRUE;
    }
    case WM_SETTEXT: {
        // A null lParam sets an empty text.
        std::u16string text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
        if (ComboType(w) == CBS_DROPDOWNLIST) {
            // A drop-down list shows only its items: the text selects the item that has it.
            int i = s->Find(static_cast<WPARAM>(-1), text.c_str(), true);
            if (i < 0) return CB_ERR;
            s->sel = i;
            ComboShowSelection(w, *s);
            return TRUE;
        }
        // Combo types with an edit field take the text as given and put the edit selection at 0,0.
        w->text = std::move(text);
        s->editStart = s->editEnd = 0;
        return TRUE;
    }
    case WM_CHAR: {
        if (ComboType(w) == CBS_DROPDOWNLIST) return 0;
        char16_t c = static_cast<char16_t>(wParam);
        // The selection is ordered and clamped to the text, so a reversed or stale selection still
        // gives a valid range a..b.
        size_t a = std::min(std::min(s->editStart, s->editEnd), w->text.size());
        size_t b = std::min(std::max(s->editStart, s->editEnd), w->text.size());
        std::u16string insert;
        if (c == VK_BACK) {
            // Backspace with no selection removes the unit before the caret; with a selection it
            // removes the selection.
            if (a == b && a > 0) --a;
        } else if (c >= 0x20) {
            insert.assign(1, c);
        } else {
            return 0;
        }
        // A limit of 0 falls back to a very large bound.
        size_t limit = s->limit ? s->limit : 0x7FFFFFFE;
        // Over the limit, the character is dropped but any selection is still removed. With limit
        // 3, text "abc" and the caret at the end, typing 'd' gives 3 - 0 + 1 = 4 > 3, so the text
        // stays "abc".
        if (w->text.size() - (b - a) + insert.size() > limit) insert.clear();
        w->text.replace(a, b - a, insert);
        s->editStart = s->editEnd = a + insert.size();
        KelvoNotifyParent(w, CBN_EDITUPDATE);
        // The second notification is sent only if the first one left the window alive.
        if (IsWindow(w)) KelvoNotifyParent(w, CBN_EDITCHANGE);
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == VK_DELETE && ComboType(w) != CBS_DROPDOWNLIST) {
            // Delete with no selection removes the unit after the caret. At the end of the text
            // nothing is removed, but both notifications are still sent.
            if (s->editStart == s->editEnd && s->editEnd < w->text.size()) ++s->editEnd;
            size_t a = std::min(s->editStart, s->editEnd), b = std::max(s->editStart, s->editEnd);
            w->text.erase(a, b - a);
            s->editStart = s->editEnd = a;
            KelvoNotifyParent(w, CBN_EDITUPDATE);
            if (IsWindow(w)) KelvoNotifyParent(w, CBN_EDITCHANGE);
        }
        return 0;
    case WM_SETFOCUS:
        KelvoNotifyParent(w, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        // Losing focus closes an open drop-down with CBN_CLOSEUP before CBN_KILLFOCUS, which is
        // sent only if the window survived.
        if (s->dropped) {
            s->dropped = false;
            KelvoNotifyParent(w, CBN_CLOSEUP);
        }
        if (IsWindow(w)) KelvoNotifyParent(w, CBN_KILLFOCUS);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default:
        return DefWindowProcW(w, msg, wParam, lParam);
    }
}

// A list box's item, or null for another window or an index out of range.
Item* ListItem(HWND list, int index) {
    // Only list boxes answer, so check and enable states exist for list box items alone.
    auto* l = ListOf(list);
    return l && l->Valid(static_cast<WPARAM>(index)) ? &l->items[static_cast<size_t>(index)] : nullptr;
}

// A person can act only on a window that exists, is visible and is enabled.
bool Usable(HWND w) { return IsWindow(w) && IsWindowVisible(w) && IsWindowEnabled(w); }

// The middle of the item's row, at x within the row (the list has no scrolling here: row = index - top).
LPARAM ItemPoint(const ListBoxState& s, int index, int x) {
    // y is the middle of the row: with top 0 and height 16, item 2 gives y = 40.
    int y = (index - s.top) * s.itemHeight + s.itemHeight / 2;
    return MAKELPARAM(x, y);
}

bool ClickListAt(HWND list, LPARAM point) {
    // When KelvoPressTakesFocus returns false, no button messages are sent, yet the call still
    // reports true.
    if (!KelvoPressTakesFocus(list)) return true;
    SendMessageW(list, WM_LBUTTONDOWN, 0x0001 /*MK_LBUTTON*/, point);
    // The button-up is sent only if the button-down left the list alive; it is what sends
    // LBN_SELCHANGE.
    if (IsWindow(list)) SendMessageW(list, WM_LBUTTONUP, 0, point);
    return true;
}

// Constructing this static object registers both window procedures under their class names.
struct Registrar {
    Registrar() {
        KelvoRegisterClass(u"ListBox", ListBoxProc);
        KelvoRegisterClass(u"ComboBox", ComboProc);
    }
} registrar;

}  // namespace

// Copies each item as a KelvoListItem, without the selection flag, from a list box or a combo box;
// other windows give an empty vector.
std::vector<KelvoListItem> KelvoListItems(HWND control) {
    std::vector<KelvoListItem> out;
    const ItemList* list = ListOf(control);
    if (!list) list = ComboOf(control);
    if (list)
        for (const auto& item : list->items) out.push_back(item);
    return out;
}

// For a multiple-selection list box this stays -1, since no message here sets sel in that mode.
int KelvoListSelection(HWND control) {
    if (auto* l = ListOf(control)) return l->sel;
    if (auto* c = ComboOf(control)) return c->sel;
    return -1;
}

int KelvoListGetCheck(HWND list, int index) {
    // An invalid index reads as check 0; the stored value is not range-checked.
    const Item* item = ListItem(list, index);
    return item ? item->check : 0;
}

bool KelvoListSetCheck(HWND list, int index, int check) {
    Item* item = ListItem(list, index);
    if (item) item->check = check;
    return item != nullptr;
}

bool KelvoListIsEnabled(HWND list, int index) {
    const Item* item = ListItem(list, index);
    return item && item->enabled;
}

bool KelvoListEnable(HWND list, int index, bool enabled) {
    Item* item = ListItem(list, index);
    if (item) item->enabled = enabled;
    return item != nullptr;
}

// Goes through the controls' own message handling so the parent gets the notifications a real
// choice would produce.
bool KelvoUserSelectItem(HWND control, int index) {
    if (!Usable(control)) return false;
    if (auto* l = ListOf(control)) {
        if (!l->Valid(static_cast<WPARAM>(index))) return false;
        // On the text, clear of a check box's square.
        return ClickListAt(control, ItemPoint(*l, index, l->itemHeight + 8));
    }
    auto* c = ComboOf(control);
    if (!c || !c->Valid(static_cast<WPARAM>(index))) return false;
    // When KelvoPressTakesFocus returns false, nothing is chosen but the call reports true.
    if (!KelvoPressTakesFocus(control)) return true;
    SendMessageW(control, CB_SHOWDROPDOWN, TRUE, 0);
    if (!IsWindow(control)) return true;
    // The state is re-read because the drop-down notification may have changed the list or
    // destroyed the control; in that case the call reports true without choosing.
    c = ComboOf(control);
    if (!c || !c->Valid(static_cast<WPARAM>(index))) return true;
    bool changed = c->sel != index;
    c->sel = index;
    ComboShowSelection(control, *c);
    // CBN_SELCHANGE is sent only for a new item, while CBN_SELENDOK follows any choice if the
    // control still exists.
    if (changed) KelvoNotifyParent(control, CBN_SELCHANGE);
    if (IsWindow(control)) KelvoNotifyParent(control, CBN_SELENDOK);
    if (IsWindow(control)) SendMessageW(control, CB_SHOWDROPDOWN, FALSE, 0);
    return true;
}

bool KelvoUserClickItemCheck(HWND list, int index) {
    if (!Usable(list)) return false;
    auto* l = ListOf(list);
    if (!l || !l->Valid(static_cast<WPARAM>(index))) return false;
    // x = 2 is at the very start of the row, inside the square that the text point skips.
    return ClickListAt(list, ItemPoint(*l, index, 2));
}
