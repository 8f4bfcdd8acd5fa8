// Electrode levels and their reference points: finding them, listing them, showing one in a plane.
#include "ModelessDialog.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "cam_db.h"
#include "cam_graphics.h"
#include "cam_levels.h"
#include "cam_planes.h"
#include "res/resource.h"

namespace {

// Degrees per radian as the dialog and the report write angles: one unit in the last place above
// 180 / pi (bit pattern 0x404CA5DC1A63C1F9).
constexpr double kDegreesPerRadian = 57.29577951308233;

// Only arcs with bit 0 of flag set and sub_kind 5 count as reference points; CollectRefPoints
// skips every other entity.
bool IsRefPoint(const ent& e) { return e.kind == ENT_ARC && (e.flag & 1) && e.sub_kind == 5; }

}  // namespace

// Compares the z of the arc centres as stored, before the view-to-world conversion that
// ShowRefPoint applies to the same centre.
bool CompareRefPointsByZ(int a, int b) {
    ent first;
    std::memset(&first, 0, sizeof first);
    bool found = false;
    if (!GetEntityByID(a, &first, &found)) return false;
    ent second;
    std::memset(&second, 0, sizeof second);
    if (!GetEntityByID(b, &second, &found)) return false;
    return first.u.ar.c.z > second.u.ar.c.z;
}

// Example: a start angle of 7 rad gives 401.07 degrees and the remainder leaves 41.07; -1 rad
// gives -57.30, which stays negative.
double RefPointAngle(double startAngle) { return std::fmod(startAngle * kDegreesPerRadian, 360.0); }

CString MakePrecisionFormat(const CString& text) { return text + _T("f"); }

// With m_precision 3 the digits are "3", the text "%.3" becomes "%.3f", and 12.34567 is written as
// 12.346.
CString ModelessDialog::PrecisionFormat() const {
    CString digits;
    digits.Format(_T("%d"), m_precision);
    return MakePrecisionFormat(_T("%.") + digits);
}

// Walks the database list from DbStart in database order, skipping nodes without an entity; the
// map orders levels by ascending number, and a level with no reference points gets no key.
int ModelessDialog::CollectRefPoints() {
    m_refPointsByLevel.clear();
    for (DB_LIST_ENT* node = Cnc::Globals::Database::DbStart(); node; node = node->next) {
        const ent* e = node->eptr;
        if (e && IsRefPoint(*e)) m_refPointsByLevel[e->level].push_back(e->id);
    }
    return static_cast<int>(m_refPointsByLevel.size());
}

void ModelessDialog::RefreshLevelList() {
    // Repainting of the list is off while it is rebuilt and turned back on at the end.
    m_levelList.SendMessage(WM_SETREDRAW, FALSE, 0);
    int selected = m_levelList.GetCurSel();
    if (CollectRefPoints() > 0) {
        m_levelList.ResetContent();
        for (const auto& [level, ids] : m_refPointsByLevel) {
            CString text;
            text.Format(_T("%s - %d"), static_cast<LPCTSTR>(GetLevelName(level)), level);
            int index = m_levelList.AddString(text);
            // The level number rides in the item data; every handler reads the level from there,
            // never from the text or the index.
            m_levelList.SetItemData(index, static_cast<DWORD_PTR>(level));
            if (is_level_visible(level)) m_levelList.SetCheck(index, 1);
        }
        // Selecting by code sends no LBN_SELCHANGE, so the handler is called directly to apply the
        // check and fill the point list.
        if (m_levelList.SetCurSel(0) != LB_ERR) OnLevelSelChange();
    }
    // The same position, whatever level it now holds.
    if (selected != LB_ERR) {
        m_levelList.SetCurSel(selected);
        OnLevelSelChange();
    }
    m_levelList.SendMessage(WM_SETREDRAW, TRUE, 0);
}

void ModelessDialog::OnLevelSelChange() {
    int selected = m_levelList.GetCurSel();
    if (selected != LB_ERR) {
        int level = static_cast<int>(m_levelList.GetItemData(selected));
        // The check box doubles as the visibility switch: checked (1) shows the level, unchecked
        // or indeterminate hides it.
        set_level_visible(level, m_levelList.GetCheck(selected) == 1);
        UpdateLevelsManager();
        RepaintGraphics(false);
    }
    RefreshRefPointList();
}

void ModelessDialog::OnShowAllLevels() { SetAllLevels(true); }

void ModelessDialog::OnHideAllLevels() { SetAllLevels(false); }

// Every listed level checked and shown, or unchecked and hidden, with one repaint at the end.
void ModelessDialog::SetAllLevels(bool visible) {
    for (int i = 0; i < m_levelList.GetCount(); ++i) {
        m_levelList.SetCheck(i, visible ? 1 : 0);
        set_level_visible(static_cast<int>(m_levelList.GetItemData(i)), visible);
        UpdateLevelsManager();
    }
    RepaintGraphics(false);
}

// Lists from the map filled by the last CollectRefPoints, not from the database, so points added
// since appear only after RefreshLevelList.
void ModelessDialog::RefreshRefPointList() {
    int selected = m_levelList.GetCurSel();
    if (selected == LB_ERR) return;
    m_pointList.ResetContent();

    std::vector<int> ids;
    auto found = m_refPointsByLevel.find(static_cast<int>(m_levelList.GetItemData(selected)));
    if (found != m_refPointsByLevel.end()) ids = found->second;
    // Highest first. A point deleted since the last refresh compares with nothing, which a
    // merge sort tolerates.
    if (ids.size() >= 2) std::stable_sort(ids.begin(), ids.end(), CompareRefPointsByZ);

    ResourceHandleSwitch resources;
    CString prefix;
    prefix.LoadString(IDS_POINT_PREFIX);
    for (size_t i = 0; i < ids.size(); ++i) {
        CString text;
        // Labels are the prefix and the 1-based rank after sorting; the entity id lives only in
        // the item data.
        text.Format(_T("%s%d"), static_cast<LPCTSTR>(prefix), static_cast<int>(i + 1));
        int index = m_pointList.AddString(text);
        m_pointList.SetItemData(index, static_cast<DWORD_PTR>(ids[i]));
    }
    // Called directly because SetCurSel sends no notification; an empty list returns LB_ERR and
    // nothing is shown.
    if (m_pointList.SetCurSel(0) != LB_ERR) ShowRefPoint();
}

void ModelessDialog::ShowRefPoint() {
    // With no point selected, GetCurSel and then GetItemData both give LB_ERR, which is -1.
    int entityId = static_cast<int>(m_pointList.GetItemData(m_pointList.GetCurSel()));
    if (entityId == -1) return;
    ent entity;
    std::memset(&entity, 0, sizeof entity);
    bool found = false;
    GetEntityByID(entityId, &entity, &found);
    if (!found) return;

    MastercamPlanes& planes = Cnc::Globals::Planes::GetPlanes();
    // The combo's item data is the sign-extended short id stored by FillPlaneCombos.
    Plane* plane = planes.GetPlanePtrByID(static_cast<int>(m_planeCombo.GetItemData(m_planeCombo.GetCurSel())));
    // Without a plane there is nothing to show the point in: boxes and axes stay as they are.
    if (!plane) return;

    p_3d world{0.0, 0.0, 0.0};
    // The arc centre is stored in its own view's coordinates: it is brought to world first, then
    // into the chosen plane.
    view_to_world(entity.u.ar.c, ViewNo(entity.u.ar.view), world);
    P3D p = planes.WorldToPlane(plane, P3D(world));

    CString format = PrecisionFormat();
    CString text;
    text.Format(format, p[0]);
    m_posX.SetWindowText(text);
    text.Format(format, p[1]);
    m_posY.SetWindowText(text);
    text.Format(format, p[2]);
    m_posZ.SetWindowText(text);
    text.Format(format, RefPointAngle(entity.u.ar.sa));
    m_posC.SetWindowText(text);

    // Earlier temporary graphics go first so only this point's axes are drawn.
    GrTempRemoveAll();
    Matrix33 matrix = plane->GetMatrix33();
    if (GrTempAddAxes(matrix, world, 0.06) != -1) RepaintGraphics(true);
}

// Both combos receive the same planes in the same order, so an index means the same plane in
// either; the active-view entry, item data -1, comes after them all.
void ModelessDialog::FillPlaneCombos() {
    MastercamPlanes& planes = Cnc::Globals::Planes::GetPlanes();
    for (Plane* plane : planes.GetPlanePtrs(false)) {
        // Item data: the short id, sign-extended.
        auto id = static_cast<DWORD_PTR>(static_cast<INT_PTR>(plane->GetShortID()));
        int index = m_planeCombo.AddString(plane->GetName());
        m_planeCombo.SetItemData(index, id);
        index = m_shotViewCombo.AddString(plane->GetName());
        m_shotViewCombo.SetItemData(index, id);
    }
    {
        ResourceHandleSwitch resources;
        CString activeView;
        activeView.LoadString(IDS_ACTIVE_VIEW);
        int index = m_shotViewCombo.AddString(activeView);
        m_shotViewCombo.SetItemData(index, static_cast<DWORD_PTR>(-1));
    }
    // The search starts after entry 0 and wraps, so a later plane of the same name wins over entry 0.
    CString workPlane = planes.GetActivePlaneName(PlaneType::WorkOffset, false);
    int found = m_planeCombo.FindStringExact(0, workPlane);
    if (found != CB_ERR) {
        m_planeCombo.SetCurSel(found);
        m_shotViewCombo.SetCurSel(found);
    }
}

std::vector<int> ModelessDialog::GetListedLevels() {
    std::vector<int> levels;
    for (int i = 0; i < m_levelList.GetCount(); ++i) levels.push_back(static_cast<int>(m_levelList.GetItemData(i)));
    return levels;
}
