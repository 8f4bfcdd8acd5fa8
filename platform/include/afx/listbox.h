// MFC's list controls: CListBox, CCheckListBox and CComboBox over the "ListBox" and "ComboBox" classes.
#pragma once

#include "win/listbox.h"

// MFC's notification of a check list box whose check changed by the person's hand.
#define CLBN_CHKCHANGE 40

#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)
#define ON_LBN_SETFOCUS(id, fn) ON_CONTROL(LBN_SETFOCUS, id, fn)
#define ON_LBN_KILLFOCUS(id, fn) ON_CONTROL(LBN_KILLFOCUS, id, fn)
#define ON_CLBN_CHKCHANGE(id, fn) ON_CONTROL(CLBN_CHKCHANGE, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_DBLCLK(id, fn) ON_CONTROL(CBN_DBLCLK, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
#define ON_CBN_EDITUPDATE(id, fn) ON_CONTROL(CBN_EDITUPDATE, id, fn)
#define ON_CBN_DROPDOWN(id, fn) ON_CONTROL(CBN_DROPDOWN, id, fn)
#define ON_CBN_CLOSEUP(id, fn) ON_CONTROL(CBN_CLOSEUP, id, fn)
#define ON_CBN_SELENDOK(id, fn) ON_CONTROL(CBN_SELENDOK, id, fn)
#define ON_CBN_SELENDCANCEL(id, fn) ON_CONTROL(CBN_SELENDCANCEL, id, fn)
#define ON_CBN_SETFOCUS(id, fn) ON_CONTROL(CBN_SETFOCUS, id, fn)
#define ON_CBN_KILLFOCUS(id, fn) ON_CONTROL(CBN_KILLFOCUS, id, fn)

// The message numbers of one kind of list control, for what list and combo boxes share.
struct KelvoItemMessages {
    UINT getCount, getCurSel, setCurSel, getItemData, setItemData, getText, getTextLen, getItemHeight, setItemHeight,
        addString, deleteString, insertString, resetContent, findString, findStringExact, selectString;
};

// What CListBox and CComboBox share: items with texts and data, the selection and the searches.
class KELVO_PLATFORM_API KelvoItemListWnd : public CWnd {
public:
    int GetCount() const;
    int GetCurSel() const;
    // LB_ERR / CB_ERR when the index is out of range, and for -1 (which removes the selection).
    // A combo box sends no notification.
    int SetCurSel(int select);
    DWORD_PTR GetItemData(int index) const;
    void* GetItemDataPtr(int index) const;
    int SetItemData(int index, DWORD_PTR data);
    int SetItemDataPtr(int index, void* data);
    int GetItemHeight(int index) const;
    int SetItemHeight(int index, UINT height);

    int AddString(LPCTSTR text);
    int DeleteString(UINT index);
    int InsertString(int index, LPCTSTR text);
    void ResetContent();
    // Searches start after startAfter (-1: from the first item) and wrap around; case is ignored.
    int FindString(int startAfter, LPCTSTR text) const;
    int FindStringExact(int startAfter, LPCTSTR text) const;
    int SelectString(int startAfter, LPCTSTR text);

protected:
    explicit KelvoItemListWnd(const KelvoItemMessages& messages) : m_messages(messages) {}
    int Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    // Copies the text with its terminator; the buffer must hold ItemTextLen(index) + 1 characters.
    int ItemText(int index, LPTSTR buffer) const;
    void ItemText(int index, CString& text) const;
    int ItemTextLen(int index) const;

private:
    const KelvoItemMessages& m_messages;
};

class KELVO_PLATFORM_API CListBox : public KelvoItemListWnd {
public:
    CListBox();
    int GetSel(int index) const;
    int SetSel(int index, BOOL select = TRUE);
    int GetSelCount() const;
    int GetTopIndex() const;
    int SetTopIndex(int index);
    int GetCaretIndex() const;
    int SetCaretIndex(int index, BOOL scroll = TRUE);
    int GetText(int index, LPTSTR buffer) const { return ItemText(index, buffer); }
    void GetText(int index, CString& text) const { ItemText(index, text); }
    int GetTextLen(int index) const { return ItemTextLen(index); }
    int GetItemRect(int index, LPRECT rect) const;
    // The item under a point of the client area; outside is TRUE below the last item.
    UINT ItemFromPoint(CPoint point, BOOL& outside) const;
};

// A list box whose items carry a check box. The control must be owner-drawn with strings; the check
// states live with the items, item data stays the caller's own.
class KELVO_PLATFORM_API CCheckListBox : public CListBox {
public:
    CCheckListBox();
    // BS_CHECKBOX, BS_AUTOCHECKBOX, BS_AUTO3STATE or BS_3STATE.
    void SetCheckStyle(UINT style);
    UINT GetCheckStyle() const { return m_nStyle; }
    void SetCheck(int index, int check);
    int GetCheck(int index) const;
    void Enable(int index, BOOL enabled = TRUE);
    BOOL IsEnabled(int index) const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The item under the point and whether the point lies on its check box.
    int CheckFromPoint(CPoint point, BOOL& inCheck);

private:
    void ToggleByHand(int index);
    UINT m_nStyle = BS_CHECKBOX;
};

class KELVO_PLATFORM_API CComboBox : public KelvoItemListWnd {
public:
    CComboBox();
    int GetLBText(int index, LPTSTR buffer) const { return ItemText(index, buffer); }
    void GetLBText(int index, CString& text) const { ItemText(index, text); }
    int GetLBTextLen(int index) const { return ItemTextLen(index); }
    void ShowDropDown(BOOL show = TRUE);
    BOOL GetDroppedState() const;
    BOOL LimitText(int maxChars);
    DWORD GetEditSel() const;
    BOOL SetEditSel(int start, int end);
};
