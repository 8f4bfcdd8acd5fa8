// The "SysListView32" class: items with texts and states, the selection mark, label editing, hit
// tests and the notifications Windows sends, and what a person's clicks do to it.
#include <afxwin.h>

#include <algorithm>

#include "win/commctrl.h"
#include "win/user.h"
#include "win/usercontrols.h"
#include "win/wndimpl.h"

namespace {

// Geometry of the report view, in the units of the window's rectangle.
constexpr int kHeaderHeight = 20;
// Each row's height in the report layout; it is used by paging, hit tests and row rectangles.
constexpr int kRowHeight = 16;
// Assumed width of one character, used only by column auto-sizing.
constexpr int kCharWidth = 7;

// An item's texts grow on demand through TextOf, so texts[0] always exists but later columns may
// not.
struct Item {
    std::vector<std::u16string> texts;  // one per column, the first is the item's own
    // LVIS_ bits, changed only through ChangeState when notifications are due.
    UINT state = 0;
    LPARAM param = 0;
    int image = 0;
};

struct Column {
    std::u16string text;
    int width = 0;
    int fmt = LVCFMT_LEFT;
};

struct ListState {
    std::vector<Item> items;
    std::vector<Column> columns;
    DWORD exStyle = 0;
    // mark is the selection mark and focused is the index holding LVIS_FOCUSED; -1 means none, and
    // ShiftIndices keeps both in step with inserts and deletes.
    int mark = -1;
    int focused = -1;
    // Index of the first visible row.
    int top = 0;
    // The open label edit.
    HWND edit = nullptr;
    int editItem = -1;
    // The Edit class procedure replaced by LabelEditProc; every message the label edit does not
    // handle is forwarded to it.
    WNDPROC editClassProc = nullptr;
    // Kept in the state so the pszText pointer given with LVN_ENDLABELEDITW stays valid while the
    // parent reads it.
    std::u16string editBuffer;  // the edited text while the parent is told of it
};

ListState* StateOf(HWND w) {
    // Null for other classes and for windows without state; callers re-fetch after each
    // notification because the parent may destroy the list.
    if (!KelvoIsClass(w, WC_LISTVIEWW) || !w->state) return nullptr;
    return w->State<ListState>();
}

bool Valid(const ListState& s, int i) { return i >= 0 && static_cast<size_t>(i) < s.items.size(); }

bool SingleSelect(HWND w) { return (w->style & LVS_SINGLESEL) != 0; }

int HeaderHeight(HWND w) {
    // Only report view without LVS_NOCOLUMNHEADER reserves header space.
    return (w->style & LVS_TYPEMASK) == LVS_REPORT && !(w->style & LVS_NOCOLUMNHEADER) ? kHeaderHeight : 0;
}

int ClientHeight(HWND w) {
    RECT r;
    GetClientRect(w, &r);
    return r.bottom - r.top;
}

int ClientWidth(HWND w) {
    RECT r;
    GetClientRect(w, &r);
    return r.right - r.left;
}

// At least 1: a client area 100 high with a 20 header gives 80 / 16 = 5.
int PerPage(HWND w) { return std::max(1, (ClientHeight(w) - HeaderHeight(w)) / kRowHeight); }

// Sum of the column widths, e.g. 100 + 50 = 150; without columns, the whole client width.
int RowsWidth(HWND w, const ListState& s) {
    int width = 0;
    for (const auto& c : s.columns) width += c.width;
    return s.columns.empty() ? ClientWidth(w) : width;
}

// Returns the parent's answer, which callers use to refuse or accept.
LRESULT Notify(HWND w, UINT code, NMHDR* header) {
    header->code = code;
    return KelvoSendNotify(w, header);
}

LRESULT NotifyItem(HWND w, UINT code, int item, UINT oldState, UINT newState, UINT changed, LPARAM param) {
    NMLISTVIEW nm{};
    nm.iItem = item;
    nm.uOldState = oldState;
    nm.uNewState = newState;
    nm.uChanged = changed;
    nm.lParam = param;
    return Notify(w, code, &nm.hdr);
}

// Changes one item's state bits under mask, with LVN_ITEMCHANGING (which may refuse) and LVN_ITEMCHANGED.
void ChangeState(HWND w, int i, UINT state, UINT mask) {
    ListState* s = StateOf(w);
    if (!s || !Valid(*s, i)) return;
    UINT old = s->items[static_cast<size_t>(i)].state;
    // Only the bits in mask change. For example, old = SELECTED|FOCUSED, state 0 and mask SELECTED
    // give next = FOCUSED.
    UINT next = (old & ~mask) | (state & mask);
    // An unchanged state sends no notifications.
    if (next == old) return;
    LPARAM param = s->items[static_cast<size_t>(i)].param;
    // A nonzero answer to LVN_ITEMCHANGING refuses the change.
    if (NotifyItem(w, LVN_ITEMCHANGING, i, old, next, LVIF_STATE, param)) return;
    // The parent may have deleted items or destroyed the list while answering, so the state and
    // index are checked again.
    s = StateOf(w);
    if (!s || !Valid(*s, i)) return;
    s->items[static_cast<size_t>(i)].state = next;
    // focused mirrors the item's LVIS_FOCUSED bit.
    if (next & LVIS_FOCUSED)
        s->focused = i;
    else if (s->focused == i)
        s->focused = -1;
    NotifyItem(w, LVN_ITEMCHANGED, i, old, next, LVIF_STATE, param);
}

// Sets the state of one item (or of all for -1) as LVM_SETITEMSTATE does: selecting an item of a
// single-selection list deselects the others first, and focusing an item takes the focus from the one
// that had it.
void SetItemState(HWND w, int i, UINT state, UINT mask) {
    ListState* s = StateOf(w);
    if (!s) return;
    if (i == -1) {
        // With -1, each item changes in turn with its own notifications and no single-selection
        // handling; the state and size are re-read on every round.
        for (size_t k = 0; k < s->items.size(); ++k) {
            ChangeState(w, static_cast<int>(k), state, mask);
            s = StateOf(w);
            if (!s) return;
        }
        return;
    }
    if (!Valid(*s, i)) return;
    bool selecting = (mask & LVIS_SELECTED) && (state & LVIS_SELECTED);
    bool focusing = (mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED);
    // Other items lose their selection (and their focus, when focusing) before the target gains
    // them, so the parent sees the losses first.
    if (selecting && SingleSelect(w)) {
        for (size_t k = 0; s && k < s->items.size(); ++k) {
            if (static_cast<int>(k) == i) continue;
            ChangeState(w, static_cast<int>(k), 0, LVIS_SELECTED | (focusing ? LVIS_FOCUSED : 0));
            s = StateOf(w);
        }
    }
    if (!s || !Valid(*s, i)) return;
    if (focusing) {
        // Focus moves away from the item that held it before the target takes it.
        if (s->focused != i && Valid(*s, s->focused)) ChangeState(w, s->focused, 0, LVIS_FOCUSED);
        s = StateOf(w);
        if (!s || !Valid(*s, i)) return;
        // The first focused item of a list without focus and mark becomes the mark.
        if (s->focused == -1 && s->mark == -1) s->mark = i;
    }
    // The target's own change comes last, with its own refusable notifications.
    ChangeState(w, i, state, mask);
}

// Scrolls as little as possible: with 5 rows per page and top 0, item 7 makes top 3.
void EnsureVisible(HWND w, ListState& s, int i) {
    if (!Valid(s, i)) return;
    int page = PerPage(w);
    if (i < s.top) s.top = i;
    if (i >= s.top + page) s.top = i - page + 1;
}

// The row under a client point, or -1; flags as LVHITTESTINFO reports them.
int HitTest(HWND w, const ListState& s, POINT pt, UINT& flags) {
    // The checks run in order: header first, then left of the client area, then past the last row
    // or past the columns. With header 20 and top 0, y = 45 gives row 1.
    int header = HeaderHeight(w);
    if (pt.y < header) {
        flags = LVHT_ABOVE;
        return -1;
    }
    if (pt.x < 0) {
        flags = LVHT_TOLEFT;
        return -1;
    }
    int row = s.top + (pt.y - header) / kRowHeight;
    if (row >= static_cast<int>(s.items.size())) {
        flags = LVHT_NOWHERE;
        return -1;
    }
    if (pt.x >= RowsWidth(w, s)) {
        flags = LVHT_NOWHERE;
        return -1;
    }
    // Every hit reports the label; no other item parts are distinguished.
    flags = LVHT_ONITEMLABEL;
    return row;
}

POINT RowPoint(HWND w, const ListState& s, int row) {
    // x = 4 and the row's middle: with header 20, top 1 and row 3, y = 20 + 32 + 8 = 60.
    return POINT{4, HeaderHeight(w) + (row - s.top) * kRowHeight + kRowHeight / 2};
}

// Item indices move when an item is inserted (direction +1) or deleted (-1) at index.
void ShiftIndices(ListState& s, int index, int direction) {
    // Called after the vector changed, so on a delete s.items.size() is already the new count. An
    // insert at or before an index pushes it up by one.
    auto shift = [&](int& v, bool isMark) {
        if (v < 0) return;
        if (v > index || (v == index && direction > 0)) {
            v += direction;
        } else if (v == index && direction < 0) {
            if (isMark) {
                // The mark stays where it was, on the item that moved up, or on the last one.
                int count = static_cast<int>(s.items.size());
                // For example, deleting item 3 of 4 while the mark is on it leaves 3 items, so the
                // mark moves to 2.
                if (v >= count) v = count - 1;
            } else {
                v = -1;
            }
        }
    };
    shift(s.mark, true);
    shift(s.focused, false);
    if (s.editItem >= 0 && s.editItem != index) shift(s.editItem, false);
}

// Declared ahead because LabelEditProc ends the edit.
void EndLabelEdit(HWND w, bool commit, bool refocus);

LRESULT CALLBACK LabelEditProc(HWND e, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND list = GetParent(e);
    ListState* s = StateOf(list);
    // Falls back to the Edit class procedure when the list's state is gone.
    WNDPROC base = s && s->editClassProc ? s->editClassProc : KelvoClassProc(u"Edit");
    bool editing = s && s->edit == e;
    switch (msg) {
    case WM_GETDLGCODE:
        // Asking for every key keeps Enter and Escape from being taken by the dialog.
        return DLGC_WANTALLKEYS | DLGC_WANTCHARS | DLGC_HASSETSEL;
    case WM_KEYDOWN:
        // Enter keeps the text and Escape drops it; both give the focus back to the list.
        if (editing && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
            EndLabelEdit(list, wParam == VK_RETURN, true);
            return 0;
        }
        break;
    case WM_CHAR:
        // The characters that Enter and Escape produce are swallowed before the Edit procedure
        // sees them.
        if (wParam == VK_RETURN || wParam == VK_ESCAPE) return 0;
        break;
    case WM_KILLFOCUS:
        // Leaving the edit keeps what was typed, as Windows does.
        if (editing) {
            EndLabelEdit(list, true, false);
            return 0;
        }
        break;
    default:
        break;
    }
    return base ? base(e, msg, wParam, lParam) : DefWindowProcW(e, msg, wParam, lParam);
}

// refocus: the list takes the focus back (Enter, Escape); false when the focus is already moving on.
void EndLabelEdit(HWND w, bool commit, bool refocus) {
    ListState* s = StateOf(w);
    if (!s || !s->edit) return;
    HWND edit = s->edit;
    int item = s->editItem;
    // The edit is forgotten before the parent is notified, so a re-entrant call, such as one from
    // the edit's WM_KILLFOCUS during DestroyWindow, finds nothing open and returns.
    s->edit = nullptr;
    s->editItem = -1;
    // The text is read before the edit is destroyed.
    s->editBuffer = IsWindow(edit) ? edit->text : std::u16string();
    NMLVDISPINFOW info{};
    info.item.mask = LVIF_TEXT;
    info.item.iItem = item;
    // A cancelled edit reports a null pszText; cchTextMax counts the terminator.
    info.item.pszText = commit ? s->editBuffer.data() : nullptr;
    info.item.cchTextMax = static_cast<int>(s->editBuffer.size()) + 1;
    if (Valid(*s, item)) info.item.lParam = s->items[static_cast<size_t>(item)].param;
    LRESULT accepted = Notify(w, LVN_ENDLABELEDITW, &info.hdr);
    s = StateOf(w);
    // The text is stored only when committing, when the parent answered nonzero, and when the item
    // still exists.
    if (s && commit && accepted && Valid(*s, item)) s->items[static_cast<size_t>(item)].texts[0] = s->editBuffer;
    if (IsWindow(edit)) {
        // The list takes the focus only if the edit still holds it, so a focus already moving
        // elsewhere is not pulled back.
        if (refocus && GetFocus() == edit && IsWindow(w)) SetFocus(w);
        DestroyWindow(edit);
    }
}

HWND BeginLabelEdit(HWND w, int i) {
    ListState* s = StateOf(w);
    if (!s) return nullptr;
    // An open edit is cancelled before a new one starts.
    if (s->edit) EndLabelEdit(w, false, true);
    s = StateOf(w);
    if (!s || !Valid(*s, i)) return nullptr;
    if (GetFocus() != w) SetFocus(w);
    s = StateOf(w);
    if (!s || !Valid(*s, i)) return nullptr;
    NMLVDISPINFOW info{};
    info.item.mask = LVIF_TEXT;
    info.item.iItem = i;
    // The parent gets a pointer to a copy, not to the item's own text.
    std::u16string text = s->items[static_cast<size_t>(i)].texts[0];
    info.item.pszText = text.data();
    info.item.lParam = s->items[static_cast<size_t>(i)].param;
    // A nonzero answer to LVN_BEGINLABELEDITW refuses the edit.
    if (Notify(w, LVN_BEGINLABELEDITW, &info.hdr)) return nullptr;
    s = StateOf(w);
    if (!s || !Valid(*s, i)) return nullptr;
    EnsureVisible(w, *s, i);
    POINT at = RowPoint(w, *s, i);
    // The edit covers the row and is at least 40 wide.
    RECT rect{0, at.y - kRowHeight / 2, std::max(RowsWidth(w, *s), 40), at.y + kRowHeight / 2};
    HWND edit = KelvoCreateWindow(u"Edit", s->items[static_cast<size_t>(i)].texts[0],
                                  WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 0, 0, w, w->instance, rect);
    s = StateOf(w);
    if (!edit || !s) return nullptr;
    // The class procedure is saved before LabelEditProc replaces it, so forwarding reaches the
    // real Edit behaviour.
    s->editClassProc = edit->proc;
    edit->proc = LabelEditProc;
    s->edit = edit;
    s->editItem = i;
    SetFocus(edit);
    // Selects all of the text.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    // Null if focusing or selecting destroyed the edit.
    return IsWindow(edit) ? edit : nullptr;
}

int CopyText(const std::u16string& text, LPWSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    // Truncates to fit with a terminator: "hello" in a buffer of 4 gives "hel" and returns 3.
    size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
    std::copy_n(text.begin(), n, buffer);
    buffer[n] = 0;
    return static_cast<int>(n);
}

std::u16string& TextOf(ListState& s, int i, int sub) {
    auto& texts = s.items[static_cast<size_t>(i)].texts;
    // Grows the texts so any subitem can be read or written: with one text, sub 2 resizes to
    // three, adding empty strings. A negative sub means the item's own text.
    if (sub >= 0 && static_cast<size_t>(sub) >= texts.size()) texts.resize(static_cast<size_t>(sub) + 1);
    return texts[static_cast<size_t>(std::max(sub, 0))];
}

int InsertItem(HWND w, ListState& s, const LVITEMW& in) {
    // A negative index is refused and one past the end appends.
    if (in.iItem < 0) return -1;
    int index = std::min(in.iItem, static_cast<int>(s.items.size()));
    Item item;
    // A text callback or a missing text is stored as an empty text.
    item.texts.push_back((in.mask & LVIF_TEXT) && in.pszText && in.pszText != LPSTR_TEXTCALLBACKW ? in.pszText : u"");
    if (in.mask & LVIF_STATE) item.state = in.state & in.stateMask;
    if (in.mask & LVIF_PARAM) item.param = in.lParam;
    if (in.mask & LVIF_IMAGE) item.image = in.iImage;
    s.items.insert(s.items.begin() + index, std::move(item));
    // ShiftIndices runs before the new item's focus bit is read, so the new index is not shifted
    // away.
    ShiftIndices(s, index, +1);
    if (s.items[static_cast<size_t>(index)].state & LVIS_FOCUSED) s.focused = index;
    NotifyItem(w, LVN_INSERTITEM, index, 0, 0, 0, in.lParam);
    return index;
}

BOOL DeleteItem(HWND w, int i) {
    ListState* s = StateOf(w);
    if (!s || !Valid(*s, i)) return FALSE;
    // An edit on the item being deleted is cancelled first.
    if (s->edit && s->editItem == i) EndLabelEdit(w, false, true);
    s = StateOf(w);
    if (!s || !Valid(*s, i)) return FALSE;
    // The parent is told before the erase, while the item and its param still exist.
    NotifyItem(w, LVN_DELETEITEM, i, 0, 0, 0, s->items[static_cast<size_t>(i)].param);
    s = StateOf(w);
    if (!s || !Valid(*s, i)) return FALSE;
    s->items.erase(s->items.begin() + i);
    ShiftIndices(*s, i, -1);
    // top stays on an item: 3 items with top 2, minus one, make top 1.
    if (s->top > 0 && s->top >= static_cast<int>(s->items.size())) s->top = std::max(0, static_cast<int>(s->items.size()) - 1);
    return TRUE;
}

BOOL DeleteAllItems(HWND w) {
    ListState* s = StateOf(w);
    if (!s) return FALSE;
    if (s->edit) EndLabelEdit(w, false, true);
    NMLISTVIEW nm{};
    nm.iItem = -1;
    // A nonzero answer to LVN_DELETEALLITEMS suppresses the per-item LVN_DELETEITEM messages.
    bool quiet = Notify(w, LVN_DELETEALLITEMS, &nm.hdr) != 0;
    s = StateOf(w);
    if (!s) return FALSE;
    if (!quiet) {
        for (size_t k = 0; k < s->items.size(); ++k) {
            NotifyItem(w, LVN_DELETEITEM, static_cast<int>(k), 0, 0, 0, s->items[k].param);
            s = StateOf(w);
            if (!s) return FALSE;
        }
    }
    s->items.clear();
    s->mark = s->focused = -1;
    s->top = 0;
    return TRUE;
}

LRESULT CALLBACK ListViewProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    ListState* s = w->ControlState<ListState>(msg);
    if (!s || msg == WM_CREATE) return s ? 0 : DefWindowProcW(w, msg, wParam, lParam);
    // lvi and i are decoded for every message but read only by those that take them.
    auto* lvi = reinterpret_cast<LVITEMW*>(lParam);
    int i = static_cast<int>(static_cast<intptr_t>(wParam));
    switch (msg) {
    case LVM_GETITEMCOUNT:
        return static_cast<LRESULT>(s->items.size());
    case LVM_INSERTITEMW:
        return lvi ? InsertItem(w, *s, *lvi) : -1;
    case LVM_DELETEITEM:
        return DeleteItem(w, i);
    case LVM_DELETEALLITEMS:
        return DeleteAllItems(w);
    case LVM_GETITEMTEXTW:
        if (!lvi || !Valid(*s, i)) return 0;
        // Returns the number of units copied, or 0 for a bad item or buffer.
        return CopyText(TextOf(*s, i, lvi->iSubItem), lvi->pszText, lvi->cchTextMax);
    case LVM_SETITEMTEXTW:
        if (!lvi || !Valid(*s, i)) return FALSE;
        TextOf(*s, i, lvi->iSubItem) = lvi->pszText ? lvi->pszText : u"";
        return TRUE;
    case LVM_GETITEMW: {
        if (!lvi || !Valid(*s, lvi->iItem)) return FALSE;
        const Item& item = s->items[static_cast<size_t>(lvi->iItem)];
        if (lvi->mask & LVIF_TEXT) CopyText(TextOf(*s, lvi->iItem, lvi->iSubItem), lvi->pszText, lvi->cchTextMax);
        if (lvi->mask & LVIF_STATE) lvi->state = item.state & lvi->stateMask;
        if (lvi->mask & LVIF_PARAM) lvi->lParam = item.param;
        if (lvi->mask & LVIF_IMAGE) lvi->iImage = item.image;
        return TRUE;
    }
    case LVM_SETITEMW: {
        if (!lvi || !Valid(*s, lvi->iItem)) return FALSE;
        int index = lvi->iItem;
        if (lvi->mask & LVIF_TEXT) TextOf(*s, index, lvi->iSubItem) = lvi->pszText ? lvi->pszText : u"";
        if (lvi->mask & LVIF_PARAM) s->items[static_cast<size_t>(index)].param = lvi->lParam;
        if (lvi->mask & LVIF_IMAGE) s->items[static_cast<size_t>(index)].image = lvi->iImage;
        // State goes last and through SetItemState, so the usual notifications and
        // single-selection rule apply.
        if (lvi->mask & LVIF_STATE) SetItemState(w, index, lvi->state, lvi->stateMask);
        return TRUE;
    }
    case LVM_SETITEMSTATE:
        if (!lvi) return FALSE;
        // -1 addresses every item.
        if (i != -1 && !Valid(*s, i)) return FALSE;
        SetItemState(w, i, lvi->state, lvi->stateMask);
        return TRUE;
    case LVM_GETITEMSTATE:
        // Only the bits asked for in lParam are returned.
        return Valid(*s, i) ? static_cast<LRESULT>(s->items[static_cast<size_t>(i)].state & static_cast<UINT>(lParam)) : 0;
    case LVM_GETNEXTITEM: {
        // Only the selected and focused flags are matched; the search starts after i, or at 0 for
        // -1. With items 2 and 4 selected, (-1, LVNI_SELECTED) gives 2.
        UINT want = static_cast<UINT>(lParam) & (LVNI_SELECTED | LVNI_FOCUSED);
        for (int k = std::max(i + 1, 0); k < static_cast<int>(s->items.size()); ++k)
            if ((s->items[static_cast<size_t>(k)].state & want) == want) return k;
        return -1;
    }
    case LVM_GETSELECTEDCOUNT:
        return std::count_if(s->items.begin(), s->items.end(), [](const Item& it) { return (it.state & LVIS_SELECTED) != 0; });
    case LVM_GETSELECTIONMARK:
        return s->mark;
    case LVM_SETSELECTIONMARK: {
        int old = s->mark;
        // The new mark is stored without a range check, and the old one is returned.
        s->mark = static_cast<int>(lParam);
        return old;
    }
    case LVM_ENSUREVISIBLE:
        if (!Valid(*s, i)) return FALSE;
        EnsureVisible(w, *s, i);
        return TRUE;
    case LVM_GETTOPINDEX:
        return s->top;
    case LVM_GETCOUNTPERPAGE:
        return PerPage(w);
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
        auto* hit = reinterpret_cast<LVHITTESTINFO*>(lParam);
        if (!hit) return -1;
        hit->iItem = HitTest(w, *s, hit->pt, hit->flags);
        hit->iSubItem = 0;
        if (hit->iItem >= 0 && msg == LVM_SUBITEMHITTEST) {
            int x = 0;
            for (size_t c = 0; c < s->columns.size(); ++c) {
                // Columns are laid side by side: with widths 100 and 80, x = 130 falls in subitem
                // 1. A point past the last column keeps subitem 0.
                if (hit->pt.x < x + s->columns[c].width) {
                    hit->iSubItem = static_cast<int>(c);
                    break;
                }
                x += s->columns[c].width;
            }
        }
        return hit->iItem;
    }
    case LVM_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (!rect || !Valid(*s, i)) return FALSE;
        POINT at = RowPoint(w, *s, i);
        *rect = RECT{0, at.y - kRowHeight / 2, RowsWidth(w, *s), at.y + kRowHeight / 2};
        return TRUE;
    }
    case LVM_INSERTCOLUMNW: {
        auto* col = reinterpret_cast<LVCOLUMNW*>(lParam);
        if (!col || i < 0) return -1;
        int index = std::min(i, static_cast<int>(s->columns.size()));
        Column c;
        if ((col->mask & LVCF_TEXT) && col->pszText) c.text = col->pszText;
        if (col->mask & LVCF_WIDTH) c.width = col->cx;
        if (col->mask & LVCF_FMT) c.fmt = col->fmt;
        s->columns.insert(s->columns.begin() + index, c);
        return index;
    }
    case LVM_GETCOLUMNW: {
        auto* col = reinterpret_cast<LVCOLUMNW*>(lParam);
        if (!col || i < 0 || static_cast<size_t>(i) >= s->columns.size()) return FALSE;
        const Column& c = s->columns[static_cast<size_t>(i)];
        if (col->mask & LVCF_TEXT) CopyText(c.text, col->pszText, col->cchTextMax);
        if (col->mask & LVCF_WIDTH) col->cx = c.width;
        if (col->mask & LVCF_FMT) col->fmt = c.fmt;
        return TRUE;
    }
    case LVM_SETCOLUMNW: {
        auto* col = reinterpret_cast<LVCOLUMNW*>(lParam);
        if (!col || i < 0 || static_cast<size_t>(i) >= s->columns.size()) return FALSE;
        Column& c = s->columns[static_cast<size_t>(i)];
        if ((col->mask & LVCF_TEXT) && col->pszText) c.text = col->pszText;
        if (col->mask & LVCF_WIDTH) c.width = col->cx;
        if (col->mask & LVCF_FMT) c.fmt = col->fmt;
        return TRUE;
    }
    case LVM_DELETECOLUMN:
        if (i < 0 || static_cast<size_t>(i) >= s->columns.size()) return FALSE;
        s->columns.erase(s->columns.begin() + i);
        return TRUE;
    case LVM_GETCOLUMNWIDTH:
        return i >= 0 && static_cast<size_t>(i) < s->columns.size() ? s->columns[static_cast<size_t>(i)].width : 0;
    case LVM_SETCOLUMNWIDTH: {
        if (i < 0 || static_cast<size_t>(i) >= s->columns.size()) return FALSE;
        // The low word is read as signed so the negative LVSCW_ values come through.
        int cx = static_cast<int>(static_cast<SHORT>(LOWORD(lParam)));
        if (cx == LVSCW_AUTOSIZE || cx == LVSCW_AUTOSIZE_USEHEADER) {
            size_t longest = cx == LVSCW_AUTOSIZE_USEHEADER ? s->columns[static_cast<size_t>(i)].text.size() : 0;
            for (auto& item : s->items)
                if (static_cast<size_t>(i) < item.texts.size()) longest = std::max(longest, item.texts[static_cast<size_t>(i)].size());
            // Longest text times the character width plus 12: 10 units give 82. Only
            // LVSCW_AUTOSIZE_USEHEADER counts the header text.
            cx = static_cast<int>(longest) * kCharWidth + 12;
        }
        s->columns[static_cast<size_t>(i)].width = cx;
        return TRUE;
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        DWORD old = s->exStyle;
        // A zero mask changes every bit.
        DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
        s->exStyle = (s->exStyle & ~mask) | (static_cast<DWORD>(lParam) & mask);
        return static_cast<LRESULT>(old);
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return static_cast<LRESULT>(s->exStyle);
    case LVM_EDITLABELW:
        // -1 cancels any open edit.
        if (i == -1) {
            EndLabelEdit(w, false, true);
            return 0;
        }
        return reinterpret_cast<LRESULT>(BeginLabelEdit(w, i));
    case LVM_CANCELEDITLABEL:
        EndLabelEdit(w, false, true);
        return 0;
    case LVM_GETEDITCONTROL:
        return reinterpret_cast<LRESULT>(s->edit);
    case WM_KEYDOWN:
        // F2 edits the focused item, and only with LVS_EDITLABELS.
        if (wParam == VK_F2 && (w->style & LVS_EDITLABELS) && Valid(*s, s->focused)) BeginLabelEdit(w, s->focused);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_DESTROY:
        // Forgetting the edit makes later EndLabelEdit calls do nothing.
        s->edit = nullptr;
        return 0;
    default:
        return DefWindowProcW(w, msg, wParam, lParam);
    }
}

struct Registrar {
    Registrar() { KelvoRegisterClass(u"SysListView32", ListViewProc); }
} registrar;

// Requires list view state, so other classes are refused.
bool Usable(HWND w) { return StateOf(w) && IsWindowVisible(w) && IsWindowEnabled(w); }

}  // namespace

bool KelvoUserClickListRow(HWND list, int row, bool rightButton) {
    if (!Usable(list)) return false;
    ListState* s = StateOf(list);
    // -1 asks for a click on empty space; other negative rows are refused.
    if (row < -1 || (row >= 0 && !Valid(*s, row))) return false;
    POINT pt;
    if (row >= 0) {
        EnsureVisible(list, *s, row);
        pt = RowPoint(list, *s, row);
    } else {
        // Below the last row if it fits: with header 20, 3 items and top 0, y = 20 + 48 + 8 = 76,
        // used when the client area is taller than 76.
        int below = HeaderHeight(list) + (static_cast<int>(s->items.size()) - s->top) * kRowHeight + kRowHeight / 2;
        if (below < ClientHeight(list))
            pt = POINT{4, below};
        else if (RowsWidth(list, *s) + 4 < ClientWidth(list))
            pt = POINT{RowsWidth(list, *s) + 2, HeaderHeight(list) + kRowHeight / 2};
        else
            return false;  // the rows fill the list: there is no empty space to click
    }
    // When KelvoPressTakesFocus returns false, nothing is clicked, yet the call reports true; the
    // state is re-read afterwards.
    if (!KelvoPressTakesFocus(list)) return true;
    s = StateOf(list);
    if (!s) return true;
    UINT flags = 0;
    int hit = HitTest(list, *s, pt, flags);
    if (hit >= 0) {
        // The clicked row becomes selected and focused through the notifying path, then becomes
        // the mark.
        SetItemState(list, hit, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        if ((s = StateOf(list)) != nullptr && Valid(*s, hit)) s->mark = hit;
    } else {
        // A click on empty space deselects everything; the focus and the mark stay.
        for (size_t k = 0; s && k < s->items.size(); ++k) {
            ChangeState(list, static_cast<int>(k), 0, LVIS_SELECTED);
            s = StateOf(list);
        }
    }
    if (!StateOf(list)) return true;
    NMITEMACTIVATE nm{};
    nm.iItem = hit;
    nm.ptAction = pt;
    // A right click the parent leaves unhandled (answer 0) goes on as WM_CONTEXTMENU in screen
    // coordinates.
    LRESULT handled = Notify(list, rightButton ? NM_RCLICK : NM_CLICK, &nm.hdr);
    if (rightButton && !handled && IsWindow(list)) {
        POINT screen = pt;
        ClientToScreen(list, &screen);
        SendMessageW(list, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list), MAKELPARAM(screen.x, screen.y));
    }
    return true;
}

bool KelvoUserEditLabel(HWND list, int row, const std::u16string& text, bool commit) {
    if (!Usable(list) || !(list->style & LVS_EDITLABELS)) return false;
    ListState* s = StateOf(list);
    if (!Valid(*s, row)) return false;
    // A click comes first unless the row is already selected and the list already has the focus.
    if (!(s->items[static_cast<size_t>(row)].state & LVIS_SELECTED) || GetFocus() != list)
        KelvoUserClickListRow(list, row, false);
    // A click that the field being left interrupted leaves the list without the focus: no edit.
    if (!StateOf(list) || GetFocus() != list) return true;
    // A second click on the selected row starts the edit.
    if (!BeginLabelEdit(list, row)) return true;
    // Types the text and presses Enter, or presses Escape when not committing.
    return KelvoUserFinishLabel(list, commit ? &text : nullptr);
}

HWND KelvoListViewEditControl(HWND list) {
    ListState* s = StateOf(list);
    // Null when no edit is open or it was destroyed.
    return s && IsWindow(s->edit) ? s->edit : nullptr;
}

bool KelvoUserFinishLabel(HWND list, const std::u16string* text) {
    HWND edit = KelvoListViewEditControl(list);
    if (!edit) return false;
    if (text) {
        // Typing that fails reports false and leaves the edit open.
        if (!KelvoUserType(edit, *text)) return false;
        // Enter reaches LabelEditProc, which commits through LVN_ENDLABELEDITW.
        if (IsWindow(edit)) SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
    } else {
        SendMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 0);
    }
    return true;
}

std::vector<std::u16string> KelvoListViewTexts(HWND list) {
    std::vector<std::u16string> texts;
    if (ListState* s = StateOf(list))
        for (const Item& item : s->items) texts.push_back(item.texts[0]);
    return texts;
}

std::vector<HWND> KelvoFindListViews(HWND window) {
    std::vector<HWND> found;
    if (!IsWindow(window)) return found;
    // Depth-first: each list view comes before the list views inside it.
    for (HWND c : window->children) {
        if (StateOf(c)) found.push_back(c);
        for (HWND inner : KelvoFindListViews(c)) found.push_back(inner);
    }
    return found;
}
