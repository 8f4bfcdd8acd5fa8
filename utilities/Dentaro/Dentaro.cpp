// Dentaro: the indexing-head plane finder command. The user picks a head; the command finds the
// head direction nearest to the tool plane's axis and makes the plane of that direction active,
// reusing a plane of the part or creating one.
#include <cmath>

#include "PlaneSearch.h"
#include "addin_shell.h"
#include "cam_part.h"
#include "cam_planes.h"
#include "mainDlg.h"
#include "res/resource.h"

KELVO_ADDIN_SHELL(_T("zezivo\\Kelvo\\DentaroRes.dll"))

namespace {

constexpr double kDegreesPerRadian = 57.29577951308233;

MastercamPlanes& Planes() { return Cnc::Globals::Planes::GetPlanes(); }

void ActivateForConstructionAndTool(const Plane& plane) {
    Planes().SetActivePlane(PlaneType::Construction, plane.GetID());
    Planes().SetActivePlane(PlaneType::Tool, plane.GetID());
}

// A plane of the world direction named after the tool plane and the error; the comment holds the
// head angles; the origin is the tool plane's.
const Plane* CreatePlane(const P3D& world, const HeadDef& head, const SearchResult& best, double err) {
    int result = 0;
    Plane plane(world, PlaneType::Tool, result, true);
    CString name;
    name.Format(_T("%s_error %.3f\u00B0"), static_cast<LPCTSTR>(Planes().GetActiveName(PlaneType::Tool)), err);
    plane.SetName(name);
    plane.SetType(PlaneType::Tool);
    plane.SetComment(AngleComment(head.a, best.a) + _T(" ") + AngleComment(head.b, best.b));
    plane.SetOriginPoint(Planes().GetActivePlane(PlaneType::Tool, false).GetOriginPoint());
    return Planes().Add(plane, true);
}

}  // namespace

int FindIndexedPlane() {
    mainDlg dialog;
    const INT_PTR answer = dialog.DoModal();
    if (answer != IDOK) return static_cast<int>(answer);
    const HeadDef head = dialog.m_head;

    const P3D target = Planes().GetActivePlane(PlaneType::Tool, true)[2];
    // The head file may hold any numbers; a grid that would not end, or not soon, is refused, and so
    // is one that holds no direction: the start direction is no answer the head reaches.
    const HeadCheck check = CheckHead(head);
    if (check == HeadCheck::NotFinite) {
        // Such a number can only come from the head file: the message names it, and it keeps the head.
        CString text;
        text.LoadString(IDS_HEAD_NOT_FINITE);
        text.Replace(_T("%s"), HeadFilePath());
        AfxMessageBox(text, 0, static_cast<UINT>(-1));
        return static_cast<int>(answer);
    }
    if (check != HeadCheck::Searchable) {
        AfxMessageBox(check == HeadCheck::NoDirection ? IDS_HEAD_REACHES_NO_DIRECTION : IDS_HEAD_NOT_SEARCHABLE, 0,
                      static_cast<UINT>(-1));
        return static_cast<int>(answer);
    }
    const SearchResult best = SearchNearest(target, head);
    const double err = best.angle * kDegreesPerRadian;
    // The host's tolerance is compared with the error in degrees as a plain number.
    if (tol >= std::fabs(err)) {
        AfxMessageBox(IDS_WITHIN_TOLERANCE, 0, static_cast<UINT>(-1));
        return static_cast<int>(answer);
    }

    const P3D world = Planes().GetActivePlane(PlaneType::WorkOffset, false).GetMatrix33().ViewToWorld(best.direction);
    const View* view = Planes().FindViewK(world, true, true, false, false, 1e-12);
    const Plane* found = view ? Planes().FindPlane(view->GetMatrix33()) : nullptr;
    if (!found) found = CreatePlane(world, head, best, err);
    if (found) ActivateForConstructionAndTool(*found);
    return static_cast<int>(answer);
}

CHOOK_EXPORT int m_main(void* param) {
    (void)param;
    ResourceHandleSwitch resources;
    FindIndexedPlane();
    resources.RestoreResourceHandle();
    return static_cast<int>(0x80000000u);
}
