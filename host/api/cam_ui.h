// The host's user-interface interface: events, dialogs, edit values, messages, the ribbon.
#pragma once

#include <afxwin.h>

#include "bcg/bcgdialog.h"
#include "cam_types.h"

#include <type_traits>

// Exports of the modules that the host calls.
#define CHOOK_EXPORT extern "C" __declspec(dllexport)
typedef int (*HostCommandFn)(void* param);
typedef int (*HostVersionFn)(int version);

// ---- events ----

// Event kinds the host delivers. 0x200: a dialog's close message (MC_DIALOG_RESULT_MESSAGE) that an
// add-in posted to its thread (code = wParam); other thread messages are taken and passed over.
// 0x8000: a host notification (code 54: the level list changed). The graphics window's kinds are
// the host's own choice: 0x01 a click that the host's point snap caught (point: the snapped point),
// 0x04 a left click, 0x08 a key (key: its virtual-key code; 17 the Ctrl key), 0x100 the cursor
// moved, 0x800 the person ends the input (the host's end button). Every graphics event carries the
// cursor's screen position and that position on the construction plane. Escape in the graphics
// window is no event: get_event answers 1 (aborted).
enum : long {
    MC_EVENT_SNAP_CLICK = 0x01,
    MC_EVENT_CLICK = 0x04,
    MC_EVENT_KEY = 0x08,
    MC_EVENT_THREADMSG = 0x200,
    MC_EVENT_MOVE = 0x100,
    MC_EVENT_END = 0x800,
    MC_EVENT_NOTIFY = 0x8000,
};
#define MC_NOTIFY_LEVELS_CHANGED 54
#define MC_DIALOG_RESULT_MESSAGE 0x8028  // WM_APP + 0x28

class KELVO_EXPORT MCEvent {
public:
    MCEvent();
    ~MCEvent();
    // Clears the record for the next event.
    void FreeEvent();
    int32_t kind = 0;
    int32_t code = 0;
    POINT cursor{0, 0};   // screen position in the graphics window (pixels, y down)
    p_3d point{0, 0, 0};  // the cursor (or snapped point) on the construction plane, in the
                          // construction view's coordinates, z the construction depth
    int32_t key = 0;
};

typedef void (*MCEventCallback)(MCEvent*);

// Waits for the next event whose kind lies in mask. 0: the record holds the event and *flag is
// true; 1: the wait ended without one (the person aborted, or the session has nothing left to do)
// and *flag is false. The prompt "*" leaves the prompt that is shown as it is.
KELVO_EXPORT int get_event(LPCTSTR prompt, MCEvent* event, long mask, int reserved1, int reserved2, bool* flag,
                           MCEventCallback callback);

// ---- dialogs ----

class KELVO_EXPORT UIDialog : public CBCGPDialog {
public:
    UIDialog(UINT templateId, CWnd* parent);
    BOOL Create(UINT templateId, CWnd* parent = nullptr) override;
    INT_PTR DoModal() override;

protected:
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()
};

class KELVO_EXPORT MCDialog : public UIDialog {
public:
    // The suite always passes -1, false, 1, true for the last four; the host keeps them.
    MCDialog(UINT templateId, CWnd* parent, short helpId, bool resizable, int layoutMode, bool automation);
    BOOL DestroyWindow() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;

    short m_helpId;
    bool m_resizable;
    int m_layoutMode;
    bool m_automation;

protected:
    DECLARE_MESSAGE_MAP()
};

// A numeric edit field: the edit control's window object with its value, range and precision.
class KELVO_EXPORT MCReal : public CEdit {
public:
    // The default field: 0 in the widest range, shown with the host's default precision.
    MCReal();
    MCReal(double initial, double minimum, double maximum, int precision);
    double GetValue() const { return m_value; }
    operator double() const { return m_value; }
    double GetPrevVal() const { return m_prev; }
    void setValue(double value);
    void SetPrecision(int precision);
    int GetPrecision() const { return m_precision; }
    double GetMin() const { return m_min; }
    double GetMax() const { return m_max; }
    // Asks the host to tell the dialog when the field loses the focus.
    void SetPostKillFocus(bool post) { m_postKillFocus = post; }
    bool GetPostKillFocus() const { return m_postKillFocus; }
    // The text the field shows for a value.
    CString FormatValue(double value) const;

    // Data exchange: shows the value, or parses the text and checks the range. A text that is still
    // the one the field last showed is not parsed: the field keeps its full value (range-checked).
    // A disabled field is not checked: a text that reads is taken, any other keeps the value.
    void Exchange(CDataExchange* dx, int id);

private:
    double m_value;
    double m_prev;
    double m_min;
    double m_max;
    int m_precision;
    bool m_postKillFocus = false;
    CString m_shown;  // the text the field last showed
    bool m_hasShown = false;
};

KELVO_EXPORT void DDX_ProcessEditReal(CDataExchange* dx, int id, MCReal& value);
#define MC_DEFAULT_PRECISION 4

// A text edit value: the text with its maximum length, bound to a dialog field.
class KELVO_EXPORT MCString {
public:
    MCString() = default;
    // maxLength 0 or below: no limit.
    MCString(const CString& initial, int maxLength) : m_text(initial), m_maxLength(maxLength) {}
    void Init(const CString& text, int maxLength) {
        m_text = text;
        m_maxLength = maxLength;
    }
    const CString& GetString() const { return m_text; }
    int GetMaxLength() const { return m_maxLength; }

    // Data exchange: shows the text and limits the field, or takes the text and refuses an over-long one.
    void Exchange(CDataExchange* dx, int id);

private:
    CString m_text;
    int m_maxLength = 0;
};

KELVO_EXPORT void DDX_ProcessEditString(CDataExchange* dx, int id, MCString& value);

// ---- messages and prompts ----

// A message with an OK button; parent null: the host's active window.
KELVO_EXPORT int message_box(LPCTSTR text, LPCTSTR title, CWnd* parent);
// Answers 1 for Yes, 0 for No and -1 for Cancel; defaultButton (1-3) is the button Enter would press.
KELVO_EXPORT short message_box_yes_no_cancel(LPCTSTR text, LPCTSTR title, int defaultButton, CWnd* parent);
// A Yes/No question whose text is string textId of instance (null: MFC's current resource handle),
// titled with the host's name. icon: 0 none, 1 information, 2 warning, 3 question; defaultButton:
// 0 Yes, 1 No. Answers 1 for Yes, 0 for No (also when the box is closed unanswered).
KELVO_EXPORT short message_box_yes_no(UINT textId, int icon, int defaultButton, HINSTANCE instance, CWnd* parent);
// A message with an OK button whose text and title are strings textId and titleId of instance
// (null: MFC's current resource handle, which is the module's own resource library while the
// module runs a command or an operation callback). icon as message_box_yes_no. Answers IDOK.
KELVO_EXPORT int message_box_ok(UINT textId, UINT titleId, int icon, HINSTANCE instance, CWnd* parent);
KELVO_EXPORT void DisplayPrompt(LPCTSTR text, int line);
KELVO_EXPORT void clearprompt();

// Brings back a dialog that AfxSuspendThisWindow (cam_input.h) set aside for graphics input.
KELVO_EXPORT void AfxResumeThisWindow(CWnd* dialog, int showCommand);

// ---- the ribbon ----

// Hands the host the XML of a ribbon tab; true when the host took it.
KELVO_EXPORT bool InsertThirdPartyRibbonTabs(const CString& tabs);
