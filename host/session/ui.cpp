// The host's dialogs, edit values, message boxes, prompts and event wait, over the simulated user.
#include "cam_ui.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "session/session.h"
#include "session/transcript.h"

using camhost::Session;
using camhost::Transcript;

MCEvent::MCEvent() = default;
MCEvent::~MCEvent() = default;

// Resets only the fields that get_event fills, so no value from an earlier wait is left behind.
void MCEvent::FreeEvent() {
    kind = 0;
    code = 0;
    cursor = POINT{0, 0};
    point = p_3d{0, 0, 0};
    key = 0;
}

// The unnamed parameters and the callback are ignored: the session's queue alone answers the wait.
// A non-zero result leaves *event untouched and sets *flag false.
int get_event(LPCTSTR prompt, MCEvent* event, long mask, int, int, bool* flag, MCEventCallback) {
    camhost::HostEvent made;
    const int r = Session::Current().WaitEvent(prompt ? std::u16string(prompt) : std::u16string(), mask, made);
    if (flag) *flag = r == 0;
    if (r == 0 && event) {
        // The event is cleared first so that no field keeps a value from an earlier event.
        event->FreeEvent();
        event->kind = made.kind;
        event->code = made.code;
        event->cursor = made.cursor;
        event->point = made.point;
        event->key = made.key;
    }
    return r;
}

// ---- dialogs ----

BEGIN_MESSAGE_MAP(UIDialog, CBCGPDialog)
    ON_WM_CTLCOLOR()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

UIDialog::UIDialog(UINT templateId, CWnd* parent) : CBCGPDialog(templateId, parent) {}

BOOL UIDialog::Create(UINT templateId, CWnd* parent) { return CBCGPDialog::Create(templateId, parent); }

INT_PTR UIDialog::DoModal() { return CBCGPDialog::DoModal(); }

HBRUSH UIDialog::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) { return CBCGPDialog::OnCtlColor(dc, wnd, ctlColor); }

void UIDialog::OnDestroy() { CBCGPDialog::OnDestroy(); }

BEGIN_MESSAGE_MAP(MCDialog, UIDialog)
END_MESSAGE_MAP()

MCDialog::MCDialog(UINT templateId, CWnd* parent, short helpId, bool resizable, int layoutMode, bool automation)
    : UIDialog(templateId, parent),
      m_helpId(helpId),
      m_resizable(resizable),
      m_layoutMode(layoutMode),
      m_automation(automation) {}

// These overrides forward unchanged to UIDialog; the values stored by the constructor are not read
// by any of them.
BOOL MCDialog::DestroyWindow() { return UIDialog::DestroyWindow(); }
BOOL MCDialog::OnInitDialog() { return UIDialog::OnInitDialog(); }
void MCDialog::OnOK() { UIDialog::OnOK(); }
void MCDialog::OnCancel() { UIDialog::OnCancel(); }
void MCDialog::DoDataExchange(CDataExchange* dx) { UIDialog::DoDataExchange(dx); }
BOOL MCDialog::PreTranslateMessage(MSG* msg) { return UIDialog::PreTranslateMessage(msg); }

// ---- edit values ----

MCReal::MCReal() : MCReal(0.0, -DBL_MAX, DBL_MAX, -1) {}

// m_prev starts equal to the initial value, so before the first save the previous and current
// values agree.
MCReal::MCReal(double initial, double minimum, double maximum, int precision)
    : m_value(initial), m_prev(initial), m_min(minimum), m_max(maximum), m_precision(precision) {}

void MCReal::setValue(double value) { m_value = value; }
void MCReal::SetPrecision(int precision) { m_precision = precision; }

CString MCReal::FormatValue(double value) const {
    // A negative precision takes MC_DEFAULT_PRECISION, and any higher precision is capped at 15;
    // for example, precision 20 formats as "%.15f".
    int digits = m_precision < 0 ? MC_DEFAULT_PRECISION : std::min(m_precision, 15);
    CString text;
    text.Format(u"%.*f", digits, value);
    return text;
}

namespace {
// The number must be the whole text, with only spaces or tabs around it: " 2.5 " reads as 2.5,
// while "2.5mm", "" and "inf" (not finite) are refused.
bool ParseReal(const CString& text, double& value) {
    std::string s = text.ToUtf8();
    const char* p = s.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) return false;
    char* end = nullptr;
    value = std::strtod(p, &end);
    if (end == p || !std::isfinite(value)) return false;
    while (*end == ' ' || *end == '\t') ++end;
    return *end == 0;
}
}  // namespace

void MCReal::Exchange(CDataExchange* dx, int id) {
    HWND c = dx->PrepareEditCtrl(id);
    // When there is no such control, nothing is exchanged and the value is left as it is.
    if (!c) return;
    // The edit control is subclassed only on the first exchange; later exchanges reuse it.
    if (!m_hWnd) SubclassWindow(c);
    if (!dx->m_bSaveAndValidate) {
        // The exact text shown is remembered so that a save can tell an untouched field from an
        // edited one. For example, 1.23456 shown at precision 3 as "1.235" comes back as 1.23456
        // when left alone.
        m_shown = FormatValue(m_value);
        m_hasShown = true;
        SetWindowText(m_shown);
        return;
    }
    CString text;
    GetWindowText(text);
    // Only a typed text is parsed; the value behind the text the field showed is kept whole.
    const bool typed = !m_hasShown || text != m_shown;
    double v = m_value;
    // A disabled field is never refused: a text that reads is taken whatever the range, any other
    // keeps the value.
    const bool disabled = dx->LastControlDisabled() != FALSE;
    // An enabled field with unreadable text has the exchange refused with the parse message; a
    // disabled field silently keeps m_value.
    if (typed && !ParseReal(text, v)) {
        if (disabled)
            v = m_value;
        else
            dx->Refuse(AFX_IDP_PARSE_REAL_TEXT);
    }
    // Written so that NaN (a value set from a file, shown untyped) is out of every range.
    if (!disabled && !(v >= m_min && v <= m_max)) {
        // %1 and %2 become the bounds, formatted at the field's own precision.
        CString msg(AFX_IDP_PARSE_REAL_RANGE_TEXT);
        msg.Replace(u"%1", FormatValue(m_min));
        msg.Replace(u"%2", FormatValue(m_max));
        dx->Refuse(msg);
    }
    // m_prev is updated on every save, even when the value did not change.
    m_prev = m_value;
    m_value = v;
}

void DDX_ProcessEditReal(CDataExchange* dx, int id, MCReal& value) { value.Exchange(dx, id); }

void MCString::Exchange(CDataExchange* dx, int id) {
    DDX_Text(dx, id, m_text);
    // A maximum length of zero or less means no length check.
    if (m_maxLength > 0) DDV_MaxChars(dx, m_text, m_maxLength);
}

void DDX_ProcessEditString(CDataExchange* dx, int id, MCString& value) { value.Exchange(dx, id); }

// ---- messages and prompts ----

int message_box(LPCTSTR text, LPCTSTR title, CWnd* parent) {
    // Without a parent window, the box is owned by the active window.
    return ::MessageBoxW(parent ? parent->m_hWnd : GetActiveWindow(), text, title, MB_OK);
}
short message_box_yes_no_cancel(LPCTSTR text, LPCTSTR title, int, CWnd* parent) {
    const int answer = ::MessageBoxW(parent ? parent->m_hWnd : GetActiveWindow(), text, title, MB_YESNOCANCEL);
    // IDYES maps to 1 and IDNO to 0; every other answer, IDCANCEL included, maps to -1.
    return static_cast<short>(answer == IDYES ? 1 : answer == IDNO ? 0 : -1);
}

// A null text is recorded as an empty quoted text.
void DisplayPrompt(LPCTSTR text, int) { Transcript("prompt", camhost::Quote(std::u16string(text ? text : u""))); }
void clearprompt() { Transcript("prompt", "(cleared)"); }

void AfxResumeThisWindow(CWnd* dialog, int showCommand) {
    // With no dialog or no window, nothing happens.
    if (!dialog || !dialog->m_hWnd) return;
    EnableWindow(dialog->m_hWnd, TRUE);
    ShowWindow(dialog->m_hWnd, showCommand);
}
