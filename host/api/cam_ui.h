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
// 0x8000: a host notification (code 54: the level list changed). The graphics kinds are the
// host's own: 0x01 cursor moved, 0x02 left click, 0x04 right click, 0x08 key.
enum : long {
    MC_EVENT_MOVE = 0x01,
    MC_EVENT_LBUTTON = 0x02,
    MC_EVENT_RBUTTON = 0x04,
    MC_EVENT_KEY = 0x08,
    MC_EVENT_THREADMSG = 0x200,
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
    POINT cursor{0, 0};   // screen position in the graphics window
    p_3d point{0, 0, 0};  // world position of the cursor on the construction plane
    int32_t key = 0;
};

typedef void (*MCEventCallback)(MCEvent*);

// Waits for the next event whose kind lies in mask. 0: the record holds the event; non-zero: the
// wait ended without one (the session has nothing left to do).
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

    // Data exchange: shows the value, or parses the text and checks the range.
    void Exchange(CDataExchange* dx, int id);

private:
    double m_value;
    double m_prev;
    double m_min;
    double m_max;
    int m_precision;
    bool m_postKillFocus = false;
};

KELVO_EXPORT void DDX_ProcessEditReal(CDataExchange* dx, int id, MCReal& value);
#define MC_DEFAULT_PRECISION 4

// ---- messages and prompts ----

// A message with an OK button; parent null: the host's active window.
KELVO_EXPORT int message_box(LPCTSTR text, LPCTSTR title, CWnd* parent);
// Answers 1 for Yes, 0 for No and -1 for Cancel; defaultButton (1-3) is the button Enter would press.
KELVO_EXPORT short message_box_yes_no_cancel(LPCTSTR text, LPCTSTR title, int defaultButton, CWnd* parent);
KELVO_EXPORT void DisplayPrompt(LPCTSTR text, int line);
KELVO_EXPORT void clearprompt();

// Brings back a dialog that AfxSuspendThisWindow (cam_input.h) set aside for graphics input.
KELVO_EXPORT void AfxResumeThisWindow(CWnd* dialog, int showCommand);

// ---- the ribbon ----

// Hands the host the XML of a ribbon tab; true when the host took it.
KELVO_EXPORT bool InsertThirdPartyRibbonTabs(const CString& tabs);
