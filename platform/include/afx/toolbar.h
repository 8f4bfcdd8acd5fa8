// MFC's control bars in their dialog use: CToolBar with its bar styles, and the thread state that
// tooltip handlers look at.
#pragma once

#include "win/commctrl.h"

#define AFX_IDW_CONTROLBAR_FIRST 0xE800
#define AFX_IDW_CONTROLBAR_LAST 0xE8FF
#define AFX_IDW_TOOLBAR 0xE800

#define CBRS_ALIGN_LEFT 0x1000L
#define CBRS_ALIGN_TOP 0x2000L
#define CBRS_ALIGN_RIGHT 0x4000L
#define CBRS_ALIGN_BOTTOM 0x8000L
#define CBRS_ALIGN_ANY 0xF000L
#define CBRS_BORDER_LEFT 0x0100L
#define CBRS_BORDER_TOP 0x0200L
#define CBRS_BORDER_RIGHT 0x0400L
#define CBRS_BORDER_BOTTOM 0x0800L
#define CBRS_BORDER_ANY 0x0F00L
#define CBRS_TOOLTIPS 0x0010L
#define CBRS_FLYBY 0x0020L
#define CBRS_FLOAT_MULTI 0x0040L
#define CBRS_BORDER_3D 0x0080L
#define CBRS_HIDE_INPLACE 0x0008L
#define CBRS_SIZE_DYNAMIC 0x0004L
#define CBRS_SIZE_FIXED 0x0002L
#define CBRS_FLOATING 0x0001L
#define CBRS_GRIPPER 0x00400000L
#define CBRS_ALL 0x0040FFFFL
#define CBRS_TOP (CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM)

class KELVO_PLATFORM_API CToolBar : public CWnd {
public:
    CToolBar() = default;
    // Deletes the button image it was given.
    ~CToolBar() override;

    // The CBRS_ bits of style are the bar's own (GetBarStyle); the rest make the window.
    BOOL CreateEx(CWnd* parent, DWORD ctrlStyle = TBSTYLE_FLAT, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP,
                  CRect borders = CRect(0, 0, 0, 0), UINT id = AFX_IDW_TOOLBAR);
    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT id = AFX_IDW_TOOLBAR);
    // Buttons of the TOOLBAR resource (current resource handle), then its bitmap of the same id;
    // FALSE when either is missing (the buttons stay when only the bitmap is).
    BOOL LoadToolBar(UINT id);
    BOOL SetButtons(const UINT* ids, int count);
    void SetSizes(SIZE button, SIZE image);
    // The image of all buttons; the toolbar owns it from now on.
    BOOL SetBitmap(HBITMAP bitmap);
    HBITMAP GetBitmap() const { return m_hbmImageWell; }
    DWORD GetBarStyle() const { return m_dwStyle; }
    void SetBarStyle(DWORD style) { m_dwStyle = style; }
    int GetCount() const;
    UINT GetItemID(int index) const;
    int CommandToIndex(UINT id) const;
    CSize CalcFixedLayout(BOOL stretch, BOOL horizontal) const;

protected:
    DWORD m_dwStyle = 0;
    HBITMAP m_hbmImageWell = nullptr;
    CSize m_sizeButton{23, 22};
    CSize m_sizeImage{16, 15};
};

// MFC's per-thread state, of which the tooltip handlers read the routing frame.
struct _AFX_THREAD_STATE {
    CWnd* m_pRoutingFrame = nullptr;
};
KELVO_PLATFORM_API _AFX_THREAD_STATE* AfxGetThreadState();
