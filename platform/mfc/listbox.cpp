// CListBox, CCheckListBox and CComboBox: MFC's wrappers of the list controls' messages.
#include <afxwin.h>

#include "win/lists.h"

namespace {

// Both tables are filled by position, so their order must follow the members of KelvoItemMessages;
// the shared code then sends the list box or combo box form of the same request.
const KelvoItemMessages kListBoxMessages = {
    LB_GETCOUNT,   LB_GETCURSEL,    LB_SETCURSEL,    LB_GETITEMDATA,  LB_SETITEMDATA, LB_GETTEXT,
    LB_GETTEXTLEN, LB_GETITEMHEIGHT, LB_SETITEMHEIGHT, LB_ADDSTRING,   LB_DELETESTRING, LB_INSERTSTRING,
    LB_RESETCONTENT, LB_FINDSTRING, LB_FINDSTRINGEXACT, LB_SELECTSTRING};

const KelvoItemMessages kComboBoxMessages = {
    CB_GETCOUNT,     CB_GETCURSEL,     CB_SETCURSEL,     CB_GETITEMDATA, CB_SETITEMDATA,  CB_GETLBTEXT,
    CB_GETLBTEXTLEN, CB_GETITEMHEIGHT, CB_SETITEMHEIGHT, CB_ADDSTRING,   CB_DELETESTRING, CB_INSERTSTRING,
    CB_RESETCONTENT, CB_FINDSTRING,    CB_FINDSTRINGEXACT, CB_SELECTSTRING};

// A negative index such as -1 becomes all bits set, which the controls read as -1, for example no
// selection or search from the first item.
WPARAM Index(int index) { return static_cast<WPARAM>(index); }
LPARAM Text(LPCTSTR text) { return reinterpret_cast<LPARAM>(text); }

}  // namespace

// ---- what both share ----

int KelvoItemListWnd::Send(UINT message, WPARAM wParam, LPARAM lParam) const {
    // The LRESULT is cut to int, which holds counts, indexes and error codes; item data goes
    // through SendMessageW directly to keep pointer width.
    return static_cast<int>(::SendMessageW(m_hWnd, message, wParam, lParam));
}

int KelvoItemListWnd::GetCount() const { return Send(m_messages.getCount); }
int KelvoItemListWnd::GetCurSel() const { return Send(m_messages.getCurSel); }
int KelvoItemListWnd::SetCurSel(int select) { return Send(m_messages.setCurSel, Index(select)); }
DWORD_PTR KelvoItemListWnd::GetItemData(int index) const {
    return static_cast<DWORD_PTR>(::SendMessageW(m_hWnd, m_messages.getItemData, Index(index), 0));
}
void* KelvoItemListWnd::GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }
int KelvoItemListWnd::SetItemData(int index, DWORD_PTR data) {
    return Send(m_messages.setItemData, Index(index), static_cast<LPARAM>(data));
}
int KelvoItemListWnd::SetItemDataPtr(int index, void* data) { return SetItemData(index, reinterpret_cast<DWORD_PTR>(data)); }
int KelvoItemListWnd::GetItemHeight(int index) const { return Send(m_messages.getItemHeight, Index(index)); }
int KelvoItemListWnd::SetItemHeight(int index, UINT height) {
    // The height goes in the low word of lParam.
    return Send(m_messages.setItemHeight, Index(index), MAKELPARAM(height, 0));
}
int KelvoItemListWnd::AddString(LPCTSTR text) { return Send(m_messages.addString, 0, Text(text)); }
int KelvoItemListWnd::DeleteString(UINT index) { return Send(m_messages.deleteString, index); }
int KelvoItemListWnd::InsertString(int index, LPCTSTR text) { return Send(m_messages.insertString, Index(index), Text(text)); }
void KelvoItemListWnd::ResetContent() { Send(m_messages.resetContent); }
// startAfter -1 searches from the first item, and the search wraps past the end back to the start.
int KelvoItemListWnd::FindString(int startAfter, LPCTSTR text) const {
    return Send(m_messages.findString, Index(startAfter), Text(text));
}
int KelvoItemListWnd::FindStringExact(int startAfter, LPCTSTR text) const {
    return Send(m_messages.findStringExact, Index(startAfter), Text(text));
}
int KelvoItemListWnd::SelectString(int startAfter, LPCTSTR text) {
    return Send(m_messages.selectString, Index(startAfter), Text(text));
}
int KelvoItemListWnd::ItemText(int index, LPTSTR buffer) const {
    return Send(m_messages.getText, Index(index), reinterpret_cast<LPARAM>(buffer));
}
// The length is asked first; a negative answer leaves text empty. GetBuffer reserves n units, and
// the length actually copied sets the final length, 0 on failure.
void KelvoItemListWnd::ItemText(int index, CString& text) const {
    int n = ItemTextLen(index);
    if (n < 0) {
        text.Empty();
        return;
    }
    int got = ItemText(index, text.GetBuffer(n));
    text.ReleaseBuffer(got < 0 ? 0 : got);
}
int KelvoItemListWnd::ItemTextLen(int index) const { return Send(m_messages.getTextLen, Index(index)); }

// ---- CListBox ----

CListBox::CListBox() : KelvoItemListWnd(kListBoxMessages) {}

int CListBox::GetSel(int index) const { return Send(LB_GETSEL, Index(index)); }
// Here wParam carries the select flag and lParam the index, the reverse of the other calls; index
// -1 applies to every item.
int CListBox::SetSel(int index, BOOL select) { return Send(LB_SETSEL, static_cast<WPARAM>(select), index); }
int CListBox::GetSelCount() const { return Send(LB_GETSELCOUNT); }
int CListBox::GetTopIndex() const { return Send(LB_GETTOPINDEX); }
int CListBox::SetTopIndex(int index) { return Send(LB_SETTOPINDEX, Index(index)); }
int CListBox::GetCaretIndex() const { return Send(LB_GETCARETINDEX); }
int CListBox::SetCaretIndex(int index, BOOL scroll) { return Send(LB_SETCARETINDEX, Index(index), scroll); }
int CListBox::GetItemRect(int index, LPRECT rect) const {
    return Send(LB_GETITEMRECT, Index(index), reinterpret_cast<LPARAM>(rect));
}
UINT CListBox::ItemFromPoint(CPoint point, BOOL& outside) const {
    // The point is in client coordinates; the answer packs the nearest item in the low word and a
    // nonzero high word when the point lies outside the client area.
    LRESULT r = ::SendMessageW(m_hWnd, LB_ITEMFROMPOINT, 0, MAKELPARAM(point.x, point.y));
    outside = HIWORD(r) ? TRUE : FALSE;
    return LOWORD(r);
}

// ---- CCheckListBox ----

CCheckListBox::CCheckListBox() = default;

void CCheckListBox::SetCheckStyle(UINT style) {
    // Any style other than the four check box styles is ignored and the current style stays.
    if (style == BS_CHECKBOX || style == BS_AUTOCHECKBOX || style == BS_AUTO3STATE || style == BS_3STATE) m_nStyle = style;
}

void CCheckListBox::SetCheck(int index, int check) {
    // An indeterminate check is dropped unless the style is one of the two 3-state ones.
    if (check == BST_INDETERMINATE && m_nStyle != BS_AUTO3STATE && m_nStyle != BS_3STATE) return;
    KelvoListSetCheck(m_hWnd, index, check);
}

int CCheckListBox::GetCheck(int index) const { return KelvoListGetCheck(m_hWnd, index); }

void CCheckListBox::Enable(int index, BOOL enabled) { KelvoListEnable(m_hWnd, index, enabled != FALSE); }

BOOL CCheckListBox::IsEnabled(int index) const { return KelvoListIsEnabled(m_hWnd, index) ? TRUE : FALSE; }

int CCheckListBox::CheckFromPoint(CPoint point, BOOL& inCheck) {
    inCheck = FALSE;
    BOOL outside = TRUE;
    int index = static_cast<int>(ItemFromPoint(point, outside));
    // A point outside the client area hits no item and gives -1.
    if (outside) return -1;
    // The check box is a square at the item's left, as wide as the item is high.
    inCheck = point.x >= 0 && point.x < GetItemHeight(index) ? TRUE : FALSE;
    return index;
}

void CCheckListBox::ToggleByHand(int index) {
    if (m_nStyle != BS_AUTOCHECKBOX && m_nStyle != BS_AUTO3STATE) return;
    // Only the automatic styles change by hand. The check cycles modulo 2 or 3: under
    // BS_AUTO3STATE, 2 goes to 0; a value out of range is clamped first, so under BS_AUTOCHECKBOX
    // a stored 2 becomes 1 and then 0.
    int modulo = m_nStyle == BS_AUTO3STATE ? 3 : 2;
    int check = GetCheck(index);
    if (check >= modulo) check = modulo - 1;
    SetCheck(index, (check + 1) % modulo);
    // The parent hears CLBN_CHKCHANGE through WM_COMMAND, with the control id and this window's
    // handle.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), CLBN_CHKCHANGE), reinterpret_cast<LPARAM>(m_hWnd));
}

LRESULT CCheckListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDOWN) {
        BOOL inCheck = FALSE;
        int index = CheckFromPoint(CPoint(lParam), inCheck);
        // A disabled item takes no click at all.
        if (index >= 0 && !IsEnabled(index)) return 0;
        if (index >= 0 && inCheck) ToggleByHand(index);
        // The parent's handler may destroy the list, so the base procedure runs only while the
        // window exists; then the click also selects the item as usual.
        if (!::IsWindow(m_hWnd)) return 0;
    } else if (message == WM_KEYDOWN && wParam == VK_SPACE) {
        // The space bar ticks the item with the caret; the selection stays as it is.
        int index = GetCaretIndex();
        if (index >= 0 && index < GetCount() && IsEnabled(index)) ToggleByHand(index);
        // Returning 0 keeps the space key from the base procedure.
        return 0;
    }
    return CListBox::WindowProc(message, wParam, lParam);
}

// ---- CComboBox ----

CComboBox::CComboBox() : KelvoItemListWnd(kComboBoxMessages) {}

void CComboBox::ShowDropDown(BOOL show) { Send(CB_SHOWDROPDOWN, static_cast<WPARAM>(show)); }
BOOL CComboBox::GetDroppedState() const { return Send(CB_GETDROPPEDSTATE); }
BOOL CComboBox::LimitText(int maxChars) { return Send(CB_LIMITTEXT, Index(maxChars)); }
// GetEditSel bypasses Send to keep the whole DWORD: start in the low word, end in the high word.
DWORD CComboBox::GetEditSel() const { return static_cast<DWORD>(::SendMessageW(m_hWnd, CB_GETEDITSEL, 0, 0)); }
// Start and end are packed into one lParam, each in 16 bits.
BOOL CComboBox::SetEditSel(int start, int end) { return Send(CB_SETEDITSEL, 0, MAKELPARAM(start, end)); }
