// The electrode report dialog: construction, data exchange, opening, closing and the small handlers.
#include "ModelessDialog.h"

#include <cstring>

#include "cam_colors.h"
#include "cam_db.h"
#include "res/resource.h"

// Plane and precision changes both end in RefreshRefPointList, which re-lists the points and shows
// the first one in the new plane or format.
BEGIN_MESSAGE_MAP(ModelessDialog, MCDialog)
    ON_WM_DESTROY()
    ON_LBN_SELCHANGE(IDC_LEVEL_LIST, OnLevelSelChange)
    ON_BN_CLICKED(IDC_SHOW_ALL, OnShowAllLevels)
    ON_BN_CLICKED(IDC_HIDE_ALL, OnHideAllLevels)
    ON_BN_CLICKED(IDC_WRITE_REPORT, WriteElectrodeReport)
    ON_LBN_SELCHANGE(IDC_POINT_LIST, ShowRefPoint)
    ON_WM_CTLCOLOR()
    ON_CBN_SELCHANGE(IDC_PLANE, OnPlaneSelChange)
    ON_EN_CHANGE(IDC_PRECISION, OnPrecisionChange)
    ON_BN_CLICKED(IDC_BROWSE_JS, OnBrowseJs)
    ON_BN_CLICKED(IDC_BROWSE_CSS, OnBrowseCss)
    ON_BN_CLICKED(IDC_SCREENSHOTS, OnScreenshotsToggle)
    ON_BN_CLICKED(IDC_LOAD_SETTINGS, OnLoadSettings)
    ON_BN_CLICKED(IDC_SAVE_SETTINGS, OnSaveSettingsAs)
END_MESSAGE_MAP()

ModelessDialog::ModelessDialog() : MCDialog(IDD_ELECTRODE_REPORT, nullptr, -1, false, 1, true), m_precision(4) {}

ModelessDialog::~ModelessDialog() = default;

// Only the precision is a value exchange; the rest bind controls, so UpdateData(TRUE) checks just
// that field and refuses text that is not an integer.
void ModelessDialog::DoDataExchange(CDataExchange* dx) {
    MCDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_LEVEL_LIST, m_levelList);
    DDX_Control(dx, IDC_POINT_LIST, m_pointList);
    DDX_Control(dx, IDC_POS_X, m_posX);
    DDX_Control(dx, IDC_POS_Y, m_posY);
    DDX_Control(dx, IDC_POS_Z, m_posZ);
    DDX_Control(dx, IDC_POS_C, m_posC);
    DDX_Control(dx, IDC_CSS_PATH, m_cssPath);
    DDX_Control(dx, IDC_PLANE, m_planeCombo);
    DDX_Text(dx, IDC_PRECISION, m_precision);
    DDX_Control(dx, IDC_JS_PATH, m_jsPath);
    DDX_Control(dx, IDC_SCREENSHOT_VIEW, m_shotViewCombo);
    DDX_Control(dx, IDC_SCREENSHOTS, m_screenshotsBox);
    DDX_Control(dx, IDC_SETTINGS_IN_PART, m_partFileBox);
    DDX_Control(dx, IDC_SETTINGS_PATH, m_settingsPath);
}

// The entry owns the object and deletes it after the window is gone.
void ModelessDialog::PostNcDestroy() { CWnd::PostNcDestroy(); }

BOOL ModelessDialog::OnInitDialog() {
    MCDialog::OnInitDialog();

    SetButtonPng(this, IDB_HIDE_LEVELS, IDC_HIDE_ALL);
    SetButtonPng(this, IDB_SHOW_LEVELS, IDC_SHOW_ALL);
    SetButtonPng(this, IDB_REPORT, IDC_WRITE_REPORT);
    SetButtonPng(this, IDB_BROWSE, IDC_BROWSE_CSS);
    SetButtonPng(this, IDB_BROWSE, IDC_BROWSE_JS);
    SetButtonPng(this, IDB_BROWSE, IDC_LOAD_SETTINGS);
    SetButtonPng(this, IDB_SAVE_AS, IDC_SAVE_SETTINGS);

    FillPlaneCombos();

    m_pointList.ResetContent();
    m_levelList.ResetContent();
    // Each entry gets a check box that toggles itself on click; OnLevelSelChange reads it as the
    // level's visibility.
    m_levelList.SetCheckStyle(BS_AUTOCHECKBOX);
    m_levelList.SetItemHeight(0, 20);

    // The settings may choose an entry of the view combo, so it is filled first.
    LoadInitialSettings();
    RefreshLevelList();
    // Pushes m_precision into its field, including a value the settings may have set.
    UpdateData(FALSE);
    return TRUE;
}

void ModelessDialog::OnOK() {
    if (!FocusIsOnOk(*this)) return;
    // A refused value has had the framework's message and the focus: nothing is stored and the dialog
    // stays open for it to be mended.
    if (!UpdateData(TRUE)) return;
    // One settings document is written once and goes to both the backup and the part, so the two
    // hold the same content.
    pugi::xml_document doc;
    WriteSettingsXml(doc);
    WriteBackupSettings(doc);
    StoreSettingsInPart(doc);
    PostDialogResult(IDOK);
}

// Closing by Cancel stores no settings; only OnOK writes them.
void ModelessDialog::OnCancel() { PostDialogResult(IDCANCEL); }

void ModelessDialog::OnDestroy() {
    // The same seven buttons that OnInitDialog gave images; a button added there belongs in this
    // list too.
    ReleaseButtonPngs(this, {IDC_HIDE_ALL, IDC_SHOW_ALL, IDC_WRITE_REPORT, IDC_BROWSE_CSS, IDC_BROWSE_JS,
                             IDC_LOAD_SETTINGS, IDC_SAVE_SETTINGS});
    UIDialog::OnDestroy();
}

HBRUSH ModelessDialog::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
    HBRUSH brush = UIDialog::OnCtlColor(dc, wnd, ctlColor);
    if (ctlColor != CTLCOLOR_STATIC || !wnd) return brush;
    int id = wnd->GetDlgCtrlID();
    // A range test on control ids: which boxes qualify depends on the numeric order of the ids in
    // the resource header.
    if (id < IDC_POS_Y || id > IDC_POS_C) return brush;

    // LB_ERR, which is -1, when no point is selected.
    int entityId = static_cast<int>(m_pointList.GetItemData(m_pointList.GetCurSel()));
    if (entityId == -1) return brush;
    ent entity;
    std::memset(&entity, 0, sizeof entity);
    bool found = false;
    GetEntityByID(entityId, &entity, &found);
    if (!found) return brush;

    // The coordinate boxes take the colour of the point they show.
    COLORREF color = Cnc::GetColorTableManager().GetColor(entity.color);
    dc->SetBkColor(color);
    // The brush is remade on each message and the previous one deleted first, so the dialog holds
    // one brush that lives until the next request.
    m_pointBrush.DeleteObject();
    m_pointBrush.CreateSolidBrush(color);
    return static_cast<HBRUSH>(m_pointBrush);
}

void ModelessDialog::OnBrowseCss() {
    CFileDialog dialog(TRUE, _T(".css"), nullptr, 0, _T("CSS Files (*.css)|*.css||"), nullptr, 0, TRUE);
    if (dialog.DoModal() == IDOK) m_cssPath.SetWindowText(dialog.GetPathName());
}

void ModelessDialog::OnBrowseJs() {
    CFileDialog dialog(TRUE, _T(".js"), nullptr, 0, _T("JavaScript Files (*.js)|*.js||"), nullptr, 0, TRUE);
    if (dialog.DoModal() == IDOK) m_jsPath.SetWindowText(dialog.GetPathName());
}

void ModelessDialog::OnScreenshotsToggle() {
    // The view combo is usable only while the screenshot box is checked.
    m_shotViewCombo.EnableWindow(m_screenshotsBox.SendMessage(BM_GETCHECK, 0, 0) == 1);
}

// Runs on each edit of the field; a value outside 2 to 5 is reset to 4 and written back, so typing
// 7 shows 4. Text that is not an integer keeps the previous m_precision.
void ModelessDialog::OnPrecisionChange() {
    UpdateData(TRUE);
    if (m_precision < 2 || m_precision > 5) {
        m_precision = 4;
        UpdateData(FALSE);
    }
    // Re-lists so the shown coordinates take the new number of digits.
    RefreshRefPointList();
}

void ModelessDialog::OnPlaneSelChange() { RefreshRefPointList(); }
