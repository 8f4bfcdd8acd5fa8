// The head editor: the head's name and, per axis, its name, direction, step and range.
#pragma once

#include <afxwin.h>

#include "HeadDef.h"
#include "cam_ui.h"

class DentaroDlg : public MCDialog {
public:
    DentaroDlg();
    ~DentaroDlg() override;

    MCReal m_aStep, m_bStep, m_aMin, m_bMin, m_aMax, m_bMax;
    MCReal m_aX, m_aY, m_aZ, m_bX, m_bY, m_bZ;
    MCString m_aName, m_bName, m_headName;
    HeadDef m_head;  // the head being edited; the caller takes it after OK

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    afx_msg void OnKillfocusField(UINT id);
    DECLARE_MESSAGE_MAP()

private:
    // The message for an empty name, and the focus into its field.
    void RefuseEmptyName(UINT id);
    // False, after that message for the first empty one, when a name field is empty.
    bool NamesGiven();
    bool m_checkingField = false;  // a field's kill-focus check is running
};
