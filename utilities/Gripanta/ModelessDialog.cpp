// The tool holder builder's dialog: construction, data exchange, button images and tooltips, and
// the Select, Flip, Add, OK and Cancel handlers.
#include "ModelessDialog.h"

#include <shlwapi.h>

#include <cstring>

#include "cam_part.h"
#include "cam_toollib.h"

BEGIN_MESSAGE_MAP(ModelessDialog, MCDialog)
    ON_EN_KILLFOCUS(IDC_TOLERANCE, OnKillfocusTolerance)
    ON_WM_DESTROY()
    ON_BN_CLICKED(IDC_SELECT, OnSelect)
    ON_WM_PAINT()
    ON_BN_CLICKED(IDC_FLIP, OnFlip)
    ON_BN_CLICKED(IDC_ADD_TO_LIBRARY, OnAddToLibrary)
END_MESSAGE_MAP()

ModelessDialog::ModelessDialog()
    : MCDialog(IDD_HOLDER, nullptr, -1, false, 1, true),
      m_tolerance(0.1, 0.02, 0.2, -1),
      m_axisRotation(0.0),
      m_axisOffsetX(0.0),
      m_buttonIcons{} {}

// The buttons are gone with the window by now; their icons go with the dialog object.
ModelessDialog::~ModelessDialog() {
    // Each non-null icon is destroyed once and then cleared; slots whose load failed stay null and
    // are skipped.
    for (HICON& icon : m_buttonIcons)
        if (icon) {
            ::DestroyIcon(icon);
            icon = nullptr;
        }
}

void ModelessDialog::DoDataExchange(CDataExchange* dx) {
    MCDialog::DoDataExchange(dx);
    DDX_ProcessEditReal(dx, IDC_TOLERANCE, m_tolerance);
    DDX_Control(dx, IDC_HOLDER_NAME, m_nameEdit);
}

// The object lives on the stack of RunHolderDialog.
void ModelessDialog::PostNcDestroy() { CWnd::PostNcDestroy(); }

BOOL ModelessDialog::OnInitDialog() {
    MCDialog::OnInitDialog();

    WCHAR name[MAX_PATH];
    // The copy is cut to MAX_PATH - 1 characters; the two path calls then leave the bare base
    // name, e.g. C:\parts\clamp.mcx becomes clamp.
    std::memcpy(name, geo_filename, sizeof name);
    name[MAX_PATH - 1] = 0;
    PathRemoveExtensionW(name);
    PathStripPathW(name);
    SetDlgItemText(IDC_HOLDER_NAME, name);

    // Add and Flip need a profile; they stay disabled until ShowProfile enables them.
    GetDlgItem(IDC_ADD_TO_LIBRARY)->EnableWindow(FALSE);
    GetDlgItem(IDC_FLIP)->EnableWindow(FALSE);

    // The two arrays pair by index: icon i goes on button i and is kept in m_buttonIcons[i] for
    // the destructor.
    const UINT icons[3] = {IDI_HOLDER_ADD, IDI_HOLDER_FLIP, IDI_HOLDER_SELECT};
    const UINT buttons[3] = {IDC_ADD_TO_LIBRARY, IDC_FLIP, IDC_SELECT};
    for (int i = 0; i < 3; ++i) {
        m_buttonIcons[i] = static_cast<HICON>(
            ::LoadImageW(GetResourceHandle(), MAKEINTRESOURCEW(icons[i]), IMAGE_ICON, 24, 24, LR_DEFAULTCOLOR));
        SendDlgItemMessage(static_cast<int>(buttons[i]), BM_SETIMAGE, IMAGE_ICON,
                           reinterpret_cast<LPARAM>(m_buttonIcons[i]));
    }

    // The buttons' captions are their tooltips.
    m_toolTip.Create(this);
    for (UINT id : {IDC_ADD_TO_LIBRARY, IDC_SELECT, IDC_FLIP}) {
        CWnd* button = GetDlgItem(static_cast<int>(id));
        CString text;
        button->GetWindowText(text);
        m_toolTip.AddTool(button, text);
    }
    m_toolTip.SendMessage(TTM_ACTIVATE, TRUE, 0);

    UpdateData(FALSE);
    return TRUE;
}

BOOL ModelessDialog::PreTranslateMessage(MSG* msg) {
    // The tooltip gets the mouse messages it needs to show the captions; before it has a window,
    // nothing is relayed.
    if (::IsWindow(m_toolTip.m_hWnd)) m_toolTip.RelayEvent(msg);
    return MCDialog::PreTranslateMessage(msg);
}

void ModelessDialog::OnSelect() {
    // A refused tolerance has had the framework's message and the focus: nothing is picked.
    if (!UpdateData(TRUE)) return;
    ShowWindow(SW_MINIMIZE);
    if (!PickAxis()) {
        ShowWindow(SW_RESTORE);
        return;
    }
    // A contour without a segment of height changes nothing: the dialog keeps showing the profile
    // that Flip and Add work on.
    const std::vector<ProfileSegment> previous = m_profile;
    // Copies taken before ChainProfile, because a successful chaining replaces both m_profile and
    // m_chained.
    const Chained previousChain = m_chained;
    if (!ChainProfile()) {
        ShowWindow(SW_RESTORE);
        return;
    }
    // A profile without a single stage record puts back the copies, so Flip and Add keep working
    // on the earlier profile.
    if (CountSegments() <= 0) {
        m_profile = previous;
        m_chained = previousChain;
        ShowWindow(SW_RESTORE);
        return;
    }
    ShowWindow(SW_RESTORE);
    ShowProfile();
}

void ModelessDialog::ShowProfile() {
    const int count = CountSegments();
    CString label;
    {
        WCHAR text[128] = {};
        ::LoadStringW(GetResourceHandle(), IDS_SEGMENTS, text, 128);
        label = text;
    }
    CString number;
    number.Format(_T("%d"), count);
    // The loaded label has the count appended, e.g. the label followed by 5 for five stage
    // records.
    SetDlgItemText(IDC_SEGMENT_COUNT, label + number);
    DrawPreview();
    GetDlgItem(IDC_ADD_TO_LIBRARY)->EnableWindow(TRUE);
    GetDlgItem(IDC_FLIP)->EnableWindow(TRUE);
}

bool ModelessDialog::TakeFields() {
    if (!UpdateData(TRUE)) return false;
    const double t = m_tolerance;
    // MakeProfile rebuilds from the chained records and repeats the recorded flips. For example, a
    // tolerance changed from 0.1 to 0.05 after one flip gives finer chords that are still flipped
    // once.
    if (!m_profile.empty() && t != m_chained.tolerance) {
        m_chained.tolerance = t;
        m_profile = MakeProfile(m_chained);
        ShowProfile();
    }
    return true;
}

void ModelessDialog::OnFlip() {
    // Fields are taken first, so a changed tolerance rechords before the turn; counting the flip
    // in m_chained lets a later rechord keep it.
    if (!TakeFields() || m_profile.empty()) return;
    RotateSegments(3.141592653589793);
    ReverseSegments();
    ++m_chained.flips;
    DrawPreview();
}

void ModelessDialog::OnAddToLibrary() {
    // A refused value has had the framework's message and the focus: nothing is added and the
    // dialog stays open.
    if (m_profile.empty() || !TakeFields()) return;
    CString name;
    m_nameEdit.GetWindowText(name);
    std::shared_ptr<Cnc::Tool::TlObject> holder = BuildHolder(name);

    bool added = false;
    // The library browse is offered only after the tool system accepts the holder, and the holder
    // counts as added only when the library's Add succeeds.
    if (Cnc::Tool::GetToolSystem().AddHolder(holder, 0, 0)) {
        Cnc::Tool::ToolLibrarySystem libraries;
        CString path;
        if (libraries.BrowseForToolLibraryToSaveOrAppend(path, nullptr)) {
            libraries.OpenLibrary(path, true, true);
            added = libraries.Add(holder);
            libraries.CloseLibrary();
        }
    }
    ShowStringMessage(added ? IDS_HOLDER_ADDED : IDS_HOLDER_NOT_ADDED);
    // The dialog closes whatever the outcome, so RunHolderDialog answers 2 after Add.
    OnCancel();
}

void ModelessDialog::OnOK() {
    if (!FocusIsOnOk(*this) || !TakeFields()) return;
    // The result is posted before the window is destroyed, which is why RunHolderDialog does not
    // destroy it after the wait.
    PostDialogResult(IDOK);
    MCDialog::DestroyWindow();
}

void ModelessDialog::OnCancel() {
    PostDialogResult(IDCANCEL);
    MCDialog::DestroyWindow();
}

void ModelessDialog::OnKillfocusTolerance() {
    FieldCheck check(m_checkingField, *this);
    // TakeFields runs only when the check says it runs; m_checkingField marks that a check is in
    // progress.
    if (check.Runs()) TakeFields();
}

void ModelessDialog::OnPaint() { CDialog::OnPaint(); }

void ModelessDialog::OnDestroy() { UIDialog::OnDestroy(); }

void ShowStringMessage(UINT id) {
    WCHAR text[128] = {};
    ::LoadStringW(GetResourceHandle(), id, text, 128);
    AfxMessageBox(text, MB_OK, 0);
}
