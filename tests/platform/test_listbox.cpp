// List boxes, check list boxes and combo boxes: searches, selection, sorted items, check clicks.
#include <gtest/gtest.h>

#include <afxwin.h>

#include "test_support.h"
#include "win/lists.h"
#include "win/wndimpl.h"

namespace {

// The notifications the parent received, as (control id, code).
std::vector<std::pair<int, int>>& Notes() {
    // A function-local static shared by every test of the fixture; SetUp clears it.
    static std::vector<std::pair<int, int>> notes;
    return notes;
}

// Focus changes pass unrecorded: a click gives the list the focus.
LRESULT ParentProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The notification code sits in the high word of wParam and the control id in the low word.
    int code = HIWORD(wParam);
    if (msg == WM_COMMAND && code != LBN_SETFOCUS && code != LBN_KILLFOCUS) Notes().emplace_back(LOWORD(wParam), code);
    // Every message, recorded or not, still goes on to DefWindowProcW.
    return DefWindowProcW(w, msg, wParam, lParam);
}

class ListControls : public testing::Test {
protected:
    void SetUp() override {
        KelvoRegisterClass(u"ListTestParent", ParentProc);
        m_parent = KelvoCreateWindow(u"ListTestParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, nullptr, nullptr);
        // Cleared after the parent exists, so notes from an earlier test never show up in this
        // one.
        Notes().clear();
    }
    void TearDown() override { DestroyWindow(m_parent); }
    // Makes a visible 100 by 200 child of the parent with the given class, extra style and control
    // id.
    HWND Child(const char16_t* cls, DWORD style, int id) {
        return KelvoCreateWindow(cls, u"", WS_CHILD | WS_VISIBLE | style, 0, id, m_parent, nullptr, RECT{0, 0, 100, 200});
    }
    HWND m_parent = nullptr;
};

TEST_F(ListControls, SearchesStartAfterTheGivenItemWrapAndIgnoreCase) {
    // One pass uses a drop-down combo box with id 10, the other a list box with LBS_NOTIFY and id
    // 11, both through the shared KelvoItemListWnd interface.
    for (DWORD style : {DWORD(CBS_DROPDOWNLIST), DWORD(0)}) {
        CComboBox combo;
        CListBox list;
        KelvoItemListWnd* control = style ? static_cast<KelvoItemListWnd*>(&combo) : &list;
        control->SubclassWindow(style ? Child(u"ComboBox", style, 10) : Child(u"ListBox", LBS_NOTIFY, 11));
        // Item 0 is Top, 1 Front, 2 TOP and 3 Über.
        for (const char16_t* text : {u"Top", u"Front", u"TOP", u"\u00DCber"}) control->AddString(text);
        SCOPED_TRACE(style ? "combo box" : "list box");
        // A start of -1 searches from the first item, and a start of 0 begins after item 0, so TOP
        // at 2 is found. From 2 the search wraps round to 0, and case is ignored even for Ü
        // against ü.
        EXPECT_EQ(control->FindStringExact(-1, u"top"), 0);
        EXPECT_EQ(control->FindStringExact(0, u"top"), 2);
        EXPECT_EQ(control->FindStringExact(2, u"top"), 0);
        EXPECT_EQ(control->FindStringExact(-1, u"\u00FCBER"), 3);
        // FindString matches a prefix, so fr finds Front; FindStringExact needs the whole text, so
        // Fro finds nothing.
        EXPECT_EQ(control->FindString(0, u"fr"), 1);
        EXPECT_EQ(control->FindStringExact(-1, u"Fro"), -1);
        // -1 clears the selection, and index 4 is past the last item; both answer -1.
        EXPECT_EQ(control->SetCurSel(-1), -1);
        EXPECT_EQ(control->GetCurSel(), -1);
        EXPECT_EQ(control->SetCurSel(4), -1);
        EXPECT_EQ(control->SetCurSel(1), 1);
        // Data of an item that does not exist comes back as -1.
        EXPECT_EQ(control->GetItemData(7), static_cast<DWORD_PTR>(-1));
        control->DestroyWindow();
    }
    // None of these calls, made from code, sends a notification, not even with LBS_NOTIFY.
    EXPECT_TRUE(Notes().empty());
}

TEST_F(ListControls, SortedListPlacesItemsCaseBlindAndComboShowsItsSelection) {
    CListBox list;
    list.SubclassWindow(Child(u"ListBox", LBS_SORT, 11));
    // Sorting ignores case, and texts that differ only in case keep the order they were added in,
    // which puts Alpha before ALPHA.
    for (const char16_t* text : {u"beta", u"Alpha", u"gamma", u"ALPHA"}) list.AddString(text);
    CString texts;
    for (int i = 0; i < list.GetCount(); ++i) {
        CString t;
        list.GetText(i, t);
        texts += t + u",";
    }
    EXPECT_EQ(texts, CString(u"Alpha,ALPHA,beta,gamma,"));

    CComboBox combo;
    combo.SubclassWindow(Child(u"ComboBox", CBS_DROPDOWNLIST, 10));
    combo.AddString(u"One");
    combo.AddString(u"Two");
    // A drop-down list takes a text only as the choice of the item that has it.
    combo.SetWindowText(u"two");
    EXPECT_EQ(combo.GetCurSel(), 1);
    CString shown;
    combo.GetWindowText(shown);
    EXPECT_EQ(shown, CString(u"Two"));
    // three matches no item, so the selection stays on item 1.
    combo.SetWindowText(u"three");
    EXPECT_EQ(combo.GetCurSel(), 1);
    // Emptying the list also empties the shown text.
    combo.ResetContent();
    combo.GetWindowText(shown);
    EXPECT_EQ(shown, CString(u""));
    EXPECT_TRUE(Notes().empty());
    list.DestroyWindow();
    combo.DestroyWindow();
}

// One click on item 1 of a check list box with id 12, and what must follow.
struct CheckCase {
    const char* name;
    UINT style;
    bool onCheckBox;  // the click lands on the item's check box, else on its text
    bool disabled;
    // The check state of item 1 once the click is done.
    int check;        // the item's check afterwards (it starts clear)
    // The selected index afterwards, -1 for none.
    int selection;
    // The (id, code) pairs the parent must receive, in order.
    std::vector<std::pair<int, int>> notes;
};

TEST_F(ListControls, CheckListClicksTickByStyleAndSelectTheItem) {
    // Only an automatic check box clicked on its box ticks, and then CLBN_CHKCHANGE comes before
    // LBN_SELCHANGE. A plain check box only selects, and a disabled item neither ticks, selects
    // nor notifies.
    const CheckCase cases[] = {
        {"auto, on the box", BS_AUTOCHECKBOX, true, false, 1, 1, {{12, CLBN_CHKCHANGE}, {12, LBN_SELCHANGE}}},
        {"auto, on the text", BS_AUTOCHECKBOX, false, false, 0, 1, {{12, LBN_SELCHANGE}}},
        {"plain check box", BS_CHECKBOX, true, false, 0, 1, {{12, LBN_SELCHANGE}}},
        {"disabled item", BS_AUTOCHECKBOX, true, true, 0, -1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds a new list under the same parent, so the notes are cleared again.
        Notes().clear();
        CCheckListBox list;
        list.SubclassWindow(Child(u"ListBox", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY, 12));
        list.SetCheckStyle(c.style);
        list.SetItemHeight(0, 20);
        list.AddString(u"first");
        list.AddString(u"second");
        if (c.disabled) list.Enable(1, FALSE);
        if (c.onCheckBox)
            KelvoUserClickItemCheck(list.m_hWnd, 1);
        else
            KelvoUserSelectItem(list.m_hWnd, 1);
        EXPECT_EQ(list.GetCheck(1), c.check);
        EXPECT_EQ(list.GetCurSel(), c.selection);
        EXPECT_EQ(Notes(), c.notes);
        list.DestroyWindow();
    }
}

// Space ticks the caret item (1) and not the selected one (0). The selection stays put, and only
// CLBN_CHKCHANGE reaches the parent.
TEST_F(ListControls, SpaceTicksTheCaretItemWithoutMovingTheSelection) {
    CCheckListBox list;
    list.SubclassWindow(Child(u"ListBox", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY, 12));
    list.SetCheckStyle(BS_AUTOCHECKBOX);
    list.AddString(u"first");
    list.AddString(u"second");
    list.SetCurSel(0);
    list.SetCaretIndex(1);
    list.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(list.GetCheck(1), 1);
    EXPECT_EQ(list.GetCheck(0), 0);
    EXPECT_EQ(list.GetCurSel(), 0);
    EXPECT_EQ(Notes(), (std::vector<std::pair<int, int>>{{12, CLBN_CHKCHANGE}}));
    list.DestroyWindow();
}

}  // namespace
