// MFC's dialog data exchange: parsing, range checks and their standard messages.
#include <afxwin.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "win/user.h"
#include "win/wndimpl.h"

namespace {

// %1 and %2 are replaced everywhere in the message; a message without them comes back unchanged.
CString Substitute(LPCWSTR text, const CString& one, const CString& two = CString()) {
    CString s(text);
    s.Replace(u"%1", one);
    s.Replace(u"%2", two);
    return s;
}

// A handle with no CWnd gives an empty string.
CString WindowText(HWND wnd) {
    CString text;
    if (CWnd* w = CWnd::FromHandle(wnd)) w->GetWindowText(text);
    return text;
}

// As MFC writes a field: only a text that differs is set, so a field that already shows the value
// sends its parent no change notification.
void SetTextIfChanged(HWND wnd, LPCWSTR text) {
    if (WindowText(wnd) != text) ::SetWindowTextW(wnd, text);
}

// Only space and tab are accepted after the number; any other trailing character, whitespace
// included, fails the parse.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Whole-text number parsing as MFC's simple scanner does: blanks around, nothing else after.
bool ParseLong(const CString& text, long long& value) {
    std::string s = text.ToUtf8();
    const char* p = s.c_str();
    while (IsBlank(*p)) ++p;
    // An empty or all-blank text fails the parse instead of reading as 0.
    if (!*p) return false;
    char* end = nullptr;
    errno = 0;
    // strtoll reads base 10 only, and a value outside long long sets ERANGE and fails. " 42 "
    // gives 42, while "42x" and "0x2A" fail on their trailing characters.
    value = std::strtoll(p, &end, 10);
    if (end == p || errno == ERANGE) return false;
    while (IsBlank(*end)) ++end;
    return *end == 0;
}

bool ParseDouble(const CString& text, double& value) {
    std::string s = text.ToUtf8();
    const char* p = s.c_str();
    while (IsBlank(*p)) ++p;
    if (!*p) return false;
    char* end = nullptr;
    value = std::strtod(p, &end);
    // A strtod overflow to infinity fails here, as do "inf" and "nan" written out.
    if (end == p || !std::isfinite(value)) return false;
    while (IsBlank(*end)) ++end;
    return *end == 0;
}

template <class T>
void ExchangeInteger(CDataExchange* dx, int id, T& value, long long lo, long long hi, bool isUnsigned) {
    HWND c = dx->PrepareEditCtrl(id);
    if (!c) return;
    if (dx->m_bSaveAndValidate) {
        long long v = 0;
        // For UINT, "-1" parses to -1, which lo = 0 rejects before the cast; 4294967296 is over
        // hi.
        if (!ParseLong(WindowText(c), v) || v < lo || v > hi || (isUnsigned && v < 0)) {
            // A disabled control's text is not validated, and value keeps its old contents.
            if (dx->LastControlDisabled()) return;
            // Refuse never returns, because it ends in Fail, which throws. So value is only
            // assigned from text that parsed and fit.
            dx->Refuse(isUnsigned ? AFX_IDP_PARSE_UINT_TEXT : AFX_IDP_PARSE_INT_TEXT);
        }
        value = static_cast<T>(v);
    } else {
        CString text;
        // Loading writes the value with %llu or %lld after widening it, and SetTextIfChanged skips
        // a write that would not change the field.
        if (isUnsigned)
            text.Format(u"%llu", static_cast<unsigned long long>(value));
        else
            text.Format(u"%lld", static_cast<long long>(value));
        SetTextIfChanged(c, text);
    }
}

template <class T>
void ExchangeReal(CDataExchange* dx, int id, T& value, int digits) {
    HWND c = dx->PrepareEditCtrl(id);
    if (!c) return;
    if (dx->m_bSaveAndValidate) {
        double v = 0;
        if (!ParseDouble(WindowText(c), v)) {
            if (dx->LastControlDisabled()) return;
            dx->Refuse(AFX_IDP_PARSE_REAL_TEXT);
        }
        value = static_cast<T>(v);
    } else {
        CString text;
        // digits significant digits are written with %g: 15 for double and 6 for float. So 0.1f
        // shows as 0.1 instead of its full binary expansion.
        text.Format(u"%.*g", digits, static_cast<double>(value));
        SetTextIfChanged(c, text);
    }
}

CString NumberText(int v) {
    CString s;
    s.Format(u"%d", v);
    return s;
}
CString NumberText(UINT v) {
    CString s;
    s.Format(u"%u", v);
    return s;
}
CString NumberText(double v) {
    CString s;
    s.Format(u"%.*g", 15, v);
    return s;
}

// On saving, a value outside its range shows MFC's range prompt and fails the exchange.
template <class T>
void CheckRange(CDataExchange* dx, T value, T minVal, T maxVal, LPCWSTR message) {
    // Only saving checks; loading, an in-range value and a disabled last control all return at
    // once. The message gets the bounds in place of %1 and %2.
    if (!dx->m_bSaveAndValidate || (value >= minVal && value <= maxVal) || dx->LastControlDisabled()) return;
    dx->Refuse(Substitute(message, NumberText(minVal), NumberText(maxVal)));
}

// Whether a field of the dialog is losing the focus to its Cancel button or to another window.
bool LeavingForCancelOrElsewhere(CWnd* dialog) {
    HWND from = nullptr, to = nullptr;
    // True only when KelvoFocusMoving reports a move away from a child of the dialog, and the move
    // goes to nothing, to a window outside the dialog, or to a control with the IDCANCEL id.
    if (!dialog || !KelvoFocusMoving(&from, &to) || !::IsChild(dialog->m_hWnd, from)) return false;
    return !to || !::IsChild(dialog->m_hWnd, to) || ::GetDlgCtrlID(to) == IDCANCEL;
}

}  // namespace

CDataExchange::CDataExchange(CWnd* dlgWnd, BOOL saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dlgWnd), m_bQuiet(LeavingForCancelOrElsewhere(dlgWnd) ? TRUE : FALSE) {}

BOOL CDataExchange::LastControlDisabled() const {
    // Checks the control prepared last; a null or destroyed handle does not count as disabled.
    return m_idLastControl && ::IsWindow(m_idLastControl) && !::IsWindowEnabled(m_idLastControl);
}

void CDataExchange::Refuse(const CString& message) {
    if (!m_bQuiet) AfxMessageBox(message);
    Fail();
}

HWND CDataExchange::PrepareCtrl(int id) {
    // A missing control is logged and recorded as the last control with a null handle; every DDX
    // routine then returns without exchanging.
    HWND c = ::GetDlgItem(m_pDlgWnd ? m_pDlgWnd->m_hWnd : nullptr, id);
    if (!c) KelvoRecord("dialog", "data exchange: no control " + std::to_string(id));
    m_idLastControl = c;
    // Each DDV routine acts on whichever control the DDX call before it prepared, so a DDV call
    // must follow the DDX call for its field.
    m_bEditLastControl = FALSE;
    return c;
}

HWND CDataExchange::PrepareEditCtrl(int id) {
    HWND c = PrepareCtrl(id);
    m_bEditLastControl = TRUE;
    return c;
}

void CDataExchange::Fail() {
    // Loading has no field to send the user back to, so it throws straight away.
    if (!m_bSaveAndValidate) throw new CUserException;
    if (!m_bQuiet && m_idLastControl && ::IsWindow(m_idLastControl)) {
        ::SetFocus(m_idLastControl);
        // On saving, the user is put back into the faulty field, with all of an edit control's
        // text selected so that typing replaces it.
        if (m_bEditLastControl) ::SendMessageW(m_idLastControl, EM_SETSEL, 0, -1);
    }
    // The exception is thrown as a heap pointer, in MFC's exception style.
    throw new CUserException;
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
    // A control already attached to a window is left alone, so repeated exchanges subclass it only
    // once.
    if (control.m_hWnd) return;
    HWND c = dx->PrepareCtrl(id);
    if (c) control.SubclassWindow(c);
}

void DDX_Text(CDataExchange* dx, int id, CString& value) {
    HWND c = dx->PrepareEditCtrl(id);
    if (!c) return;
    if (dx->m_bSaveAndValidate)
        value = WindowText(c);
    else
        SetTextIfChanged(c, value);
}

void DDX_Text(CDataExchange* dx, int id, int& value) { ExchangeInteger(dx, id, value, INT_MIN, INT_MAX, false); }
void DDX_Text(CDataExchange* dx, int id, UINT& value) { ExchangeInteger(dx, id, value, 0, UINT_MAX, true); }
void DDX_Text(CDataExchange* dx, int id, long& value) { ExchangeInteger(dx, id, value, INT_MIN, INT_MAX, false); }
void DDX_Text(CDataExchange* dx, int id, double& value) { ExchangeReal(dx, id, value, 15); }
void DDX_Text(CDataExchange* dx, int id, float& value) { ExchangeReal(dx, id, value, 6); }

void DDX_Check(CDataExchange* dx, int id, int& value) {
    HWND c = dx->PrepareCtrl(id);
    if (!c) return;
    if (dx->m_bSaveAndValidate) {
        value = static_cast<int>(::SendMessageW(c, BM_GETCHECK, 0, 0));
    } else {
        // Out-of-range states become 0 (unchecked) before BM_SETCHECK; 2 is the indeterminate
        // state of a three-state box.
        if (value < 0 || value > 2) value = 0;
        ::SendMessageW(c, BM_SETCHECK, static_cast<WPARAM>(value), 0);
    }
}

void DDX_CBIndex(CDataExchange* dx, int id, int& value) {
    HWND c = dx->PrepareCtrl(id);
    if (!c) return;
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessageW(c, CB_GETCURSEL, 0, 0));
    else
        ::SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(value), 0);
}

void DDX_Radio(CDataExchange* dx, int id, int& value) {
    HWND first = dx->PrepareCtrl(id);
    // The group is found through the first button's parent, walking its children in their stored
    // order.
    if (!first || !first->parent) return;
    auto& kids = first->parent->children;
    size_t i = 0;
    while (i < kids.size() && kids[i] != first) ++i;
    // On saving, -1 stays when no radio in the group is checked.
    if (dx->m_bSaveAndValidate) value = -1;
    int index = 0;
    for (size_t k = i; k < kids.size(); ++k) {
        HWND r = kids[k];
        // The group runs from the first button up to the next control with WS_GROUP; the first
        // button may carry WS_GROUP itself. Only Button radios take an index, so for radios A, B
        // and C with B checked, value becomes 1, and other controls in between are skipped.
        if (k != i && (r->style & WS_GROUP)) break;
        DWORD type = r->style & BS_TYPEMASK;
        if (r->className != u"Button" || (type != BS_RADIOBUTTON && type != BS_AUTORADIOBUTTON)) continue;
        if (dx->m_bSaveAndValidate) {
            if (::SendMessageW(r, BM_GETCHECK, 0, 0) == BST_CHECKED) value = index;
        } else {
            ::SendMessageW(r, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        ++index;
    }
}

void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars) {
    // On saving, text longer than maxChars is refused. On loading, the limit goes to the edit
    // control prepared last, so DDV_MaxChars must follow the DDX_Text for the same field.
    if (dx->m_bSaveAndValidate) {
        // Length is counted in UTF-16 units, and a disabled control is not held to the limit.
        if (value.GetLength() > maxChars && !dx->LastControlDisabled()) {
            CString n;
            n.Format(u"%d", maxChars);
            dx->Refuse(Substitute(AFX_IDP_PARSE_STRING_SIZE_TEXT, n));
        }
    } else if (dx->m_idLastControl && dx->m_bEditLastControl) {
        ::SendMessageW(dx->m_idLastControl, EM_LIMITTEXT, static_cast<WPARAM>(maxChars), 0);
    }
}

void DDV_MinMaxInt(CDataExchange* dx, int value, int minVal, int maxVal) {
    CheckRange(dx, value, minVal, maxVal, AFX_IDP_PARSE_INT_RANGE_TEXT);
}

void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minVal, UINT maxVal) {
    CheckRange(dx, value, minVal, maxVal, AFX_IDP_PARSE_INT_RANGE_TEXT);
}

// The bounds appear in the message with up to 15 significant digits.
void DDV_MinMaxDouble(CDataExchange* dx, const double& value, double minVal, double maxVal) {
    CheckRange(dx, value, minVal, maxVal, AFX_IDP_PARSE_REAL_RANGE_TEXT);
}
