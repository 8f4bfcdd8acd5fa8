// The list view, toolbar and popup menu classes as a person and a parent window meet them:
// notifications with their states, refusals, the selection mark, label edits and disabled commands.
#include <afxwin.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win/usercontrols.h"
#include "win/wndimpl.h"

namespace {

// What the parent window heard, and how it answers.
struct Parent {
    std::vector<std::string> heard;
    // When true, ParentProc answers LVN_ITEMCHANGING with a nonzero result, which tells the list
    // view to refuse the change.
    bool refuseChanging = false;
    // This is returned for LVN_ENDLABELEDITW. TRUE keeps the edited text and FALSE restores the
    // old one, as the label-edit cases expect.
    LRESULT acceptLabel = FALSE;
    std::u16string label;
    // This records whether the end-of-edit notice carried no text. The label test expects this
    // exactly when the edit was cancelled rather than committed.
    bool labelWasNull = false;
};
// ParentProc is a plain window procedure with no object, so it reaches the running test's Parent
// through this pointer. SetUp sets it, TearDown clears it, and while it is null every message goes
// straight to DefWindowProcW.
Parent* g_parent = nullptr;

LRESULT CALLBACK ParentProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NOTIFY && g_parent) {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        // Both notifications carry an NMLISTVIEW, so one record format serves both. For example,
        // "changing 0 2->0" is item 0 going from LVIS_SELECTED (2) to no state.
        if (header->code == LVN_ITEMCHANGED || header->code == LVN_ITEMCHANGING) {
            auto* nm = reinterpret_cast<NMLISTVIEW*>(lParam);
            g_parent->heard.push_back(std::string(header->code == LVN_ITEMCHANGED ? "changed " : "changing ") +
                                      std::to_string(nm->iItem) + " " + std::to_string(nm->uOldState) + "->" +
                                      std::to_string(nm->uNewState));
            // Only a changing notice can refuse, and only while refuseChanging is set. A changed
            // notice always returns 0.
            return header->code == LVN_ITEMCHANGING && g_parent->refuseChanging;
        }
        if (header->code == LVN_ENDLABELEDITW) {
            auto* info = reinterpret_cast<NMLVDISPINFOW*>(lParam);
            g_parent->labelWasNull = info->item.pszText == nullptr;
            if (info->item.pszText) g_parent->label = info->item.pszText;
            return g_parent->acceptLabel;
        }
        // NM_CLICK carries an NMITEMACTIVATE whose iItem is -1 for a click on empty space, which
        // the click test expects as "click -1".
        if (header->code == NM_CLICK) g_parent->heard.push_back("click " + std::to_string(reinterpret_cast<NMITEMACTIVATE*>(lParam)->iItem));
        return 0;
    }
    if (msg == WM_COMMAND && g_parent) g_parent->heard.push_back("command " + std::to_string(LOWORD(wParam)));
    return DefWindowProcW(w, msg, wParam, lParam);
}

class CommonControls : public testing::Test {
protected:
    void SetUp() override {
        g_parent = &m_heard;
        KelvoRegisterClass(u"TestParent", ParentProc);
        m_window = KelvoCreateWindow(u"TestParent", u"parent", WS_POPUP | WS_VISIBLE, 0, 0, nullptr, nullptr,
                                     RECT{0, 0, 300, 200});
        // LVS_SINGLESEL makes a new selection deselect the old item first, and LVS_EDITLABELS
        // allows the label edits.
        m_list = KelvoCreateWindow(WC_LISTVIEWW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_EDITLABELS,
                                   0, 12, m_window, nullptr, RECT{0, 0, 200, 150});
        LVCOLUMNW column{};
        column.mask = LVCF_WIDTH;
        column.cx = 200;
        SendMessageW(m_list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
        for (const char16_t* text : {u"a", u"b", u"c"}) {
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            // An index past the end appends each item, so a, b and c land at rows 0, 1 and 2.
            item.iItem = 99;
            item.pszText = const_cast<LPWSTR>(text);
            SendMessageW(m_list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        }
    }
    void TearDown() override {
        DestroyWindow(m_window);
        g_parent = nullptr;
    }
    void Select(int item, UINT state) {
        LVITEMW lvi{};
        lvi.state = state;
        // The mask covers both bits, so Select(i, LVIS_SELECTED) also clears the focus bit on item
        // i.
        lvi.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(m_list, LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lvi));
    }
    // The mask 3 asks for LVIS_FOCUSED (1) and LVIS_SELECTED (2) together. A selected and focused
    // row therefore reads 3.
    UINT State(int item) { return static_cast<UINT>(SendMessageW(m_list, LVM_GETITEMSTATE, static_cast<WPARAM>(item), 3)); }
    // This returns -1 while no selection mark has been set.
    int Mark() { return static_cast<int>(SendMessageW(m_list, LVM_GETSELECTIONMARK, 0, 0)); }

    Parent m_heard;
    HWND m_window = nullptr;
    HWND m_list = nullptr;
};

TEST_F(CommonControls, SelectingInASingleSelectionListTellsBothItemsInOrder) {
    // The first selection is made and its notices are cleared so that only the move from 0 to 2 is
    // heard. It is reported as the deselection of 0 followed by the selection of 2.
    Select(0, LVIS_SELECTED);
    m_heard.heard.clear();
    Select(2, LVIS_SELECTED);
    EXPECT_EQ(m_heard.heard, (std::vector<std::string>{"changing 0 2->0", "changed 0 2->0", "changing 2 0->2",
                                                        "changed 2 0->2"}));
    m_heard.heard.clear();
    // The parent now refuses every changing notice. The test expects item 2 to stay selected and
    // item 1 to stay unselected.
    m_heard.refuseChanging = true;
    Select(1, LVIS_SELECTED);
    EXPECT_EQ(State(2), static_cast<UINT>(LVIS_SELECTED)) << "a refused change keeps the state";
    EXPECT_EQ(State(1), 0u);
    EXPECT_EQ(Mark(), -1) << "setting states does not move the mark";
}

TEST_F(CommonControls, ClicksSelectAndMarkRowsAndEmptySpaceDeselects) {
    // Clicking row 1 selects and focuses it (state 3) and moves the mark there.
    ASSERT_TRUE(KelvoUserClickListRow(m_list, 1, false));
    EXPECT_EQ(State(1), static_cast<UINT>(LVIS_SELECTED | LVIS_FOCUSED));
    EXPECT_EQ(Mark(), 1);
    m_heard.heard.clear();
    // A click on empty space only drops the selected bit of row 1 (3->1), keeping the focus bit.
    // The click notice comes after the state notices.
    ASSERT_TRUE(KelvoUserClickListRow(m_list, -1, false));
    EXPECT_EQ(m_heard.heard, (std::vector<std::string>{"changing 1 3->1", "changed 1 3->1", "click -1"}));
    EXPECT_EQ(Mark(), 1) << "the mark stays";
    LVHITTESTINFO hit{};
    // The test expects this point to hit row 2. The point at y 140 below lies under the three rows
    // and hits nothing.
    hit.pt = POINT{4, 20 + 16 * 2 + 3};
    EXPECT_EQ(SendMessageW(m_list, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 2);
    hit.pt = POINT{4, 140};
    EXPECT_EQ(SendMessageW(m_list, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
    EXPECT_EQ(hit.flags, static_cast<UINT>(LVHT_NOWHERE));
    // Deleting the marked row leaves the mark on the row that moved up.
    SendMessageW(m_list, LVM_DELETEITEM, 1, 0);
    EXPECT_EQ(Mark(), 1);
    // A second delete leaves only row 0, so the mark moves back onto the last row.
    SendMessageW(m_list, LVM_DELETEITEM, 1, 0);
    EXPECT_EQ(Mark(), 0) << "or on the last row";
}

TEST_F(CommonControls, ALabelEditKeepsItsTextOnlyWhenTheParentAcceptsIt) {
    // A case with commit false ends the edit as Escape would.
    struct Case {
        const char* name;
        bool commit;
        LRESULT accept;
        std::u16string text;
    } cases[] = {
        {"accepted", true, TRUE, u"new"},
        {"refused", true, FALSE, u"b"},
        {"escape", false, TRUE, u"b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_heard.acceptLabel = c.accept;
        // Row 1 is reset to "b" before each case so that every case starts from the same text.
        WCHAR reset[] = u"b";
        LVITEMW item{};
        item.pszText = reset;
        SendMessageW(m_list, LVM_SETITEMTEXTW, 1, reinterpret_cast<LPARAM>(&item));
        ASSERT_TRUE(KelvoUserEditLabel(m_list, 1, u"new", c.commit));
        EXPECT_EQ(KelvoListViewTexts(m_list).at(1), c.text);
        EXPECT_EQ(m_heard.labelWasNull, !c.commit);
        // Once the edit ends, whether accepted, refused or cancelled, the list view holds no edit
        // control.
        EXPECT_EQ(KelvoListViewEditControl(m_list), nullptr);
    }
}

TEST_F(CommonControls, ToolbarsSendOnlyTheCommandsOfEnabledButtons) {
    HWND bar = KelvoCreateWindow(TOOLBARCLASSNAMEW, u"", WS_CHILD | WS_VISIBLE, 0, 0xE800, m_window, nullptr);
    TBBUTTON buttons[2] = {};
    buttons[0].idCommand = 100;
    buttons[0].fsState = TBSTATE_ENABLED;
    buttons[1].idCommand = 101;
    buttons[1].fsState = TBSTATE_ENABLED;
    SendMessageW(bar, TB_ADDBUTTONSW, 2, reinterpret_cast<LPARAM>(buttons));
    // The low word of lParam is FALSE, which disables button 101.
    SendMessageW(bar, TB_ENABLEBUTTON, 101, MAKELONG(FALSE, 0));
    m_heard.heard.clear();
    EXPECT_TRUE(KelvoUserClickToolbarButton(bar, 100));
    EXPECT_FALSE(KelvoUserClickToolbarButton(bar, 101));
    // Command 102 is on no button, so the press fails and nothing reaches the parent.
    EXPECT_FALSE(KelvoUserClickToolbarButton(bar, 102));
    EXPECT_EQ(m_heard.heard, std::vector<std::string>{"command 100"});
    EXPECT_FALSE(SendMessageW(bar, TB_ISBUTTONENABLED, 101, 0));
}

TEST_F(CommonControls, APopupMenuAnswersOnlyEnabledChoices) {
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 10, u"Ten");
    AppendMenuW(menu, MF_STRING, 11, u"Eleven");
    EnableMenuItem(menu, 11, MF_BYCOMMAND | MF_DISABLED);
    UINT choice = 0;
    // The current chooser is saved here and restored at the end so that later tests get it back.
    const KelvoMenuChooser previous = KelvoGetMenuChooser();
    // The lambda captures choice by reference, so each assignment below picks the command for the
    // next TrackPopupMenu.
    KelvoSetMenuChooser([&](HMENU, HWND) { return choice; });
    choice = 10;
    // TPM_RETURNCMD makes TrackPopupMenu return the chosen id, with 0 meaning no choice. Both the
    // disabled 11 and the absent 12 therefore give 0.
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, m_window, nullptr), 10);
    choice = 11;
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, m_window, nullptr), 0) << "a disabled command is no choice";
    choice = 12;
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, m_window, nullptr), 0);
    KelvoSetMenuChooser(previous);
    DestroyMenu(menu);
}

}  // namespace

TEST_F(CommonControls, ACheckStateTheButtonCannotShowBecomesItsHighest) {
    // Two-state types turn any nonzero request (7, -1, 2) into BST_CHECKED, and BS_3STATE turns 9
    // into BST_INDETERMINATE.
    const struct {
        DWORD type;
        WPARAM set;
        LRESULT seen;
    } cases[] = {
        {BS_AUTOCHECKBOX, BST_CHECKED, BST_CHECKED},  {BS_AUTOCHECKBOX, 7, BST_CHECKED},
        {BS_AUTOCHECKBOX, static_cast<WPARAM>(-1), BST_CHECKED}, {BS_AUTORADIOBUTTON, 2, BST_CHECKED},
        {BS_AUTO3STATE, BST_INDETERMINATE, BST_INDETERMINATE}, {BS_3STATE, 9, BST_INDETERMINATE},
        {BS_CHECKBOX, BST_UNCHECKED, BST_UNCHECKED},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh button, destroyed after its check, so no state carries over
        // between cases.
        HWND box = KelvoCreateWindow(u"BUTTON", u"box", WS_CHILD | WS_VISIBLE | c.type, 0, 20, m_window, nullptr,
                                     RECT{0, 160, 80, 180});
        SendMessageW(box, BM_SETCHECK, c.set, 0);
        EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), c.seen) << c.type << " " << c.set;
        DestroyWindow(box);
    }
}
