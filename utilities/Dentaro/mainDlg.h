// The head-selection dialog: the head list of dentaro.cfg in a combo box, with edit and delete.
#pragma once

#include <afxwin.h>

#include <vector>

#include "HeadDef.h"
#include "cam_ui.h"

class mainDlg : public MCDialog {
public:
    mainDlg();
    ~mainDlg() override;

    HeadDef m_head;               // the head that is searched; starts as the example head
    CComboBox m_headCombo;        // one entry per head name
    std::vector<HeadDef> m_heads;  // in file order; an edited head moves to the end

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    afx_msg void OnSelchangeHead();
    afx_msg void OnEditHead();
    afx_msg void OnDeleteHead();
    DECLARE_MESSAGE_MAP()

    friend void SerializeHeadList(mainDlg& dialog, bool load);
};

// The head file Kelvo\dentaro.cfg below the common documents folder; empty without that folder.
CString HeadFilePath();
// Loads (load true) or stores the head file Kelvo\dentaro.cfg for the dialog. A file that cannot be
// opened changes nothing; a file that ends early raises the archive's error with the heads read so far
// kept in the list.
void SerializeHeadList(mainDlg& dialog, bool load);
// Erases the first head of exactly that name (letter case counts); nothing when there is none.
void RemoveHead(mainDlg& dialog, const CString& name);
