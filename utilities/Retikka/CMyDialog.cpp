// The NCI renamer's options dialog: nine options, the enabling rules of the naming modes, and
// retikka.cfg, read when the dialog opens and written when the user presses OK.
#include "CMyDialog.h"

#include "addin_shell.h"

namespace {

constexpr UINT kMaxStart = 9999;
constexpr UINT kMinDigits = 1;
constexpr UINT kMaxDigits = 6;

void Enable(CWnd& dialog, UINT id, BOOL enable) {
    if (CWnd* control = dialog.GetDlgItem(id)) control->EnableWindow(enable);
}

}  // namespace

CString RenameSettingsPath() { return KelvoDocumentsPath(_T("retikka.cfg")); }

CMyDialog::CMyDialog() : MCDialog(IDD_RENAME_OPTIONS, nullptr, -1, false, 1, true) {}

CMyDialog::~CMyDialog() = default;

BEGIN_MESSAGE_MAP(CMyDialog, MCDialog)
    ON_BN_CLICKED(IDC_APPEND_NUMBER, CMyDialog::UpdateNumberFields)
    ON_BN_CLICKED(IDC_SET_OP_NUMBER, CMyDialog::OnClickedSetOpNumber)
    ON_EN_KILLFOCUS(IDC_START, CMyDialog::OnKillfocusStart)
    ON_EN_KILLFOCUS(IDC_STEP, CMyDialog::OnKillfocusStep)
    ON_EN_KILLFOCUS(IDC_DIGITS, CMyDialog::OnKillfocusDigits)
    ON_BN_CLICKED(IDC_MODE_FIXED_TEXT, CMyDialog::OnRadioFixedText)
    ON_BN_CLICKED(IDC_MODE_TOOL_NUMBER, CMyDialog::OnRadioToolNumber)
    ON_BN_CLICKED(IDC_MODE_GROUP_NAME, CMyDialog::OnRadioGroupName)
    ON_BN_CLICKED(IDC_MODE_OP_TEXT, CMyDialog::OnRadioOpText)
END_MESSAGE_MAP()

void CMyDialog::DoDataExchange(CDataExchange* dx) {
    MCDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_START, start);
    // Earlier versions saved values these checks refuse; the exchange does not check a disabled
    // field, so such a value is read as it stands and goes back to the file as it came.
    DDX_Text(dx, IDC_STEP, step);
    DDV_MinMaxInt(dx, step, -1000, 1000);
    DDX_Text(dx, IDC_DIGITS, digits);
    DDX_Text(dx, IDC_TEXT, text);
    DDV_MaxChars(dx, text, 12);
    DDX_Check(dx, IDC_APPEND_NUMBER, appendNumber);
    DDX_Check(dx, IDC_SET_OP_NUMBER, setOpNumber);
    DDX_Check(dx, IDC_TOOL_PREFIX_T, toolPrefixT);
    DDX_Check(dx, IDC_RESTART_PER_GROUP, restartPerGroup);
}

BOOL CMyDialog::OnInitDialog() {
    MCDialog::OnInitDialog();
    if (!LoadRenameSettings(*this)) {
        appendNumber = 1;
        CheckRadioButton(IDC_MODE_FIXED_TEXT, IDC_MODE_OP_TEXT, IDC_MODE_FIXED_TEXT);
    }
    // Without a file mode keeps its fixed-text default, so the rules below enable the fields for it.
    ApplyModeRules(mode);
    UpdateData(FALSE);
    UpdateNumberFields();
    return TRUE;
}

// Enter closes the dialog only from the OK button; the settings are saved before it closes.
void CMyDialog::OnOK() {
    if (!FocusIsOnOk(*this)) return;
    // A refused value has had the framework's message and the focus: nothing is written and the
    // dialog stays open, as the framework's own OK would keep it.
    if (!UpdateData(TRUE)) return;
    SaveRenameSettings(*this);
    MCDialog::OnOK();
}

void CMyDialog::ApplyModeRules(int forMode) {
    BOOL textEdit, prefixT, restart;
    switch (forMode) {
    case IDC_MODE_FIXED_TEXT: textEdit = TRUE, prefixT = FALSE, restart = FALSE; break;
    case IDC_MODE_TOOL_NUMBER: textEdit = FALSE, prefixT = TRUE, restart = FALSE; break;
    case IDC_MODE_GROUP_NAME: textEdit = FALSE, prefixT = FALSE, restart = TRUE; break;
    case IDC_MODE_OP_TEXT: textEdit = FALSE, prefixT = FALSE, restart = FALSE; break;
    default: return;
    }
    Enable(*this, IDC_TEXT, textEdit);
    Enable(*this, IDC_TOOL_PREFIX_T, prefixT);
    Enable(*this, IDC_RESTART_PER_GROUP, restart);
}

void CMyDialog::UpdateNumberFields() {
    BOOL numbered = IsDlgButtonChecked(IDC_APPEND_NUMBER) == BST_CHECKED ||
                    IsDlgButtonChecked(IDC_SET_OP_NUMBER) == BST_CHECKED;
    Enable(*this, IDC_START, numbered);
    Enable(*this, IDC_STEP, numbered);
    Enable(*this, IDC_DIGITS, numbered);
}

void CMyDialog::OnClickedSetOpNumber() { UpdateNumberFields(); }

// After a refused value the fields are not written back: the refused text stays for the person to
// mend, and the fields after it, which the exchange did not read, keep what was typed there.
void CMyDialog::OnKillfocusStart() {
    FieldCheck check(m_checkingField, *this);
    if (!check.Runs() || !UpdateData(TRUE)) return;
    if (start > kMaxStart) start = kMaxStart;
    UpdateData(FALSE);
}

void CMyDialog::OnKillfocusStep() {
    FieldCheck check(m_checkingField, *this);
    if (check.Runs()) UpdateData(TRUE);
}

void CMyDialog::OnKillfocusDigits() {
    FieldCheck check(m_checkingField, *this);
    if (!check.Runs() || !UpdateData(TRUE)) return;
    if (digits < kMinDigits) digits = kMinDigits;
    if (digits > kMaxDigits) digits = kMaxDigits;
    UpdateData(FALSE);
}

void CMyDialog::OnRadioFixedText() { ApplyModeRules(IDC_MODE_FIXED_TEXT); }
void CMyDialog::OnRadioToolNumber() { ApplyModeRules(IDC_MODE_TOOL_NUMBER); }
void CMyDialog::OnRadioGroupName() { ApplyModeRules(IDC_MODE_GROUP_NAME); }
void CMyDialog::OnRadioOpText() { ApplyModeRules(IDC_MODE_OP_TEXT); }

bool LoadRenameSettings(CMyDialog& dialog) {
    CFile file;
    if (!file.Open(RenameSettingsPath(), CFile::modeRead)) return false;
    CArchive archive(&file, CArchive::load, 4096);
    // Straight into the members: a file that ends early leaves what was read so far in place.
    archive >> dialog.digits >> dialog.step >> dialog.text >> dialog.start >> dialog.mode >> dialog.appendNumber >>
        dialog.setOpNumber >> dialog.toolPrefixT >> dialog.restartPerGroup;
    archive.Close();
    file.Close();
    dialog.CheckRadioButton(IDC_MODE_FIXED_TEXT, IDC_MODE_OP_TEXT, dialog.mode);
    return true;
}

bool SaveRenameSettings(CMyDialog& dialog) {
    // The values as the fields show them; OK comes here only after an exchange that refused none.
    dialog.UpdateData(TRUE);
    dialog.mode = dialog.GetCheckedRadioButton(IDC_MODE_FIXED_TEXT, IDC_MODE_OP_TEXT);
    CFile file;
    if (!file.Open(RenameSettingsPath(), CFile::modeCreate | CFile::modeReadWrite)) return false;
    CArchive archive(&file, CArchive::store, 4096);
    archive << dialog.digits << dialog.step << dialog.text << dialog.start << dialog.mode << dialog.appendNumber
            << dialog.setOpNumber << dialog.toolPrefixT << dialog.restartPerGroup;
    archive.Close();
    file.Close();
    return true;
}
