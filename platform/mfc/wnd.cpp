// CWnd, CDialog and the basic controls: message maps over the window table.
#include <afxwin.h>

#include <map>
#include <memory>

#include "win/lists.h"
#include "win/restable.h"
#include "win/user.h"
#include "win/wndimpl.h"

namespace {

// Holds the temporary wrappers that FromHandle creates for windows that have no permanent object.
// The map is heap-allocated and never freed, so it stays usable during static destruction.
std::map<HWND, std::unique_ptr<CWnd>>& Temporaries() {
    static auto* map = new std::map<HWND, std::unique_ptr<CWnd>>;
    return *map;
}

// Shared caption for message boxes, replaced by KelvoSetAppName.
CString& AppName() {
    static auto* name = new CString(u"Kelvo Host");
    return *name;
}

}  // namespace

// Clearing the wrapper's handle before erasing it means its destructor sees no window and leaves
// the real window alone.
void KelvoWindowGone(HWND wnd) {
    auto& temps = Temporaries();
    auto it = temps.find(wnd);
    if (it != temps.end()) {
        it->second->m_hWnd = nullptr;
        temps.erase(it);
    }
}

CObject::~CObject() = default;

// The root map has only the end entry and no base, so the walk in DispatchMapped ends here.
const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxKindEnd, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Walks the most derived map first, then each base, so a derived entry shadows a base entry.
// Commands, notifications and their reflected forms must also match the code and an id in [nID,
// nLastID]. Everything else matches by message alone. The first matching entry handles the call.
bool CCmdTarget::DispatchMapped(UINT message, UINT code, UINT id, AfxMsgCall& call) {
    bool byId = message == WM_COMMAND || message == WM_NOTIFY || message == WM_REFLECT_BASE + WM_COMMAND ||
                message == WM_REFLECT_BASE + WM_NOTIFY;
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->kind != AfxKindEnd; ++e) {
            if (e->nMessage != message) continue;
            if (byId && (e->nCode != code || id < e->nID || id > e->nLastID)) continue;
            if (e->kind == AfxKindUpdateUI) continue;
            // An extended notify handler works on a copy and can decline. The search then
            // continues with later entries and base maps.
            if (e->kind == AfxKindNotifyEx) {
                AfxMsgCall inner = call;
                e->thunk(this, inner);
                if (inner.message) {  // the handler took it
                    call.result = inner.result;
                    return true;
                }
                continue;
            }
            e->thunk(this, call);
            return true;
        }
        if (!map->pfnGetBaseMap) break;
    }
    return false;
}

// Packs the id in the low word and the code in the high word, as a real WM_COMMAND would.
BOOL CCmdTarget::OnCmdMsg(UINT id, int code, void*, void*) {
    AfxMsgCall call{WM_COMMAND, MAKEWPARAM(id, code), 0, 0};
    return DispatchMapped(WM_COMMAND, static_cast<UINT>(code), id, call) ? TRUE : FALSE;
}

CGdiObject::~CGdiObject() { DeleteObject(); }

BOOL CGdiObject::DeleteObject() {
    if (!m_hObject) return FALSE;
    BOOL ok = ::DeleteObject(m_hObject);
    m_hObject = nullptr;
    return ok;
}

// Any previous brush is deleted before the new one is created.
BOOL CBrush::CreateSolidBrush(COLORREF color) {
    DeleteObject();
    m_hObject = ::CreateSolidBrush(color);
    return m_hObject != nullptr;
}

// ---- CWnd ----

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::CWnd() = default;

CWnd::~CWnd() {
    // A window that outlives its object would call into freed memory: take it down first.
    if (m_hWnd && ::IsWindow(m_hWnd) && m_hWnd->mfc == this) ::DestroyWindow(m_hWnd);
    // DestroyWindow normally detaches the object through OnNcDestroy. If it is still bound
    // afterwards, detaching keeps the window from pointing at the destroyed object.
    if (m_hWnd && ::IsWindow(m_hWnd) && m_hWnd->mfc == this) Detach();
}

// Returns only an object bound by Attach, never a temporary one, and null for a dead handle.
CWnd* CWnd::FromHandlePermanent(HWND wnd) {
    if (!::IsWindow(wnd)) return nullptr;
    return wnd->mfc;
}

// Repeated calls for the same window return the same temporary wrapper until KelvoWindowGone
// removes it.
CWnd* CWnd::FromHandle(HWND wnd) {
    if (!::IsWindow(wnd)) return nullptr;
    if (wnd->mfc) return wnd->mfc;
    auto& temp = Temporaries()[wnd];
    if (!temp) {
        temp = std::make_unique<CWnd>();
        temp->m_hWnd = wnd;  // not attached: the window does not route its messages to it
    }
    return temp.get();
}

// Fails on a dead handle or when this object is already bound to a window.
BOOL CWnd::Attach(HWND wnd) {
    if (!::IsWindow(wnd) || m_hWnd) return FALSE;
    m_hWnd = wnd;
    wnd->mfc = this;
    KelvoWindowGone(wnd);  // a permanent object replaces any temporary one
    return TRUE;
}

// Unbinds the window only if it still points at this object. The old handle is returned even when
// the window is gone.
HWND CWnd::Detach() {
    HWND wnd = m_hWnd;
    if (::IsWindow(wnd) && wnd->mfc == this) wnd->mfc = nullptr;
    m_hWnd = nullptr;
    return wnd;
}

// The previous procedure is kept so unhandled messages reach it through DefWindowProc, and so it
// can be restored later.
BOOL CWnd::SubclassWindow(HWND wnd) {
    if (!Attach(wnd)) return FALSE;
    m_pfnSuper = wnd->proc;
    wnd->proc = &CWnd::AfxWndProc;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    if (!parent) return FALSE;
    return SubclassWindow(::GetDlgItem(parent->m_hWnd, static_cast<int>(id)));
}

HWND CWnd::UnsubclassWindow() {
    if (::IsWindow(m_hWnd) && m_pfnSuper) m_hWnd->proc = m_pfnSuper;
    m_pfnSuper = nullptr;
    return Detach();
}

// Shared procedure for subclassed windows, finding the object through the window's mfc link. On
// WM_NCDESTROY the default processing runs before OnNcDestroy unbinds the object. A thrown
// CException is reported unless it is a user exception, then deleted. WM_CREATE then returns -1,
// which fails creation, and every other message returns 0.
LRESULT CWnd::AfxWndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    CWnd* obj = ::IsWindow(wnd) ? wnd->mfc : nullptr;
    if (!obj) return DefWindowProcW(wnd, msg, wParam, lParam);
    try {
        if (msg == WM_NCDESTROY) {
            LRESULT r = obj->DefWindowProc(msg, wParam, lParam);
            obj->OnNcDestroy();
            return r;
        }
        return obj->WindowProc(msg, wParam, lParam);
    } catch (CException* e) {
        if (!dynamic_cast<CUserException*>(e)) {
            e->ReportError(dynamic_cast<CMemoryException*>(e) ? MB_ICONEXCLAMATION : MB_ICONSTOP);
        }
        e->Delete();
        return msg == WM_CREATE ? -1 : 0;
    }
}

// The original procedure is restored and the object detached before PostNcDestroy runs. After that
// point the window holds no link to this object.
void CWnd::OnNcDestroy() {
    HWND wnd = m_hWnd;
    if (::IsWindow(wnd) && m_pfnSuper) wnd->proc = m_pfnSuper;
    m_pfnSuper = nullptr;
    Detach();
    PostNcDestroy();
}

void CWnd::PostNcDestroy() {}

// Messages with no map entry go to DefWindowProc, which is the saved procedure or the system
// default.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_pfnSuper) return m_pfnSuper(m_hWnd, message, wParam, lParam);
    return DefWindowProcW(m_hWnd, message, wParam, lParam);
}

// Commands and notifications take their own paths. Every other message is looked up by message
// alone. The result is written only when something handled the message.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_COMMAND) {
        if (OnCommand(wParam, lParam)) {
            if (result) *result = 0;
            return TRUE;
        }
        return FALSE;
    }
    if (message == WM_NOTIFY) {
        LRESULT r = 0;
        if (OnNotify(wParam, lParam, &r)) {
            if (result) *result = r;
            return TRUE;
        }
        return FALSE;
    }
    AfxMsgCall call{message, wParam, lParam, 0};
    // In the control-colour range, the handler receives a pointer to a CDC wrapper instead of the
    // raw handle. Changes are copied back to the handle only when a handler ran.
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
        // The handler gets a device context: the paint's own when a paint asks (its colours go back).
        CDC dc;
        KelvoDcToCDC(reinterpret_cast<HDC>(wParam), dc);
        call.wParam = reinterpret_cast<WPARAM>(&dc);
        if (!DispatchMapped(message, 0, 0, call)) return FALSE;
        KelvoDcFromCDC(reinterpret_cast<HDC>(wParam), dc);
        if (result) *result = call.result;
        return TRUE;
    }
    if (!DispatchMapped(message, 0, 0, call)) return FALSE;
    if (result) *result = call.result;
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    UINT id = LOWORD(wParam);
    int code = HIWORD(wParam);
    HWND control = reinterpret_cast<HWND>(lParam);
    // The sending control first gets a chance to handle its own notification through reflection.
    if (control) {
        CWnd* child = FromHandlePermanent(control);
        if (child && child != this && child->OnChildNotify(WM_COMMAND, wParam, lParam, nullptr)) return TRUE;
    }
    // If this window no longer exists, the message is reported handled and the map is not
    // searched.
    if (!::IsWindow(m_hWnd)) return TRUE;
    return OnCmdMsg(id, code, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // A null header means the message is not handled.
    if (!header) return FALSE;
    CWnd* child = FromHandlePermanent(header->hwndFrom);
    if (child && child != this && child->OnChildNotify(WM_NOTIFY, header->idFrom, lParam, result)) return TRUE;
    // As MFC, the map is searched by the sender's own control id: a tooltip's idFrom may be a window.
    UINT id = ::IsWindow(header->hwndFrom) ? static_cast<UINT>(::GetDlgCtrlID(header->hwndFrom))
                                           : static_cast<UINT>(header->idFrom);
    // The call's wParam carries the id the map was searched with.
    AfxMsgCall call{WM_NOTIFY, id, lParam, 0};
    if (!DispatchMapped(WM_NOTIFY, header->code, id, call)) return FALSE;
    if (result) *result = call.result;
    return TRUE;
}

// Reflected entries are matched with id 0, so they must cover 0 in their id range. OnNotify calls
// this only after checking the header is non-null.
BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // Reflection: the control's own class may handle what it tells its parent.
    if (message == WM_COMMAND) {
        AfxMsgCall call{WM_REFLECT_BASE + WM_COMMAND, wParam, lParam, 0};
        return DispatchMapped(WM_REFLECT_BASE + WM_COMMAND, HIWORD(wParam), 0, call) ? TRUE : FALSE;
    }
    if (message == WM_NOTIFY) {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        AfxMsgCall call{WM_REFLECT_BASE + WM_NOTIFY, wParam, lParam, 0};
        if (!DispatchMapped(WM_REFLECT_BASE + WM_NOTIFY, header->code, 0, call)) return FALSE;
        if (result) *result = call.result;
        return TRUE;
    }
    return FALSE;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }
void CWnd::DoDataExchange(CDataExchange*) {}

// Returns FALSE when no window is bound.
BOOL CWnd::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    return ::DestroyWindow(m_hWnd);
}

BOOL CWnd::ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
// These return wrappers from FromHandle, which may be temporary. Such a pointer is valid only
// until its window goes or gains a permanent object.
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
void CWnd::GetDlgItem(int id, HWND* wnd) const {
    if (wnd) *wnd = ::GetDlgItem(m_hWnd, id);
}
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
void CWnd::SetWindowText(LPCTSTR text) { ::SetWindowTextW(m_hWnd, text); }
int CWnd::GetWindowText(LPTSTR buffer, int size) const { return ::GetWindowTextW(m_hWnd, buffer, size); }
// Uses the same two-step read as GetMenuString: for "OK", the buffer holds 2 characters and 3 are
// allowed.
void CWnd::GetWindowText(CString& text) const {
    int n = ::GetWindowTextLengthW(m_hWnd);
    LPWSTR buf = text.GetBuffer(n);
    int got = ::GetWindowTextW(m_hWnd, buf, n + 1);
    text.ReleaseBuffer(got);
}
int CWnd::GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }
void CWnd::SetDlgItemText(int id, LPCTSTR text) { ::SetDlgItemTextW(m_hWnd, id, text); }
// A missing control leaves the text empty and returns 0.
int CWnd::GetDlgItemText(int id, CString& text) const {
    HWND c = ::GetDlgItem(m_hWnd, id);
    if (!c) {
        text.Empty();
        return 0;
    }
    FromHandle(c)->GetWindowText(text);
    return text.GetLength();
}
void CWnd::CheckDlgButton(int id, UINT check) { ::CheckDlgButton(m_hWnd, id, check); }
UINT CWnd::IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
void CWnd::CheckRadioButton(int first, int last, int check) { ::CheckRadioButton(m_hWnd, first, last, check); }
// Returns the first checked id in the inclusive range, or 0 when none is checked.
int CWnd::GetCheckedRadioButton(int first, int last) {
    for (int id = first; id <= last; ++id)
        if (::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED) return id;
    return 0;
}
LRESULT CWnd::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam) { return ::SendMessageW(m_hWnd, msg, wParam, lParam); }
BOOL CWnd::PostMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Posting to a window that is gone fails, as on Windows (a null handle would post to the thread).
    if (!::IsWindow(m_hWnd)) return FALSE;
    return ::PostMessageW(m_hWnd, msg, wParam, lParam);
}
LRESULT CWnd::SendDlgItemMessage(int id, UINT msg, WPARAM wParam, LPARAM lParam) {
    return ::SendDlgItemMessageW(m_hWnd, id, msg, wParam, lParam);
}
DWORD CWnd::GetStyle() const { return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE)); }
// Returns FALSE when the window is gone or the style would not change. The third argument is
// ignored and no redraw is requested.
BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT) {
    if (!::IsWindow(m_hWnd)) return FALSE;
    DWORD style = GetStyle();
    DWORD next = (style & ~remove) | add;
    if (next == style) return FALSE;
    ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(next));
    return TRUE;
}
void CWnd::Invalidate(BOOL erase) { ::InvalidateRect(m_hWnd, nullptr, erase); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
void CWnd::GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }
void CWnd::GetWindowRect(LPRECT rect) const { ::GetWindowRect(m_hWnd, rect); }
// Only the stored rectangle changes. No move or size message is sent, and the repaint flag is
// ignored.
void CWnd::MoveWindow(int x, int y, int cx, int cy, BOOL) {
    if (::IsWindow(m_hWnd)) m_hWnd->rect = RECT{x, y, x + cx, y + cy};
}
void CWnd::MoveWindow(LPCRECT rect, BOOL repaint) {
    if (rect) MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}
// CenterWindow, SetFont and SetIcon accept their arguments and do nothing. SetIcon always returns
// null.
void CWnd::CenterWindow(CWnd*) {}
void CWnd::SetFont(CFont*, BOOL) {}
HICON CWnd::SetIcon(HICON, BOOL) { return nullptr; }

// A null caption falls back to the application name.
int CWnd::MessageBox(LPCTSTR text, LPCTSTR caption, UINT type) {
    return ::MessageBoxW(m_hWnd, text, caption ? caption : AfxGetAppName(), type);
}

// A CUserException thrown by DoDataExchange makes this return FALSE. Other exceptions propagate to
// the caller.
BOOL CWnd::UpdateData(BOOL saveAndValidate) {
    CDataExchange dx(this, saveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (CUserException* e) {
        e->Delete();
        return FALSE;
    }
    return TRUE;
}

HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) { return nullptr; }
void CWnd::OnDestroy() {}
void CWnd::OnPaint() {}
void CWnd::OnClose() { DefWindowProc(WM_CLOSE, 0, 0); }
void CWnd::OnContextMenu(CWnd*, CPoint) {}
void CWnd::OnShowWindow(BOOL, UINT) {}
void CWnd::OnSetFocus(CWnd*) {}
void CWnd::OnKillFocus(CWnd*) {}

// ---- CDialog ----

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog() = default;
// The help id is the template id.
CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDHelp(templateId), m_nTemplateId(templateId), m_pParentWnd(parent) {}
CDialog::CDialog(LPCTSTR templateName, CWnd* parent) : m_pParentWnd(parent) {
    // Only integer resource names are kept. A string name leaves m_nTemplateId unchanged.
    if (IS_INTRESOURCE(templateName)) m_nTemplateId = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(templateName));
    m_nIDHelp = m_nTemplateId;
}

// The template is looked up in AfxGetResourceHandle. A missing template is recorded and fails.
BOOL CDialog::CreateFromTemplate(UINT templateId, HWND owner) {
    HINSTANCE inst = AfxGetResourceHandle();
    HRSRC res = FindResourceW(inst, MAKEINTRESOURCEW(templateId), RT_DIALOG);
    if (!res) {
        KelvoRecord("dialog", "template " + std::to_string(templateId) + " not found: no dialog");
        return FALSE;
    }
    const auto* tmpl = static_cast<const KelvoResDialog*>(LockResource(LoadResource(inst, res)));
    m_nTemplateId = templateId;
    // The callback subclasses the new dialog to this object. Success requires the returned handle
    // to be the one now bound here.
    HWND wnd = KelvoCreateDialog(inst, static_cast<int>(templateId), *tmpl, owner,
                                 [this](HWND dlg) { SubclassWindow(dlg); });
    return wnd != nullptr && m_hWnd == wnd;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    // An existing parent is kept when none is passed.
    if (parent) m_pParentWnd = parent;
    return CreateFromTemplate(templateId, parent ? parent->m_hWnd : nullptr);
}

// Returns -1 when the dialog cannot be created. After the modal loop, the window is destroyed only
// if it is still bound to this object.
INT_PTR CDialog::DoModal() {
    if (!CreateFromTemplate(m_nTemplateId, m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr)) return -1;
    INT_PTR result = KelvoRunModalLoop(m_hWnd);
    if (m_hWnd) ::DestroyWindow(m_hWnd);
    return result;
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // OnInitDialog's return value is the message result directly, bypassing the message map.
    if (message == WM_INITDIALOG) {
        BOOL setFocus = OnInitDialog();
        return setFocus;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CDialog::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) {
    return CWnd::OnCmdMsg(id, code, extra, handlerInfo);
}

void CDialog::EndDialog(int result) { ::EndDialog(m_hWnd, result); }
void CDialog::NextDlgCtrl() const { ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
void CDialog::PrevDlgCtrl() const { ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
void CDialog::GotoDlgCtrl(CWnd* control) {
    if (control) ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control->m_hWnd), 1);
}
// Edits the children's stored styles directly. Every other default push button is demoted, and the
// control with this id is promoted only if it is a plain push button. With OK as default,
// SetDefID(IDCANCEL) turns OK into a push button and Cancel into the default.
void CDialog::SetDefID(UINT id) {
    if (!::IsWindow(m_hWnd)) return;
    for (HWND c : m_hWnd->children) {
        if ((c->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON && c->id != static_cast<int>(id))
            c->style = (c->style & ~BS_TYPEMASK) | BS_PUSHBUTTON;
        else if (c->id == static_cast<int>(id) && (c->style & BS_TYPEMASK) == BS_PUSHBUTTON)
            c->style = (c->style & ~BS_TYPEMASK) | BS_DEFPUSHBUTTON;
    }
}
DWORD CDialog::GetDefID() const { return static_cast<DWORD>(::SendMessageW(m_hWnd, DM_GETDEFID, 0, 0)); }

// Fills the controls from the members. TRUE leaves focus placement to the default.
BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    // A failed validation keeps the dialog open.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// ---- controls ----

int CButton::GetCheck() const { return static_cast<int>(::SendMessageW(m_hWnd, BM_GETCHECK, 0, 0)); }
void CButton::SetCheck(int check) { ::SendMessageW(m_hWnd, BM_SETCHECK, static_cast<WPARAM>(check), 0); }
UINT CButton::GetState() const { return static_cast<UINT>(::SendMessageW(m_hWnd, BM_GETSTATE, 0, 0)); }
void CButton::SetState(BOOL highlight) { ::SendMessageW(m_hWnd, BM_SETSTATE, highlight, 0); }
HBITMAP CButton::SetBitmap(HBITMAP bitmap) {
    return reinterpret_cast<HBITMAP>(::SendMessageW(m_hWnd, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
}
HBITMAP CButton::GetBitmap() const {
    return reinterpret_cast<HBITMAP>(::SendMessageW(m_hWnd, BM_GETIMAGE, IMAGE_BITMAP, 0));
}
HICON CButton::SetIcon(HICON icon) {
    return reinterpret_cast<HICON>(::SendMessageW(m_hWnd, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon)));
}
HICON CButton::GetIcon() const { return reinterpret_cast<HICON>(::SendMessageW(m_hWnd, BM_GETIMAGE, IMAGE_ICON, 0)); }
// Returns the low 16 bits of the window style.
UINT CButton::GetButtonStyle() const { return GetStyle() & 0xFFFF; }
void CButton::SetButtonStyle(UINT style, BOOL) { ::SendMessageW(m_hWnd, BM_SETSTYLE, style, 0); }

void CEdit::SetSel(int start, int end, BOOL) { ::SendMessageW(m_hWnd, EM_SETSEL, static_cast<WPARAM>(start), end); }
// Both words are read as signed shorts, so a low word of 0xFFFF becomes start -1.
void CEdit::SetSel(DWORD selection, BOOL) {
    ::SendMessageW(m_hWnd, EM_SETSEL, static_cast<SHORT>(LOWORD(selection)), static_cast<SHORT>(HIWORD(selection)));
}
void CEdit::GetSel(int& start, int& end) const {
    DWORD a = 0, b = 0;
    ::SendMessageW(m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    start = static_cast<int>(a);
    end = static_cast<int>(b);
}
DWORD CEdit::GetSel() const { return static_cast<DWORD>(::SendMessageW(m_hWnd, EM_GETSEL, 0, 0)); }
void CEdit::LimitText(int chars) { ::SendMessageW(m_hWnd, EM_LIMITTEXT, static_cast<WPARAM>(chars), 0); }
UINT CEdit::GetLimitText() const { return static_cast<UINT>(::SendMessageW(m_hWnd, EM_GETLIMITTEXT, 0, 0)); }
BOOL CEdit::SetReadOnly(BOOL readOnly) {
    return static_cast<BOOL>(::SendMessageW(m_hWnd, EM_SETREADONLY, static_cast<WPARAM>(readOnly), 0));
}
BOOL CEdit::GetModify() const { return static_cast<BOOL>(::SendMessageW(m_hWnd, EM_GETMODIFY, 0, 0)); }
void CEdit::SetModify(BOOL modified) { ::SendMessageW(m_hWnd, EM_SETMODIFY, static_cast<WPARAM>(modified), 0); }
// Types the text one WM_CHAR at a time instead of replacing the selection. An LF right after a CR
// is skipped, so "\r\n" sends a single CR. A read-only edit is made writable around each
// character. The loop stops if the window disappears, and the last argument is ignored.
void CEdit::ReplaceSel(LPCTSTR text, BOOL) {
    for (LPCTSTR p = text; p && *p && ::IsWindow(m_hWnd); ++p) {
        if (*p == u'\n' && p != text && p[-1] == u'\r') continue;
        bool readOnly = (GetStyle() & ES_READONLY) != 0;
        if (readOnly) SetReadOnly(FALSE);
        ::SendMessageW(m_hWnd, WM_CHAR, *p, 0);
        if (readOnly) SetReadOnly(TRUE);
    }
}

HBITMAP CStatic::SetBitmap(HBITMAP bitmap) {
    return reinterpret_cast<HBITMAP>(::SendMessageW(m_hWnd, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
}
HBITMAP CStatic::GetBitmap() const {
    return reinterpret_cast<HBITMAP>(::SendMessageW(m_hWnd, STM_GETIMAGE, IMAGE_BITMAP, 0));
}
HICON CStatic::SetIcon(HICON icon) {
    // STM_SETICON takes the icon in wParam, unlike STM_SETIMAGE.
    return reinterpret_cast<HICON>(::SendMessageW(m_hWnd, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0));
}
HICON CStatic::GetIcon() const { return reinterpret_cast<HICON>(::SendMessageW(m_hWnd, STM_GETICON, 0, 0)); }

// ---- message boxes ----

void KelvoSetAppName(LPCTSTR name) { AppName() = name ? name : u""; }
LPCTSTR AfxGetAppName() { return AppName(); }
// No main window is tracked, so this always returns null.
CWnd* AfxGetMainWnd() { return nullptr; }

// The active window owns the box and the application name is its caption. The help id is ignored.
int AfxMessageBox(LPCTSTR text, UINT type, UINT) {
    return ::MessageBoxW(::GetActiveWindow(), text, AfxGetAppName(), type);
}

int AfxMessageBox(UINT textId, UINT type, UINT) {
    CString text;
    // Loads the text from the string resource with this id before showing it.
    text.LoadString(textId);
    return AfxMessageBox(text, type, 0);
}
