// Electrode screenshots: a picture of the part without its electrodes and one per checked electrode,
// written to the report image folder for the report to link.
#include "ModelessDialog.h"

#include "SnapShot.h"
#include "cam_app.h"
#include "cam_graphics.h"
#include "cam_input.h"
#include "cam_levels.h"
#include "cam_planes.h"

namespace {

// The electrode report's pictures: the visible geometry spans 380 pixels of a 400-pixel square.
typedef CSnapShotT<380, 400> CSnapShot;

// The folder and the name with a backslash between them; the bare name when there is no folder.
CString JoinPath(const CString& folder, const CString& name) {
    if (folder.IsEmpty()) return name;
    const WCHAR last = folder[folder.GetLength() - 1];
    return last == _T('\\') || last == _T('/') ? folder + name : folder + _T("\\") + name;
}

}  // namespace

void SetLevelsVisible(std::vector<int> levels, bool visible) {
    for (int level : levels) set_level_visible(level, visible);
}

CString GetReportImageFolder() { return KelvoDocumentsPath(_T("reports/png")); }

void ModelessDialog::TakeElectrodeScreenshots() {
    if (m_screenshotsBox.SendMessage(BM_GETCHECK, 0, 0) != 1) return;
    CWnd* frame = get_MainFrame();
    ::LockWindowUpdate(frame ? frame->GetSafeHwnd() : nullptr);
    m_levelShotUrls.clear();

    MastercamPlanes& planes = Cnc::Globals::Planes::GetPlanes();
    int view = -1;
    const int selected = m_shotViewCombo.GetCurSel();
    if (selected != CB_ERR) view = static_cast<int>(m_shotViewCombo.GetItemData(selected));
    if (view == -1) view = static_cast<int>(planes.GetActivePlane(PlaneType::GraphicsView, false).GetShortID());

    GrTempRemoveAll();
    const CString folder = GetReportImageFolder();
    const std::vector<int> visibleBefore = get_visible_levels();
    const std::vector<int> electrodes = GetListedLevels();
    SetLevelsVisible(electrodes, false);
    UpdateLevelsManagerNow();

    CSnapShot shot;

    bool partShown = false;
    for (int level : get_visible_levels())
        if (is_level_visible(level)) {
            partShown = true;
            break;
        }
    if (partShown) {
        const CString path = JoinPath(folder, FileTitleOf(GetMastercamApp()->GetPartFilePath())) + _T(".png");
        m_partShotUrl = PathToFileUrl(path);
        shot.TakeView(view);
        shot.Save(path);
    } else {
        m_partShotUrl.Empty();
    }

    m_levelShotUrls.clear();
    for (int i = 0; i < m_levelList.GetCount(); ++i) {
        if (m_levelList.GetCheck(i) != 1) continue;
        const int level = static_cast<int>(m_levelList.GetItemData(i));
        CString name;
        name.Format(_T("%d.png"), level);
        const CString path = JoinPath(folder, name);
        m_levelShotUrls[level] = PathToFileUrl(path);
        set_level_visible(level, true);
        UpdateLevelsManagerNow();
        shot.TakeView(view);
        shot.Save(path);
        set_level_visible(level, false);
    }

    shot.RestoreGraphics();
    SetLevelsVisible(electrodes, false);
    SetLevelsVisible(visibleBefore, true);
    ::LockWindowUpdate(nullptr);
}
