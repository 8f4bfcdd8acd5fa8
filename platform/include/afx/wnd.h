// MFC's window classes: message maps, CWnd, CDialog, the basic controls and data exchange.
#pragma once

#include <map>

#define afx_msg
#define AFX_API_EXPORT KELVO_PLATFORM_API

class CCmdTarget;
class CWnd;
class CDC;
struct AFX_MSGMAP;

class KELVO_PLATFORM_API CObject {
public:
    virtual ~CObject();
};

// MFC's run-time class macros; the suite needs no class registry.
#define DECLARE_DYNAMIC(cls)
#define DECLARE_DYNCREATE(cls)
#define DECLARE_SERIAL(cls)
#define IMPLEMENT_DYNAMIC(cls, base)
#define IMPLEMENT_DYNCREATE(cls, base)
#define IMPLEMENT_SERIAL(cls, base, schema)

// One message as a handler thunk sees it.
struct AfxMsgCall {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result;
};

// A thunk calls the member function of its entry with the arguments its message carries.
typedef void (*AfxThunk)(CCmdTarget* target, AfxMsgCall& call);

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;  // WM_COMMAND, WM_NOTIFY, a window message, or a reflected one
    UINT nCode;     // notification code
    UINT nID;       // first control id
    UINT nLastID;   // last control id of a range
    int kind;       // AfxEntryKind
    AfxThunk thunk;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

enum AfxEntryKind {
    AfxKindEnd,
    AfxKindCommand,     // WM_COMMAND with code and id range
    AfxKindNotify,      // WM_NOTIFY with code and id range
    AfxKindNotifyEx,    // WM_NOTIFY whose handler answers whether it handled it
    AfxKindMessage,     // any window message
    AfxKindUpdateUI,    // command-enable queries of toolbars and menus
};

#define WM_REFLECT_BASE 0xBC00

template <class T>
struct AfxMemberClass;
template <class C, class R, class... A>
struct AfxMemberClass<R (C::*)(A...)> {
    using type = C;
};
#define AFX_TARGET(Fn) static_cast<typename AfxMemberClass<decltype(Fn)>::type*>(t)

template <auto Fn>
void AfxThunkVoid(CCmdTarget* t, AfxMsgCall&) {
    (AFX_TARGET(Fn)->*Fn)();
}
template <auto Fn>
void AfxThunkRange(CCmdTarget* t, AfxMsgCall& c) {
    (AFX_TARGET(Fn)->*Fn)(static_cast<UINT>(LOWORD(c.wParam)));
}
template <auto Fn>
void AfxThunkNotify(CCmdTarget* t, AfxMsgCall& c) {
    (AFX_TARGET(Fn)->*Fn)(reinterpret_cast<NMHDR*>(c.lParam), &c.result);
}
template <auto Fn>
void AfxThunkNotifyRange(CCmdTarget* t, AfxMsgCall& c) {
    (AFX_TARGET(Fn)->*Fn)(static_cast<UINT>(c.wParam), reinterpret_cast<NMHDR*>(c.lParam), &c.result);
}
// An ON_NOTIFY_EX handler answers TRUE when it handled the notification; result 1 means handled.
template <auto Fn>
void AfxThunkNotifyEx(CCmdTarget* t, AfxMsgCall& c) {
    LRESULT r = 0;
    BOOL handled = (AFX_TARGET(Fn)->*Fn)(static_cast<UINT>(c.wParam), reinterpret_cast<NMHDR*>(c.lParam), &r);
    c.result = r;
    c.message = handled ? 1 : 0;
}
template <auto Fn>
void AfxThunkMessage(CCmdTarget* t, AfxMsgCall& c) {
    c.result = (AFX_TARGET(Fn)->*Fn)(c.wParam, c.lParam);
}

#define DECLARE_MESSAGE_MAP()                          \
protected:                                             \
    static const AFX_MSGMAP* GetThisMessageMap();      \
    virtual const AFX_MSGMAP* GetMessageMap() const;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                   \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }            \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                            \
        [[maybe_unused]] typedef theClass ThisClass;                                                            \
        typedef baseClass TheBaseClass;                                                        \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define END_MESSAGE_MAP()                                                                        \
    {0, 0, 0, 0, AfxKindEnd, nullptr}};                                                          \
        static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
        return &messageMap;                                                                      \
    }

#define ON_COMMAND(id, fn) {WM_COMMAND, 0, (UINT)(id), (UINT)(id), AfxKindCommand, &AfxThunkVoid<&ThisClass::fn>},
#define ON_COMMAND_RANGE(id, idLast, fn) \
    {WM_COMMAND, 0, (UINT)(id), (UINT)(idLast), AfxKindCommand, &AfxThunkRange<&ThisClass::fn>},
#define ON_CONTROL(code, id, fn) \
    {WM_COMMAND, (UINT)(code), (UINT)(id), (UINT)(id), AfxKindCommand, &AfxThunkVoid<&ThisClass::fn>},
#define ON_CONTROL_RANGE(code, id, idLast, fn) \
    {WM_COMMAND, (UINT)(code), (UINT)(id), (UINT)(idLast), AfxKindCommand, &AfxThunkRange<&ThisClass::fn>},
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_SETFOCUS(id, fn) ON_CONTROL(BN_SETFOCUS, id, fn)
#define ON_BN_KILLFOCUS(id, fn) ON_CONTROL(BN_KILLFOCUS, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_UPDATE(id, fn) ON_CONTROL(EN_UPDATE, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_STN_CLICKED(id, fn) ON_CONTROL(STN_CLICKED, id, fn)
#define ON_NOTIFY(code, id, fn) \
    {WM_NOTIFY, (UINT)(code), (UINT)(id), (UINT)(id), AfxKindNotify, &AfxThunkNotify<&ThisClass::fn>},
#define ON_NOTIFY_RANGE(code, id, idLast, fn) \
    {WM_NOTIFY, (UINT)(code), (UINT)(id), (UINT)(idLast), AfxKindNotify, &AfxThunkNotifyRange<&ThisClass::fn>},
#define ON_NOTIFY_EX(code, id, fn) \
    {WM_NOTIFY, (UINT)(code), (UINT)(id), (UINT)(id), AfxKindNotifyEx, &AfxThunkNotifyEx<&ThisClass::fn>},
#define ON_NOTIFY_EX_RANGE(code, id, idLast, fn) \
    {WM_NOTIFY, (UINT)(code), (UINT)(id), (UINT)(idLast), AfxKindNotifyEx, &AfxThunkNotifyEx<&ThisClass::fn>},
#define ON_MESSAGE(msg, fn) {(UINT)(msg), 0, 0, 0, AfxKindMessage, &AfxThunkMessage<&ThisClass::fn>},
#define ON_CONTROL_REFLECT(code, fn) \
    {WM_REFLECT_BASE + WM_COMMAND, (UINT)(code), 0, 0, AfxKindCommand, &AfxThunkVoid<&ThisClass::fn>},
#define ON_NOTIFY_REFLECT(code, fn) \
    {WM_REFLECT_BASE + WM_NOTIFY, (UINT)(code), 0, 0, AfxKindNotify, &AfxThunkNotify<&ThisClass::fn>},

// Window-message entries, each with its handler's MFC signature.
template <auto Fn>
void AfxThunkOnDestroy(CCmdTarget* t, AfxMsgCall&) {
    (AFX_TARGET(Fn)->*Fn)();
}
template <auto Fn>
void AfxThunkOnPaint(CCmdTarget* t, AfxMsgCall&) {
    (AFX_TARGET(Fn)->*Fn)();
}
template <auto Fn>
void AfxThunkOnCtlColor(CCmdTarget* t, AfxMsgCall& c);
template <auto Fn>
void AfxThunkOnContextMenu(CCmdTarget* t, AfxMsgCall& c);
template <auto Fn>
void AfxThunkOnShowWindow(CCmdTarget* t, AfxMsgCall& c) {
    (AFX_TARGET(Fn)->*Fn)(static_cast<BOOL>(c.wParam), static_cast<UINT>(c.lParam));
}
template <auto Fn>
void AfxThunkOnSetFocus(CCmdTarget* t, AfxMsgCall& c);
template <auto Fn>
void AfxThunkOnKillFocus(CCmdTarget* t, AfxMsgCall& c);
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, 0, AfxKindMessage, &AfxThunkOnDestroy<&ThisClass::OnDestroy>},
#define ON_WM_PAINT() {WM_PAINT, 0, 0, 0, AfxKindMessage, &AfxThunkOnPaint<&ThisClass::OnPaint>},
#define ON_WM_CLOSE() {WM_CLOSE, 0, 0, 0, AfxKindMessage, &AfxThunkVoid<&ThisClass::OnClose>},
#define ON_WM_SHOWWINDOW() {WM_SHOWWINDOW, 0, 0, 0, AfxKindMessage, &AfxThunkOnShowWindow<&ThisClass::OnShowWindow>},
#define ON_WM_CTLCOLOR()                                                                         \
    {WM_CTLCOLORBTN, 0, 0, 0, AfxKindMessage, &AfxThunkOnCtlColor<&ThisClass::OnCtlColor>},      \
    {WM_CTLCOLORDLG, 0, 0, 0, AfxKindMessage, &AfxThunkOnCtlColor<&ThisClass::OnCtlColor>},      \
    {WM_CTLCOLOREDIT, 0, 0, 0, AfxKindMessage, &AfxThunkOnCtlColor<&ThisClass::OnCtlColor>},     \
    {WM_CTLCOLORLISTBOX, 0, 0, 0, AfxKindMessage, &AfxThunkOnCtlColor<&ThisClass::OnCtlColor>},  \
    {WM_CTLCOLORSTATIC, 0, 0, 0, AfxKindMessage, &AfxThunkOnCtlColor<&ThisClass::OnCtlColor>},   \
    {WM_CTLCOLORMSGBOX, 0, 0, 0, AfxKindMessage, &AfxThunkOnCtlColor<&ThisClass::OnCtlColor>},   \
    {WM_CTLCOLORSCROLLBAR, 0, 0, 0, AfxKindMessage, &AfxThunkOnCtlColor<&ThisClass::OnCtlColor>},
#define ON_WM_CONTEXTMENU() \
    {WM_CONTEXTMENU, 0, 0, 0, AfxKindMessage, &AfxThunkOnContextMenu<&ThisClass::OnContextMenu>},
#define ON_WM_SETFOCUS() {WM_SETFOCUS, 0, 0, 0, AfxKindMessage, &AfxThunkOnSetFocus<&ThisClass::OnSetFocus>},
#define ON_WM_KILLFOCUS() {WM_KILLFOCUS, 0, 0, 0, AfxKindMessage, &AfxThunkOnKillFocus<&ThisClass::OnKillFocus>},

class KELVO_PLATFORM_API CCmdTarget : public CObject {
public:
    // Looks the message up in this class's map and its bases'; true when a handler ran.
    bool DispatchMapped(UINT message, UINT code, UINT id, AfxMsgCall& call);
    virtual BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo);

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};

struct CPoint : public POINT {
    CPoint() : POINT{0, 0} {}
    CPoint(int x_, int y_) : POINT{x_, y_} {}
    CPoint(POINT p) : POINT(p) {}
    explicit CPoint(LPARAM l) : POINT{static_cast<SHORT>(LOWORD(l)), static_cast<SHORT>(HIWORD(l))} {}
};

struct CSize : public SIZE {
    CSize() : SIZE{0, 0} {}
    CSize(int cx_, int cy_) : SIZE{cx_, cy_} {}
};

struct CRect : public RECT {
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    CRect(const RECT& r) : RECT(r) {}
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }
};

// A device context: no pixels behind it, but the colours a handler sets are kept so that tests and
// the transcript can see them.
class KELVO_PLATFORM_API CDC : public CObject {
public:
    HDC m_hDC = nullptr;
    COLORREF SetTextColor(COLORREF c) { COLORREF o = m_text; m_text = c; return o; }
    COLORREF SetBkColor(COLORREF c) { COLORREF o = m_back; m_back = c; return o; }
    int SetBkMode(int mode) { int o = m_mode; m_mode = mode; return o; }
    COLORREF GetTextColor() const { return m_text; }
    COLORREF GetBkColor() const { return m_back; }
    int GetBkMode() const { return m_mode; }

private:
    COLORREF m_text = 0;
    COLORREF m_back = 0xFFFFFF;
    int m_mode = 2;
};
#define TRANSPARENT 1
#define OPAQUE 2
#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6

class KELVO_PLATFORM_API CGdiObject : public CObject {
public:
    HGDIOBJ m_hObject = nullptr;
    ~CGdiObject() override;
    BOOL DeleteObject();
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    HGDIOBJ Detach() { HGDIOBJ h = m_hObject; m_hObject = nullptr; return h; }
    BOOL Attach(HGDIOBJ h) { m_hObject = h; return h != nullptr; }
};

class KELVO_PLATFORM_API CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    BOOL CreateSolidBrush(COLORREF color);
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
};

class KELVO_PLATFORM_API CBitmap : public CGdiObject {
public:
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
};

class CFont : public CGdiObject {};

class CDataExchange;

class KELVO_PLATFORM_API CWnd : public CCmdTarget {
public:
    HWND m_hWnd = nullptr;

    CWnd();
    ~CWnd() override;
    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const { return m_hWnd; }

    // The window object of a handle: the attached one, or a temporary kept until the window goes.
    static CWnd* FromHandle(HWND wnd);
    static CWnd* FromHandlePermanent(HWND wnd);
    BOOL Attach(HWND wnd);
    HWND Detach();
    BOOL SubclassWindow(HWND wnd);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    HWND UnsubclassWindow();

    virtual BOOL DestroyWindow();
    BOOL ShowWindow(int cmd);
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    CWnd* SetFocus();
    static CWnd* GetFocus();
    CWnd* GetParent() const;
    CWnd* GetDlgItem(int id) const;
    void GetDlgItem(int id, HWND* wnd) const;
    int GetDlgCtrlID() const;
    void SetWindowText(LPCTSTR text);
    int GetWindowText(LPTSTR buffer, int size) const;
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const;
    void SetDlgItemText(int id, LPCTSTR text);
    int GetDlgItemText(int id, CString& text) const;
    void CheckDlgButton(int id, UINT check);
    UINT IsDlgButtonChecked(int id) const;
    void CheckRadioButton(int first, int last, int check);
    int GetCheckedRadioButton(int first, int last);
    LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT SendDlgItemMessage(int id, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    void Invalidate(BOOL erase = TRUE);
    void UpdateWindow();
    void GetClientRect(LPRECT rect) const;
    void GetWindowRect(LPRECT rect) const;
    void MoveWindow(int x, int y, int cx, int cy, BOOL repaint = TRUE);
    void MoveWindow(LPCRECT rect, BOOL repaint = TRUE);
    void CenterWindow(CWnd* alternate = nullptr);
    void SetFont(CFont* font, BOOL redraw = TRUE);
    HICON SetIcon(HICON icon, BOOL big);
    int MessageBox(LPCTSTR text, LPCTSTR caption = nullptr, UINT type = MB_OK);
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    // Control bars (afx/toolbar.h) and tooltips (win/usercontrols.h).
    void RepositionBars(UINT first, UINT last, UINT idLeftOver, UINT flags = 0, LPRECT rectParam = nullptr,
                        LPCRECT rectClient = nullptr, BOOL stretch = TRUE);
    BOOL EnableToolTips(BOOL enable = TRUE);
    BOOL IsWindow() const { return ::IsWindow(m_hWnd); }
    BOOL LockWindowUpdate() { return ::LockWindowUpdate(m_hWnd); }
    void UnlockWindowUpdate() { ::LockWindowUpdate(nullptr); }

    // The window procedure of an attached window, and the class procedure beneath it.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual BOOL PreTranslateMessage(MSG* msg);
    virtual void DoDataExchange(CDataExchange* dx);
    virtual void PostNcDestroy();
    virtual void OnFinalRelease() {}

    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg void OnClose();
    afx_msg void OnContextMenu(CWnd* wnd, CPoint point);
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg void OnSetFocus(CWnd* oldWnd);
    afx_msg void OnKillFocus(CWnd* newWnd);

    // The window procedure of MFC's windows. As MFC's AfxCallWndProc, it catches a CException that
    // escapes a handler: reported (a CUserException has been already) and deleted, the message
    // answers 0 (WM_CREATE: -1, no window) and the loop that dispatched it goes on.
    static LRESULT AfxWndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);

protected:
    WNDPROC m_pfnSuper = nullptr;
    void OnNcDestroy();
    DECLARE_MESSAGE_MAP()
};

template <auto Fn>
void AfxThunkOnCtlColor(CCmdTarget* t, AfxMsgCall& c) {
    // The handler sees the device context the control paints with and the control itself.
    CDC* dc = reinterpret_cast<CDC*>(c.wParam);
    CWnd* wnd = CWnd::FromHandle(reinterpret_cast<HWND>(c.lParam));
    UINT kind = c.message == WM_CTLCOLORMSGBOX ? CTLCOLOR_MSGBOX : c.message - WM_CTLCOLORMSGBOX;
    c.result = reinterpret_cast<LRESULT>((AFX_TARGET(Fn)->*Fn)(dc, wnd, kind));
}
template <auto Fn>
void AfxThunkOnContextMenu(CCmdTarget* t, AfxMsgCall& c) {
    (AFX_TARGET(Fn)->*Fn)(CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam)), CPoint(c.lParam));
}
template <auto Fn>
void AfxThunkOnSetFocus(CCmdTarget* t, AfxMsgCall& c) {
    (AFX_TARGET(Fn)->*Fn)(CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam)));
}
template <auto Fn>
void AfxThunkOnKillFocus(CCmdTarget* t, AfxMsgCall& c) {
    (AFX_TARGET(Fn)->*Fn)(CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam)));
}

class KELVO_PLATFORM_API CDialog : public CWnd {
public:
    CDialog();
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    explicit CDialog(LPCTSTR templateName, CWnd* parent = nullptr);

    // Modeless: the dialog from the template of MFC's current resource handle.
    virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
    virtual INT_PTR DoModal();
    void EndDialog(int result);
    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void GotoDlgCtrl(CWnd* control);
    void SetDefID(UINT id);
    DWORD GetDefID() const;

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;

    UINT m_nIDHelp = 0;
    UINT m_nTemplateId = 0;
    CWnd* m_pParentWnd = nullptr;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Finds the template in MFC's current resource handle and makes the window.
    BOOL CreateFromTemplate(UINT templateId, HWND owner);
    DECLARE_MESSAGE_MAP()
};

class KELVO_PLATFORM_API CButton : public CWnd {
public:
    int GetCheck() const;
    void SetCheck(int check);
    UINT GetState() const;
    void SetState(BOOL highlight);
    HBITMAP SetBitmap(HBITMAP bitmap);
    HBITMAP GetBitmap() const;
    HICON SetIcon(HICON icon);
    HICON GetIcon() const;
    UINT GetButtonStyle() const;
    void SetButtonStyle(UINT style, BOOL redraw = TRUE);
};

class KELVO_PLATFORM_API CEdit : public CWnd {
public:
    void SetSel(int start, int end, BOOL noScroll = FALSE);
    void SetSel(DWORD selection, BOOL noScroll = FALSE);
    void GetSel(int& start, int& end) const;
    DWORD GetSel() const;
    void LimitText(int chars = 0);
    void SetLimitText(UINT chars) { LimitText(static_cast<int>(chars)); }
    UINT GetLimitText() const;
    BOOL SetReadOnly(BOOL readOnly = TRUE);
    BOOL GetModify() const;
    void SetModify(BOOL modified = TRUE);
    void ReplaceSel(LPCTSTR text, BOOL canUndo = FALSE);
};

class KELVO_PLATFORM_API CStatic : public CWnd {
public:
    HBITMAP SetBitmap(HBITMAP bitmap);
    HBITMAP GetBitmap() const;
    HICON SetIcon(HICON icon);
    HICON GetIcon() const;
};

// Data exchange between a dialog's members and its controls.
class KELVO_PLATFORM_API CDataExchange {
public:
    CDataExchange(CWnd* dlgWnd, BOOL saveAndValidate);
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    HWND m_idLastControl = nullptr;
    BOOL m_bEditLastControl = FALSE;
    // A quiet exchange refuses without a word: a value its checks reject stops it, with no message
    // and the focus left where it goes. An exchange is quiet when it is made while a field of the
    // dialog loses the focus to the dialog's Cancel button or to another window (a dialog it opened):
    // the person may be throwing away what they typed, and the other window must work.
    BOOL m_bQuiet = FALSE;
    HWND PrepareCtrl(int id);
    HWND PrepareEditCtrl(int id);
    // Whether the control last prepared is disabled. A disabled field is never refused: the person
    // cannot mend it, so its value is taken when it reads and is otherwise kept.
    BOOL LastControlDisabled() const;
    // A value the checks reject: the message (none in a quiet exchange), then Fail.
    [[noreturn]] void Refuse(const CString& message);
    // Shows nothing itself: the caller has shown its message; focuses the control (not in a quiet
    // exchange) and throws.
    [[noreturn]] void Fail();
};

KELVO_PLATFORM_API void DDX_Control(CDataExchange* dx, int id, CWnd& control);
KELVO_PLATFORM_API void DDX_Text(CDataExchange* dx, int id, CString& value);
KELVO_PLATFORM_API void DDX_Text(CDataExchange* dx, int id, int& value);
KELVO_PLATFORM_API void DDX_Text(CDataExchange* dx, int id, UINT& value);
KELVO_PLATFORM_API void DDX_Text(CDataExchange* dx, int id, long& value);
KELVO_PLATFORM_API void DDX_Text(CDataExchange* dx, int id, double& value);
KELVO_PLATFORM_API void DDX_Text(CDataExchange* dx, int id, float& value);
KELVO_PLATFORM_API void DDX_Check(CDataExchange* dx, int id, int& value);
KELVO_PLATFORM_API void DDX_Radio(CDataExchange* dx, int id, int& value);
// The selected index of a combo box (-1: none).
KELVO_PLATFORM_API void DDX_CBIndex(CDataExchange* dx, int id, int& value);
KELVO_PLATFORM_API void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars);
KELVO_PLATFORM_API void DDV_MinMaxInt(CDataExchange* dx, int value, int minVal, int maxVal);
KELVO_PLATFORM_API void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minVal, UINT maxVal);
KELVO_PLATFORM_API void DDV_MinMaxDouble(CDataExchange* dx, const double& value, double minVal, double maxVal);

// MFC's standard data-exchange prompts.
#define AFX_IDP_PARSE_INT_TEXT u"Please enter an integer."
#define AFX_IDP_PARSE_UINT_TEXT u"Please enter a positive integer."
#define AFX_IDP_PARSE_REAL_TEXT u"Please enter a number."
#define AFX_IDP_PARSE_INT_RANGE_TEXT u"Please enter an integer between %1 and %2."
#define AFX_IDP_PARSE_REAL_RANGE_TEXT u"Please enter a number between %1 and %2."
#define AFX_IDP_PARSE_STRING_SIZE_TEXT u"Please enter no more than %1 characters."

KELVO_PLATFORM_API int AfxMessageBox(LPCTSTR text, UINT type = MB_OK, UINT helpId = 0);
KELVO_PLATFORM_API int AfxMessageBox(UINT textId, UINT type = MB_OK, UINT helpId = (UINT)-1);
// The caption of MFC's message boxes: the application's name.
KELVO_PLATFORM_API void KelvoSetAppName(LPCTSTR name);
KELVO_PLATFORM_API LPCTSTR AfxGetAppName();
KELVO_PLATFORM_API CWnd* AfxGetMainWnd();
