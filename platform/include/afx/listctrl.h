// MFC's CListCtrl: the list view control's messages as member functions.
#pragma once

#include "win/commctrl.h"

// Holds no fields beyond CWnd's: items, columns, states and styles stay with the list view window
// of m_hWnd, so each call needs a created or attached window.
class KELVO_PLATFORM_API CListCtrl : public CWnd {
public:
    int GetItemCount() const;
    int InsertItem(int item, LPCTSTR text);
    int InsertItem(const LVITEM* item);
    BOOL DeleteItem(int item);
    BOOL DeleteAllItems();
    // One form returns a new CString; the next copies into the caller's text buffer of length
    // characters.
    CString GetItemText(int item, int subItem) const;
    int GetItemText(int item, int subItem, LPTSTR text, int length) const;
    BOOL SetItemText(int item, int subItem, LPCTSTR text);
    BOOL GetItem(LVITEM* item) const;
    BOOL SetItem(const LVITEM* item);
    // Two forms: state bits under a mask for one item, or the state fields of a whole LVITEM.
    BOOL SetItemState(int item, UINT state, UINT mask);
    BOOL SetItemState(int item, LVITEM* item2);
    UINT GetItemState(int item, UINT mask) const;
    DWORD_PTR GetItemData(int item) const;
    BOOL SetItemData(int item, DWORD_PTR data);
    int GetNextItem(int item, int flags) const;
    UINT GetSelectedCount() const;
    int GetSelectionMark() const;
    int SetSelectionMark(int item);
    BOOL EnsureVisible(int item, BOOL partialOk);
    int GetTopIndex() const;
    int GetCountPerPage() const;
    int HitTest(LVHITTESTINFO* info) const;
    int HitTest(CPoint point, UINT* flags = nullptr) const;
    int SubItemHitTest(LVHITTESTINFO* info);
    BOOL GetItemRect(int item, LPRECT rect, UINT code) const;
    int InsertColumn(int column, LPCTSTR heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
    int InsertColumn(int column, const LVCOLUMN* column2);
    BOOL DeleteColumn(int column);
    int GetColumnWidth(int column) const;
    BOOL SetColumnWidth(int column, int width);
    DWORD GetExtendedStyle() const;
    DWORD SetExtendedStyle(DWORD style);
    // EditLabel, GetEditControl and CancelEditLabel concern the in-place editor of an item's
    // label, which the first two hand out as a CEdit*.
    CEdit* EditLabel(int item);
    CEdit* GetEditControl() const;
    BOOL CancelEditLabel();
};
