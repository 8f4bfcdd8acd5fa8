// The tilt operation's parameter dialog.
#include "Dialog.h"

#include "addin_shell.h"
#include "cam_input.h"
#include "cam_operations.h"
#include "cam_selection.h"
#include "res/resource.h"

namespace {

// Points, lines, arcs and splines: every kind of guide geometry.
constexpr int kGuideChainMask = 0x87;
constexpr int kSelectableKinds = 0x19058F;

void ClearSelection() { set_clr_sel_bits_all(0, 4, 0, 1, kSelectableKinds, true, false); }

// Puts the host's chain mask back at the end of the scope, also when the pick is left by an exception.
class ChainMaskScope {
public:
    explicit ChainMaskScope(int mask) : m_previous(chain_ent_mask) { chain_ent_mask = mask; }
    ~ChainMaskScope() { chain_ent_mask = m_previous; }
    ChainMaskScope(const ChainMaskScope&) = delete;
    ChainMaskScope& operator=(const ChainMaskScope&) = delete;

private:
    int m_previous;
};

}  // namespace

Dialog::Dialog() : MCDialog(IDD_TILT_PARAMETERS, nullptr, -1, false, 1, true), m_direction(0), m_chain(nullptr) {}

// The picked chain is the dialog's to free: the host's chain store keeps copies of what it stores.
Dialog::~Dialog() {
    if (m_chain) free_chains(&m_chain);
}

BEGIN_MESSAGE_MAP(Dialog, MCDialog)
    ON_BN_CLICKED(IDC_GUIDE_CHAIN, Dialog::OnPickChain)
END_MESSAGE_MAP()

void Dialog::DoDataExchange(CDataExchange* dx) {
    MCDialog::DoDataExchange(dx);
    DDX_CBIndex(dx, IDC_DIRECTION, m_direction);
    DDX_Control(dx, IDC_DIRECTION, m_combo);
}

BOOL Dialog::OnInitDialog() {
    MCDialog::OnInitDialog();
    SetButtonPng(this, IDB_GUIDE_CHAIN, IDC_GUIDE_CHAIN);
    CString towards, away;
    {
        ResourceHandleSwitch resources;
        towards.LoadString(IDS_TOWARDS_GUIDE);
        away.LoadString(IDS_AWAY_FROM_GUIDE);
    }
    m_combo.AddString(towards);
    m_combo.AddString(away);
    m_direction = cur_op.u.addin.direction;
    m_combo.SetCurSel(m_direction);
    UpdateData(FALSE);
    return TRUE;
}

// The button's image goes with the dialog: it is taken back before the window closes.
void Dialog::OnOK() {
    if (!FocusIsOnOk(*this)) return;
    UpdateData(TRUE);
    ClearSelection();
    ReleaseButtonPngs(this, {IDC_GUIDE_CHAIN});
    MCDialog::OnOK();
}

void Dialog::OnCancel() {
    ClearSelection();
    ReleaseButtonPngs(this, {IDC_GUIDE_CHAIN});
    MCDialog::OnCancel();
}

// The host's chaining takes every kind of guide geometry while the dialog steps aside; the host's
// own chain mask is back in force afterwards, whatever the pick gave.
void Dialog::OnPickChain() {
    UpdateData(TRUE);
    if (m_chain) free_chains(&m_chain);
    ChainMaskScope mask(kGuideChainMask);
    AfxSuspendThisWindow(this, 0, 6, nullptr);
    if (chain_it_point(_T(""), &m_chain) == 0 && m_chain) draw_chains_sel(m_chain);
    AfxResumeThisWindow(this, 9);
}
