// The tilt operation's parameter dialog: the guide chain pick and the tool axis direction.
#pragma once

#include <afxwin.h>

#include "cam_chains.h"
#include "cam_ui.h"

class Dialog : public MCDialog {
public:
    Dialog();
    ~Dialog() override;

    int m_direction;    // index of the direction combo: 0 towards the guide geometry, 1 away from it
    CHAIN* m_chain;     // the chain picked while the dialog is open; the dialog frees it
    CComboBox m_combo;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    afx_msg void OnPickChain();
    DECLARE_MESSAGE_MAP()
};
