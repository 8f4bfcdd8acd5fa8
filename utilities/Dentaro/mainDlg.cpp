// The head-selection dialog and the head file.
#include "mainDlg.h"

#include "DentaroDlg.h"
#include "addin_shell.h"
#include "res/resource.h"

namespace {

// Name first, then axis a, then axis b: loading reads back in the order storing wrote, so the
// three calls must stay in this order for the head file to load.
void SerializeHead(HeadDef& head, CArchive& ar) {
    if (ar.IsStoring())
        ar << head.name;
    else
        ar >> head.name;
    SerializeAxis(head.a, ar);
    SerializeAxis(head.b, ar);
}

}  // namespace

// m_heads stays empty until OnInitDialog loads the file, and m_head holds the example head until a
// selection replaces it.
mainDlg::mainDlg() : MCDialog(IDD_HEAD_SELECTION, nullptr, -1, false, 1, true), m_head(ExampleHead()) {}

mainDlg::~mainDlg() = default;

BEGIN_MESSAGE_MAP(mainDlg, MCDialog)
    ON_CBN_SELCHANGE(IDC_HEAD_COMBO, mainDlg::OnSelchangeHead)
    ON_BN_CLICKED(IDC_EDIT_HEAD, mainDlg::OnEditHead)
    ON_BN_CLICKED(IDC_DELETE_HEAD, mainDlg::OnDeleteHead)
END_MESSAGE_MAP()

void mainDlg::DoDataExchange(CDataExchange* dx) {
    MCDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_HEAD_COMBO, m_headCombo);
}

BOOL mainDlg::OnInitDialog() {
    MCDialog::OnInitDialog();
    // The load fills m_heads and the combo in file order and reselects the stored index, so
    // OnSelchangeHead sets m_head; a file that cannot be opened leaves the list empty and the
    // example head in place.
    SerializeHeadList(*this, true);
    UpdateData(FALSE);
    return TRUE;
}

// The list is stored on every OK; without a selected head OK ends like Cancel.
void mainDlg::OnOK() {
    // When FocusIsOnOk refuses, nothing is stored and the dialog stays open.
    if (!FocusIsOnOk(*this)) return;
    SerializeHeadList(*this, false);
    if (m_headCombo.GetCurSel() == CB_ERR)
        OnCancel();
    else
        MCDialog::OnOK();
}

void mainDlg::OnCancel() { MCDialog::OnCancel(); }

void mainDlg::OnSelchangeHead() {
    const int selected = m_headCombo.GetCurSel();
    if (selected == CB_ERR) return;
    CString name;
    m_headCombo.GetLBText(selected, name);
    for (const HeadDef& head : m_heads) {
        if (head.name == name) {
            m_head = head;
            return;
        }
    }
}

// Saving a head under its own name replaces it and moves it to the end; under a new name it is added.
// The combo looks names up regardless of letter case, the list by exact name.
void mainDlg::OnEditHead() {
    DentaroDlg editor;
    editor.m_head = m_head;
    {
        ResourceHandleSwitch resources;
        if (editor.DoModal() != IDOK) return;
    }
    m_head = editor.m_head;
    // A name the combo already holds leaves the current selection as it was; only a new name is
    // added and selected.
    if (m_headCombo.FindStringExact(-1, m_head.name) == CB_ERR) m_headCombo.SetCurSel(m_headCombo.AddString(m_head.name));
    // Removing before appending keeps one list entry per exact name and puts the saved head last.
    RemoveHead(*this, m_head.name);
    m_heads.push_back(m_head);
}

// The deletion reaches the file only when the dialog ends with OK.
void mainDlg::OnDeleteHead() {
    const int selected = m_headCombo.GetCurSel();
    if (selected == CB_ERR) return;
    CString name;
    m_headCombo.GetLBText(selected, name);
    RemoveHead(*this, name);
    m_headCombo.DeleteString(selected);
    // After deleting the first entry nothing is selected and m_head keeps the deleted head;
    // otherwise the entry above is selected, e.g. deleting index 2 selects index 1 and m_head
    // becomes that head.
    if (selected != 0) {
        m_headCombo.SetCurSel(selected - 1);
        OnSelchangeHead();
    }
}

void RemoveHead(mainDlg& dialog, const CString& name) {
    for (auto it = dialog.m_heads.begin(); it != dialog.m_heads.end(); ++it) {
        if (it->name == name) {
            dialog.m_heads.erase(it);
            return;
        }
    }
}

CString HeadFilePath() { return KelvoDocumentsPath(_T("dentaro.cfg")); }

void SerializeHeadList(mainDlg& dialog, bool load) {
    const CString path = HeadFilePath();
    if (path.IsEmpty()) return;
    CFile file;
    // Loading opens without modeCreate, so a missing file fails here and nothing is loaded;
    // storing creates the file or empties an existing one.
    const UINT mode = load ? CFile::modeReadWrite | CFile::shareExclusive
                           : CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive;
    if (!file.Open(path, mode)) return;
    file.SeekToBegin();
    CArchive ar(&file, load ? CArchive::load : CArchive::store, 4096);
    // The store branch writes this combo index; with nothing selected it is CB_ERR (-1).
    const int selected = dialog.m_headCombo.GetCurSel();
    if (!load) {
        // Layout: the head count as ULONGLONG, the selected index as int, then each head as
        // SerializeHead writes it.
        ar << static_cast<ULONGLONG>(dialog.m_heads.size()) << selected;
        for (HeadDef& head : dialog.m_heads) SerializeHead(head, ar);
    } else {
        dialog.m_heads.clear();
        dialog.m_headCombo.ResetContent();
        // An empty file, such as one just created, loads as no heads.
        if (file.GetLength() != 0) {
            ULONGLONG count = 0;
            int stored = -1;
            ar >> count >> stored;
            for (ULONGLONG i = 0; i < count; ++i) {
                HeadDef head;
                SerializeHead(head, ar);
                dialog.m_heads.push_back(head);
                dialog.m_headCombo.AddString(head.name);
            }
            if (count != 0) {
                // With count 3 and stored 1 the second entry is selected and becomes m_head; a
                // stored -1 selects nothing, and OnSelchangeHead then leaves m_head as it was.
                dialog.m_headCombo.SetCurSel(stored);
                dialog.OnSelchangeHead();
            }
        }
    }
    // The archive is closed first so that its buffer is flushed into the file while the file is
    // still open.
    ar.Close();
    file.Close();
}
