// CToolBar in a dialog, CWnd's bar layout and tooltips, and MFC's thread state.
#include <afxwin.h>

#include <vector>

#include "win/usercontrols.h"
#include "win/wndimpl.h"

// The toolbar owns the bitmap given to SetBitmap and deletes it here.
CToolBar::~CToolBar() {
    if (m_hbmImageWell) ::DeleteObject(m_hbmImageWell);
}

// Fails without a live parent window or when this toolbar already has a window. The rectangle
// argument is ignored.
BOOL CToolBar::CreateEx(CWnd* parent, DWORD ctrlStyle, DWORD style, CRect, UINT id) {
    if (!parent || !::IsWindow(parent->m_hWnd) || m_hWnd) return FALSE;
    // Bar styles (CBRS_*) stay in m_dwStyle and the rest go to the window. The CCS flags stop the
    // control from sizing or placing itself, leaving placement to RepositionBars.
    m_dwStyle = style & CBRS_ALL;
    DWORD windowStyle = (style & ~CBRS_ALL) | ctrlStyle | CCS_NOPARENTALIGN | CCS_NOMOVEY | CCS_NODIVIDER | CCS_NORESIZE;
    if (m_dwStyle & CBRS_TOOLTIPS) windowStyle |= TBSTYLE_TOOLTIPS;
    HWND wnd = KelvoCreateWindow(TOOLBARCLASSNAMEW, u"", windowStyle | WS_CHILD, 0, static_cast<int>(id), parent->m_hWnd,
                                 parent->m_hWnd->instance);
    // Subclassing sends the toolbar's messages through this object's message map.
    if (!wnd || !SubclassWindow(wnd)) return FALSE;
    // The button structure size must be set before any button is added. SetSizes then pushes the
    // sizes already stored in the members to the new window.
    SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SetSizes(m_sizeButton, m_sizeImage);
    return TRUE;
}

BOOL CToolBar::Create(CWnd* parent, DWORD style, UINT id) { return CreateEx(parent, 0, style, CRect(0, 0, 0, 0), id); }

// Needs the window to exist, because SetButtons fails otherwise. Each button is 7 larger than its
// image in both directions: 16x15 images give 23x22 buttons. The final check only confirms that a
// bitmap with the same id exists; it does not load it.
BOOL CToolBar::LoadToolBar(UINT id) {
    HINSTANCE instance = AfxFindResourceHandle(MAKEINTRESOURCEW(id), RT_TOOLBAR);
    HRSRC res = FindResourceW(instance, MAKEINTRESOURCEW(id), RT_TOOLBAR);
    if (!res) return FALSE;
    const auto* data = static_cast<const KelvoResToolbar*>(LockResource(LoadResource(instance, res)));
    if (!data) return FALSE;
    std::vector<UINT> ids(data->ids, data->ids + data->count);
    if (!SetButtons(ids.data(), data->count)) return FALSE;
    SetSizes(CSize(data->width + 7, data->height + 7), CSize(data->width, data->height));
    // The resource's bitmap of the same id gives the button images.
    return FindResourceW(instance, MAKEINTRESOURCEW(id), RT_BITMAP) != nullptr;
}

// All existing buttons are removed first, then one button is added per id. An id of 0 becomes an
// 8-wide separator. Image indexes count only real buttons, so ids {A, 0, B} use images 0 and 1. A
// null ids pointer makes every entry a separator.
BOOL CToolBar::SetButtons(const UINT* ids, int count) {
    if (!::IsWindow(m_hWnd)) return FALSE;
    while (SendMessage(TB_BUTTONCOUNT) > 0) SendMessage(TB_DELETEBUTTON, 0);
    int image = 0;
    for (int i = 0; i < count; ++i) {
        TBBUTTON button{};
        UINT command = ids ? ids[i] : 0;
        if (command == 0) {
            button.fsStyle = TBSTYLE_SEP;
            button.iBitmap = 8;
        } else {
            button.idCommand = static_cast<int>(command);
            button.fsState = TBSTATE_ENABLED;
            button.iBitmap = image++;
        }
        SendMessage(TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&button));
    }
    return TRUE;
}

// The sizes are stored even without a window, so CreateEx can apply them once the control exists.
void CToolBar::SetSizes(SIZE button, SIZE image) {
    m_sizeButton = CSize(button.cx, button.cy);
    m_sizeImage = CSize(image.cx, image.cy);
    if (!::IsWindow(m_hWnd)) return;
    SendMessage(TB_SETBITMAPSIZE, 0, MAKELONG(image.cx, image.cy));
    SendMessage(TB_SETBUTTONSIZE, 0, MAKELONG(button.cx, button.cy));
}

// Takes ownership of the bitmap. The previous bitmap is deleted unless it is the same handle. A
// null argument clears the stored bitmap and returns FALSE.
BOOL CToolBar::SetBitmap(HBITMAP bitmap) {
    if (m_hbmImageWell && m_hbmImageWell != bitmap) ::DeleteObject(m_hbmImageWell);
    m_hbmImageWell = bitmap;
    return bitmap != nullptr;
}

int CToolBar::GetCount() const { return static_cast<int>(::SendMessageW(m_hWnd, TB_BUTTONCOUNT, 0, 0)); }

// Returns 0 both for separators and when TB_GETBUTTON fails, for example on an index that is out
// of range.
UINT CToolBar::GetItemID(int index) const {
    TBBUTTON button{};
    if (!::SendMessageW(m_hWnd, TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&button))) return 0;
    return (button.fsStyle & TBSTYLE_SEP) ? 0 : static_cast<UINT>(button.idCommand);
}

int CToolBar::CommandToIndex(UINT id) const {
    return static_cast<int>(::SendMessageW(m_hWnd, TB_COMMANDTOINDEX, id, 0));
}

// Sums the same widths SetButtons uses: button width for commands and 8 for separators. Two
// 23-wide buttons plus one separator give 54. The height gains 2 when a top or bottom border style
// is set. Both arguments are ignored.
CSize CToolBar::CalcFixedLayout(BOOL, BOOL) const {
    int width = 0;
    for (int i = 0; i < GetCount(); ++i) width += GetItemID(i) ? m_sizeButton.cx : 8;
    int border = (m_dwStyle & (CBRS_BORDER_TOP | CBRS_BORDER_BOTTOM)) ? 2 : 0;
    return CSize(width, m_sizeButton.cy + border);
}

// Stacks each visible child whose id lies in [first, last] down from the client top, in child
// order, by writing the child's stored rect directly. With a 400x300 client and two bars 22 high,
// the bars take y 0-22 and 22-44, and rectParam receives (0, 44, 400, 300).
void CWnd::RepositionBars(UINT first, UINT last, UINT, UINT, LPRECT rectParam, LPCRECT rectClient, BOOL stretch) {
    if (!::IsWindow(m_hWnd)) return;
    CRect client;
    if (rectClient)
        client = *rectClient;
    else
        GetClientRect(&client);
    int top = client.top;
    // Iterates over a copy, so changes to the child list while messages are sent do not disturb
    // the loop.
    std::vector<HWND> children = m_hWnd->children;
    for (HWND child : children) {
        UINT id = static_cast<UINT>(::GetDlgCtrlID(child));
        if (id < first || id > last || !::IsWindowVisible(child)) continue;
        // A bar along the top: as wide as the client area (stretched) and as high as its buttons.
        LRESULT size = ::SendMessageW(child, TB_GETBUTTONSIZE, 0, 0);
        // A zero height from TB_GETBUTTONSIZE falls back to 22.
        int height = HIWORD(size) ? HIWORD(size) : 22;
        // Unstretched, the width is the button count times the button width, so separators count
        // as full buttons here.
        int width = stretch ? client.Width() : static_cast<int>(::SendMessageW(child, TB_BUTTONCOUNT, 0, 0)) * LOWORD(size);
        child->rect = RECT{client.left, top, client.left + width, top + height};
        top += height;
    }
    if (rectParam) *rectParam = RECT{client.left, top, client.right, client.bottom};
}

BOOL CWnd::EnableToolTips(BOOL enable) {
    if (!::IsWindow(m_hWnd)) return FALSE;
    KelvoEnableToolTips(m_hWnd, enable != FALSE);
    return TRUE;
}

// Each thread gets its own state, created on first use in that thread.
_AFX_THREAD_STATE* AfxGetThreadState() {
    static thread_local _AFX_THREAD_STATE state;
    return &state;
}
