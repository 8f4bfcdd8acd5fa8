// CListBox, CCheckListBox and CComboBox: MFC's wrappers of the list controls' messages.
#include <afxwin.h>

#include "win/lists.h"

// ---- CListBox ----

int CListBox::GetCount() const { return static_cast<int>(::SendMessageW(m_hWnd, LB_GETCOUNT, 0, 0)); }
int CListBox::GetCurSel() const { return static_cast<int>(::SendMessageW(m_hWnd, LB_GETCURSEL, 0, 0)); }
int CListBox::SetCurSel(int select) {
    return static_cast<int>(::SendMessageW(m_hWnd, LB_SETCURSEL, static_cast<WPARAM>(select), 0));
}
int CListBox::GetSel(int index) const {
    return static_cast<int>(::SendMessageW(m_hWnd, LB_GETSEL, static_cast<WPARAM>(index), 0));
}
int CListBox::SetSel(int index, BOOL select) {
    return static_cast<int>(::SendMessageW(m_hWnd, LB_SETSEL, static_cast<WPARAM>(select), index));
}
int CListBox::GetSelCount() const { return static_cast<int>(::SendMessageW(m_hWnd, LB_GETSELCOUNT, 0, 0)); }
int CListBox::GetTopIndex() const { return static_cast<int>(::SendMessageW(m_hWnd, LB_GETTOPINDEX, 0, 0)); }
int CListBox::SetTopIndex(int index) {
    return static_cast<int>(::SendMessageW(m_hWnd, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0));
}
int CListBox::GetCaretIndex() const { return static_cast<int>(::SendMessageW(m_hWnd, LB_GETCARETINDEX, 0, 0)); }
int CListBox::SetCaretIndex(int index, BOOL scroll) {
    return static_cast<int>(::SendMessageW(m_hWnd, LB_SETCARETINDEX, static_cast<WPARAM>(index), scroll));
}
DWORD_PTR CListBox::GetItemData(int index) const {
    return static_cast<DWORD_PTR>(::SendMessageW(m_hWnd, LB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}
void* CListBox::GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }
int CListBox::SetItemData(int index, DWORD_PTR data) {
    return static_cast<int>(::SendMessageW(m_hWnd, LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
}
int CListBox::SetItemDataPtr(int index, void* data) { return SetItemData(index, reinterpret_cast<DWORD_PTR>(data)); }
int CListBox::GetText(int index, LPTSTR buffer) const {
    return static_cast<int>(::SendMessageW(m_hWnd, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer)));
}
void CListBox::GetText(int index, CString& text) const {
    int n = GetTextLen(index);
    if (n == LB_ERR) {
        text.Empty();
        return;
    }
    int got = GetText(index, text.GetBuffer(n));
    text.ReleaseBuffer(got == LB_ERR ? 0 : got);
}
int CListBox::GetTextLen(int index) const {
    return static_cast<int>(::SendMessageW(m_hWnd, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0));
}
int CListBox::GetItemHeight(int index) const {
    return static_cast<int>(::SendMessageW(m_hWnd, LB_GETITEMHEIGHT, static_cast<WPARAM>(index), 0));
}
int CListBox::SetItemHeight(int index, UINT height) {
    return static_cast<int>(::SendMessageW(m_hWnd, LB_SETITEMHEIGHT, static_cast<WPARAM>(index), MAKELPARAM(height, 0)));
}
int CListBox::GetItemRect(int index, LPRECT rect) const {
    return static_cast<int>(::SendMessageW(m_hWnd, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
}
UINT CListBox::ItemFromPoint(CPoint point, BOOL& outside) const {
    LRESULT r = ::SendMessageW(m_hWnd, LB_ITEMFROMPOINT, 0, MAKELPARAM(point.x, point.y));
    outside = HIWORD(r) ? TRUE : FALSE;
    return LOWORD(r);
}
int CListBox::AddString(LPCTSTR text) {
    return static_cast<int>(::SendMessageW(m_hWnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
}
int CListBox::DeleteString(UINT index) { return static_cast<int>(::SendMessageW(m_hWnd, LB_DELETESTRING, index, 0)); }
int CListBox::InsertString(int index, LPCTSTR text) {
    return static_cast<int>(::SendMessageW(m_hWnd, LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
}
void CListBox::ResetContent() { ::SendMessageW(m_hWnd, LB_RESETCONTENT, 0, 0); }
int CListBox::FindString(int startAfter, LPCTSTR text) const {
    return static_cast<int>(::SendMessageW(m_hWnd, LB_FINDSTRING, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text)));
}
int CListBox::FindStringExact(int startAfter, LPCTSTR text) const {
    return static_cast<int>(
        ::SendMessageW(m_hWnd, LB_FINDSTRINGEXACT, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text)));
}
int CListBox::SelectString(int startAfter, LPCTSTR text) {
    return static_cast<int>(::SendMessageW(m_hWnd, LB_SELECTSTRING, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text)));
}

// ---- CCheckListBox ----

CCheckListBox::CCheckListBox() = default;

void CCheckListBox::SetCheckStyle(UINT style) {
    if (style == BS_CHECKBOX || style == BS_AUTOCHECKBOX || style == BS_AUTO3STATE || style == BS_3STATE) m_nStyle = style;
}

void CCheckListBox::SetCheck(int index, int check) {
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
    if (outside) return -1;
    // The check box is a square at the item's left, as wide as the item is high.
    inCheck = point.x >= 0 && point.x < GetItemHeight(index) ? TRUE : FALSE;
    return index;
}

void CCheckListBox::ToggleByHand(int index) {
    if (m_nStyle != BS_AUTOCHECKBOX && m_nStyle != BS_AUTO3STATE) return;
    int modulo = m_nStyle == BS_AUTO3STATE ? 3 : 2;
    int check = GetCheck(index);
    if (check >= modulo) check = modulo - 1;
    SetCheck(index, (check + 1) % modulo);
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
        if (!::IsWindow(m_hWnd)) return 0;
    } else if (message == WM_KEYDOWN && wParam == VK_SPACE) {
        // The space bar ticks the item with the caret; the selection stays as it is.
        int index = GetCaretIndex();
        if (index >= 0 && index < GetCount() && IsEnabled(index)) ToggleByHand(index);
        return 0;
    }
    return CListBox::WindowProc(message, wParam, lParam);
}

// ---- CComboBox ----

int CComboBox::GetCount() const { return static_cast<int>(::SendMessageW(m_hWnd, CB_GETCOUNT, 0, 0)); }
int CComboBox::GetCurSel() const { return static_cast<int>(::SendMessageW(m_hWnd, CB_GETCURSEL, 0, 0)); }
int CComboBox::SetCurSel(int select) {
    return static_cast<int>(::SendMessageW(m_hWnd, CB_SETCURSEL, static_cast<WPARAM>(select), 0));
}
DWORD_PTR CComboBox::GetItemData(int index) const {
    return static_cast<DWORD_PTR>(::SendMessageW(m_hWnd, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}
void* CComboBox::GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }
int CComboBox::SetItemData(int index, DWORD_PTR data) {
    return static_cast<int>(::SendMessageW(m_hWnd, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
}
int CComboBox::SetItemDataPtr(int index, void* data) { return SetItemData(index, reinterpret_cast<DWORD_PTR>(data)); }
int CComboBox::GetLBText(int index, LPTSTR buffer) const {
    return static_cast<int>(::SendMessageW(m_hWnd, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer)));
}
void CComboBox::GetLBText(int index, CString& text) const {
    int n = GetLBTextLen(index);
    if (n == CB_ERR) {
        text.Empty();
        return;
    }
    int got = GetLBText(index, text.GetBuffer(n));
    text.ReleaseBuffer(got == CB_ERR ? 0 : got);
}
int CComboBox::GetLBTextLen(int index) const {
    return static_cast<int>(::SendMessageW(m_hWnd, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0));
}
int CComboBox::GetItemHeight(int index) const {
    return static_cast<int>(::SendMessageW(m_hWnd, CB_GETITEMHEIGHT, static_cast<WPARAM>(index), 0));
}
int CComboBox::SetItemHeight(int index, UINT height) {
    return static_cast<int>(::SendMessageW(m_hWnd, CB_SETITEMHEIGHT, static_cast<WPARAM>(index), MAKELPARAM(height, 0)));
}
void CComboBox::ShowDropDown(BOOL show) { ::SendMessageW(m_hWnd, CB_SHOWDROPDOWN, static_cast<WPARAM>(show), 0); }
BOOL CComboBox::GetDroppedState() const { return static_cast<BOOL>(::SendMessageW(m_hWnd, CB_GETDROPPEDSTATE, 0, 0)); }
BOOL CComboBox::LimitText(int maxChars) {
    return static_cast<BOOL>(::SendMessageW(m_hWnd, CB_LIMITTEXT, static_cast<WPARAM>(maxChars), 0));
}
DWORD CComboBox::GetEditSel() const { return static_cast<DWORD>(::SendMessageW(m_hWnd, CB_GETEDITSEL, 0, 0)); }
BOOL CComboBox::SetEditSel(int start, int end) {
    return static_cast<BOOL>(::SendMessageW(m_hWnd, CB_SETEDITSEL, 0, MAKELPARAM(start, end)));
}
int CComboBox::AddString(LPCTSTR text) {
    return static_cast<int>(::SendMessageW(m_hWnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
}
int CComboBox::DeleteString(UINT index) { return static_cast<int>(::SendMessageW(m_hWnd, CB_DELETESTRING, index, 0)); }
int CComboBox::InsertString(int index, LPCTSTR text) {
    return static_cast<int>(::SendMessageW(m_hWnd, CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
}
void CComboBox::ResetContent() { ::SendMessageW(m_hWnd, CB_RESETCONTENT, 0, 0); }
int CComboBox::FindString(int startAfter, LPCTSTR text) const {
    return static_cast<int>(::SendMessageW(m_hWnd, CB_FINDSTRING, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text)));
}
int CComboBox::FindStringExact(int startAfter, LPCTSTR text) const {
    return static_cast<int>(
        ::SendMessageW(m_hWnd, CB_FINDSTRINGEXACT, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text)));
}
int CComboBox::SelectString(int startAfter, LPCTSTR text) {
    return static_cast<int>(::SendMessageW(m_hWnd, CB_SELECTSTRING, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text)));
}
