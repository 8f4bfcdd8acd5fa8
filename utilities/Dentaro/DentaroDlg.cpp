// The head editor dialog.
#include "DentaroDlg.h"

#include "PlaneSearch.h"
#include "addin_shell.h"
#include "res/resource.h"

namespace {

void TakeNumbers(AxisDef& axis, double step, double min, double max, double x, double y, double z) {
    axis.step = step;
    axis.min = min;
    axis.max = max;
    axis.x = x;
    axis.y = y;
    axis.z = z;
}

}  // namespace

DentaroDlg::DentaroDlg()
    : MCDialog(IDD_HEAD_EDITOR, nullptr, -1, false, 1, true),
      m_aStep(1, 0.5, 3, -1),
      m_bStep(1, 0.5, 3, -1),
      m_aMin(-180, -180, 180, -1),
      m_bMin(-180, -180, 180, -1),
      m_aMax(180, -180, 180, -1),
      m_bMax(180, -180, 180, -1),
      m_aX(0, 0, 1, -1),
      m_aY(0.707107, 0, 1, -1),
      m_aZ(0.707107, 0, 1, -1),
      m_bX(0, 0, 1, -1),
      m_bY(1, 0, 1, -1),
      m_bZ(0, 0, 1, -1),
      m_aName(_T("A"), 3),
      m_bName(_T("B"), 3),
      m_headName(_T("Name"), 20) {}

DentaroDlg::~DentaroDlg() = default;

BEGIN_MESSAGE_MAP(DentaroDlg, MCDialog)
    ON_CONTROL_RANGE(EN_KILLFOCUS, IDC_A_STEP, IDC_B_Z, DentaroDlg::OnKillfocusField)
END_MESSAGE_MAP()

void DentaroDlg::DoDataExchange(CDataExchange* dx) {
    MCDialog::DoDataExchange(dx);
    DDX_ProcessEditReal(dx, IDC_A_STEP, m_aStep);
    DDX_ProcessEditReal(dx, IDC_B_STEP, m_bStep);
    DDX_ProcessEditReal(dx, IDC_A_MIN, m_aMin);
    DDX_ProcessEditReal(dx, IDC_B_MIN, m_bMin);
    DDX_ProcessEditReal(dx, IDC_A_MAX, m_aMax);
    DDX_ProcessEditReal(dx, IDC_B_MAX, m_bMax);
    DDX_ProcessEditReal(dx, IDC_A_X, m_aX);
    DDX_ProcessEditReal(dx, IDC_A_Y, m_aY);
    DDX_ProcessEditReal(dx, IDC_A_Z, m_aZ);
    DDX_ProcessEditReal(dx, IDC_B_X, m_bX);
    DDX_ProcessEditReal(dx, IDC_B_Y, m_bY);
    DDX_ProcessEditReal(dx, IDC_B_Z, m_bZ);
    DDX_ProcessEditString(dx, IDC_A_NAME, m_aName);
    DDX_ProcessEditString(dx, IDC_B_NAME, m_bName);
    DDX_ProcessEditString(dx, IDC_HEAD_NAME, m_headName);
}

BOOL DentaroDlg::OnInitDialog() {
    MCDialog::OnInitDialog();
    m_headName.Init(m_head.name, 20);
    m_aName.Init(m_head.a.name, 3);
    m_aMax.setValue(m_head.a.max);
    m_aMin.setValue(m_head.a.min);
    m_aStep.setValue(m_head.a.step);
    m_aX.setValue(m_head.a.x);
    m_aY.setValue(m_head.a.y);
    m_aZ.setValue(m_head.a.z);
    m_bName.Init(m_head.b.name, 3);
    m_bMax.setValue(m_head.b.max);
    m_bMin.setValue(m_head.b.min);
    m_bStep.setValue(m_head.b.step);
    m_bX.setValue(m_head.b.x);
    m_bY.setValue(m_head.b.y);
    m_bZ.setValue(m_head.b.z);
    UpdateData(FALSE);
    return TRUE;
}

// Takes the head as the fields show it, read through the exchange and the name check; a refusal
// (one message, the focus in the field) keeps the editor open and the edited head as it was, and
// so does a range that holds no angle, with the focus in its From field.
void DentaroDlg::OnOK() {
    if (!FocusIsOnOk(*this) || !UpdateData(TRUE) || !NamesGiven()) return;
    HeadDef edited = m_head;
    edited.name = m_headName.GetString();
    edited.a.name = m_aName.GetString();
    edited.b.name = m_bName.GetString();
    TakeNumbers(edited.a, m_aStep, m_aMin, m_aMax, m_aX, m_aY, m_aZ);
    TakeNumbers(edited.b, m_bStep, m_bMin, m_bMax, m_bX, m_bY, m_bZ);
    const int emptyFrom = !HoldsAnAngle(edited.a) ? IDC_A_MIN : !HoldsAnAngle(edited.b) ? IDC_B_MIN : 0;
    if (emptyFrom != 0) {
        AfxMessageBox(IDS_HEAD_REACHES_NO_DIRECTION, 0, static_cast<UINT>(-1));
        SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(emptyFrom)->m_hWnd), TRUE);
        return;
    }
    m_head = edited;
    MCDialog::OnOK();
}

void DentaroDlg::OnCancel() { MCDialog::OnCancel(); }

// A name field left empty gets the message and the focus back, unless it was left quietly (for
// Cancel or another window). A refused number has had the framework's message and the focus: the
// check ends there.
void DentaroDlg::OnKillfocusField(UINT id) {
    FieldCheck check(m_checkingField, *this);
    if (!check.Runs() || !UpdateData(TRUE) || !check.Refuses()) return;
    if (id != IDC_HEAD_NAME && id != IDC_A_NAME && id != IDC_B_NAME) return;
    CString text;
    GetDlgItemText(id, text);
    if (text.IsEmpty()) RefuseEmptyName(id);
}

void DentaroDlg::RefuseEmptyName(UINT id) {
    AfxMessageBox(IDS_NAME_EMPTY, 0, static_cast<UINT>(-1));
    SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(static_cast<int>(id))->m_hWnd), TRUE);
}

bool DentaroDlg::NamesGiven() {
    const struct {
        UINT id;
        const MCString& name;
    } names[] = {{IDC_HEAD_NAME, m_headName}, {IDC_A_NAME, m_aName}, {IDC_B_NAME, m_bName}};
    for (const auto& n : names) {
        if (!n.name.GetString().IsEmpty()) continue;
        RefuseEmptyName(n.id);
        return false;
    }
    return true;
}
