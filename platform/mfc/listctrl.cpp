// CListCtrl: member functions over the list view's messages.
#include <afxwin.h>

namespace {

// The edit of a label edit as MFC hands it out: a temporary object, not attached to the window.
CEdit* EditWrapper(HWND edit) {
    // One CEdit, made once and never deleted, serves every caller: each call rebinds its m_hWnd,
    // so a returned pointer follows the latest edit asked for. A null handle returns nullptr and
    // leaves the wrapper as it was.
    static CEdit* wrapper = new CEdit;
    if (!edit) return nullptr;
    wrapper->m_hWnd = edit;
    return wrapper;
}

// An item record that asks for (or sets) the fields of mask of one item.
LVITEM ItemFields(UINT mask, int item) {
    // Zeroing leaves every field outside mask unused and iSubItem at 0, so the call addresses the
    // item itself.
    LVITEM lvi{};
    lvi.mask = mask;
    lvi.iItem = item;
    return lvi;
}

}  // namespace

int CListCtrl::GetItemCount() const { return static_cast<int>(::SendMessageW(m_hWnd, LVM_GETITEMCOUNT, 0, 0)); }

int CListCtrl::InsertItem(int item, LPCTSTR text) {
    LVITEM lvi = ItemFields(LVIF_TEXT, item);
    lvi.pszText = const_cast<LPWSTR>(text);
    // Returns the new item's index, or -1 when the list refuses it.
    return InsertItem(&lvi);
}

int CListCtrl::InsertItem(const LVITEM* item) {
    return static_cast<int>(::SendMessageW(m_hWnd, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(item)));
}

BOOL CListCtrl::DeleteItem(int item) {
    return static_cast<BOOL>(::SendMessageW(m_hWnd, LVM_DELETEITEM, static_cast<WPARAM>(item), 0));
}

BOOL CListCtrl::DeleteAllItems() { return static_cast<BOOL>(::SendMessageW(m_hWnd, LVM_DELETEALLITEMS, 0, 0)); }

CString CListCtrl::GetItemText(int item, int subItem) const {
    // Grows the buffer until the text fits, as MFC does.
    for (int size = 256;; size *= 2) {
        CString text;
        LVITEM lvi{};
        lvi.iSubItem = subItem;
        lvi.cchTextMax = size;
        lvi.pszText = text.GetBuffer(size);
        int n = static_cast<int>(::SendMessageW(m_hWnd, LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lvi)));
        text.ReleaseBuffer(n);
        // A result of size - 1 units may be cut, so the buffer doubles and the text is asked
        // again. Example: a 300-unit text gives 255 with size 256, then 300 with size 512, which
        // is below 511 and returned.
        if (n < size - 1) return text;
    }
}

int CListCtrl::GetItemText(int item, int subItem, LPTSTR text, int length) const {
    LVITEM lvi{};
    lvi.iSubItem = subItem;
    lvi.cchTextMax = length;
    lvi.pszText = text;
    // Returns the number of units copied, at most length - 1.
    return static_cast<int>(::SendMessageW(m_hWnd, LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lvi)));
}

BOOL CListCtrl::SetItemText(int item, int subItem, LPCTSTR text) {
    LVITEM lvi{};
    // Sub-item 0 is the item's own label.
    lvi.iSubItem = subItem;
    lvi.pszText = const_cast<LPWSTR>(text);
    return static_cast<BOOL>(::SendMessageW(m_hWnd, LVM_SETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lvi)));
}

BOOL CListCtrl::GetItem(LVITEM* item) const {
    return static_cast<BOOL>(::SendMessageW(m_hWnd, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(item)));
}

BOOL CListCtrl::SetItem(const LVITEM* item) {
    return static_cast<BOOL>(::SendMessageW(m_hWnd, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(item)));
}

BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
    LVITEM lvi{};
    lvi.state = state;
    // Only state and stateMask count here; bits outside mask keep their value, and item -1 changes
    // every item.
    lvi.stateMask = mask;
    return SetItemState(item, &lvi);
}

BOOL CListCtrl::SetItemState(int item, LVITEM* item2) {
    return static_cast<BOOL>(::SendMessageW(m_hWnd, LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(item2)));
}

UINT CListCtrl::GetItemState(int item, UINT mask) const {
    return static_cast<UINT>(::SendMessageW(m_hWnd, LVM_GETITEMSTATE, static_cast<WPARAM>(item), static_cast<LPARAM>(mask)));
}

DWORD_PTR CListCtrl::GetItemData(int item) const {
    LVITEM lvi = ItemFields(LVIF_PARAM, item);
    // The record starts zeroed, so a failed GetItem yields 0.
    GetItem(&lvi);
    return static_cast<DWORD_PTR>(lvi.lParam);
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data) {
    LVITEM lvi = ItemFields(LVIF_PARAM, item);
    lvi.lParam = static_cast<LPARAM>(data);
    return SetItem(&lvi);
}

int CListCtrl::GetNextItem(int item, int flags) const {
    // Item -1 starts the search before the first item; flags pick direction and state, such as
    // LVNI_SELECTED.
    return static_cast<int>(::SendMessageW(m_hWnd, LVM_GETNEXTITEM, static_cast<WPARAM>(item), flags));
}

UINT CListCtrl::GetSelectedCount() const { return static_cast<UINT>(::SendMessageW(m_hWnd, LVM_GETSELECTEDCOUNT, 0, 0)); }
int CListCtrl::GetSelectionMark() const { return static_cast<int>(::SendMessageW(m_hWnd, LVM_GETSELECTIONMARK, 0, 0)); }
int CListCtrl::SetSelectionMark(int item) {
    return static_cast<int>(::SendMessageW(m_hWnd, LVM_SETSELECTIONMARK, 0, static_cast<LPARAM>(item)));
}

BOOL CListCtrl::EnsureVisible(int item, BOOL partialOk) {
    return static_cast<BOOL>(::SendMessageW(m_hWnd, LVM_ENSUREVISIBLE, static_cast<WPARAM>(item), partialOk));
}

int CListCtrl::GetTopIndex() const { return static_cast<int>(::SendMessageW(m_hWnd, LVM_GETTOPINDEX, 0, 0)); }
int CListCtrl::GetCountPerPage() const { return static_cast<int>(::SendMessageW(m_hWnd, LVM_GETCOUNTPERPAGE, 0, 0)); }

int CListCtrl::HitTest(LVHITTESTINFO* info) const {
    return static_cast<int>(::SendMessageW(m_hWnd, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(info)));
}

int CListCtrl::HitTest(CPoint point, UINT* flags) const {
    LVHITTESTINFO info{};
    info.pt = point;
    int item = HitTest(&info);
    // flags receives the LVHT_ bits telling where the point fell; the point is in client
    // coordinates.
    if (flags) *flags = info.flags;
    return item;
}

int CListCtrl::SubItemHitTest(LVHITTESTINFO* info) {
    return static_cast<int>(::SendMessageW(m_hWnd, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(info)));
}

BOOL CListCtrl::GetItemRect(int item, LPRECT rect, UINT code) const {
    if (!rect) return FALSE;
    // The list view reads the LVIR_ code from rect->left on input and fills the whole rectangle on
    // output; a null rect is refused without sending.
    rect->left = static_cast<LONG>(code);
    return static_cast<BOOL>(::SendMessageW(m_hWnd, LVM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(rect)));
}

int CListCtrl::InsertColumn(int column, LPCTSTR heading, int format, int width, int subItem) {
    LVCOLUMN col{};
    col.mask = LVCF_TEXT | LVCF_FMT;
    col.pszText = const_cast<LPWSTR>(heading);
    col.fmt = format;
    // Width -1 and subItem -1 leave that field out, so the control uses its own value.
    if (width != -1) {
        col.mask |= LVCF_WIDTH;
        col.cx = width;
    }
    if (subItem != -1) {
        col.mask |= LVCF_SUBITEM;
        col.iSubItem = subItem;
    }
    return InsertColumn(column, &col);
}

int CListCtrl::InsertColumn(int column, const LVCOLUMN* column2) {
    return static_cast<int>(::SendMessageW(m_hWnd, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(column2)));
}

BOOL CListCtrl::DeleteColumn(int column) {
    return static_cast<BOOL>(::SendMessageW(m_hWnd, LVM_DELETECOLUMN, static_cast<WPARAM>(column), 0));
}

int CListCtrl::GetColumnWidth(int column) const {
    return static_cast<int>(::SendMessageW(m_hWnd, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
}

BOOL CListCtrl::SetColumnWidth(int column, int width) {
    // The width travels in the low word of lParam.
    return static_cast<BOOL>(::SendMessageW(m_hWnd, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), MAKELPARAM(width, 0)));
}

DWORD CListCtrl::GetExtendedStyle() const {
    return static_cast<DWORD>(::SendMessageW(m_hWnd, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
}

DWORD CListCtrl::SetExtendedStyle(DWORD style) {
    // A zero mask in wParam lets style replace every extended style bit; the previous styles are
    // returned.
    return static_cast<DWORD>(::SendMessageW(m_hWnd, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(style)));
}

CEdit* CListCtrl::EditLabel(int item) {
    // Starts editing the label and returns the shared wrapper of its edit, or nullptr when the
    // list view gives no edit.
    return EditWrapper(reinterpret_cast<HWND>(::SendMessageW(m_hWnd, LVM_EDITLABELW, static_cast<WPARAM>(item), 0)));
}

CEdit* CListCtrl::GetEditControl() const {
    return EditWrapper(reinterpret_cast<HWND>(::SendMessageW(m_hWnd, LVM_GETEDITCONTROL, 0, 0)));
}

BOOL CListCtrl::CancelEditLabel() { return static_cast<BOOL>(::SendMessageW(m_hWnd, LVM_CANCELEDITLABEL, 0, 0)); }
