// The NCI renamer's options dialog and its settings file retikka.cfg.
#pragma once

#include <afxwin.h>

#include "cam_ui.h"

// Control ids of template 18030; the mode ids are also the mode values the run takes.
enum : UINT {
    IDD_RENAME_OPTIONS = 18030,
    IDC_APPEND_NUMBER = 18030,
    IDC_SET_OP_NUMBER = 18031,
    IDC_START = 18032,
    IDC_STEP = 18033,
    IDC_DIGITS = 18034,
    IDC_TEXT = 18035,
    IDC_MODE_FIXED_TEXT = 18036,
    IDC_MODE_TOOL_NUMBER = 18037,
    IDC_MODE_GROUP_NAME = 18038,
    IDC_MODE_OP_TEXT = 18039,
    IDC_TOOL_PREFIX_T = 18040,
    IDC_RESTART_PER_GROUP = 18041,
};

class CMyDialog : public MCDialog {
public:
    CMyDialog();
    ~CMyDialog() override;

    // The options, in the order the dialog holds them.
    UINT start = 1;
    int step = 1;
    UINT digits = 1;
    CString text = _T("PRG");
    int mode = IDC_MODE_FIXED_TEXT;
    int appendNumber = 0;
    int setOpNumber = 0;
    int toolPrefixT = 0;
    int restartPerGroup = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    afx_msg void UpdateNumberFields();
    afx_msg void OnClickedSetOpNumber();
    afx_msg void OnKillfocusStart();
    afx_msg void OnKillfocusStep();
    afx_msg void OnKillfocusDigits();
    afx_msg void OnRadioFixedText();
    afx_msg void OnRadioToolNumber();
    afx_msg void OnRadioGroupName();
    afx_msg void OnRadioOpText();
    DECLARE_MESSAGE_MAP()

private:
    // Enables the text edit and the two mode check boxes as the mode wants them.
    void ApplyModeRules(int forMode);

    bool m_checkingField = false;  // a field's kill-focus check is running
};

// Reads retikka.cfg into the dialog and checks the stored mode; false when the file cannot be opened.
// A file that ends early throws the archive's exception, the fields read until then keeping their values.
bool LoadRenameSettings(CMyDialog& dialog);
// Takes the dialog's values (mode from the radios) and writes retikka.cfg; false when it cannot be opened.
bool SaveRenameSettings(CMyDialog& dialog);
// Where retikka.cfg lives; empty when the path does not fit.
CString RenameSettingsPath();
