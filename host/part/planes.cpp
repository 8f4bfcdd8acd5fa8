// Planes and views of the part, the active planes, and point conversions between them.
#include "cam_planes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/view.h"
#include "part/part_db.h"
#include "part/plane_access.h"
#include "session/transcript.h"

namespace {

// Tolerance for IsEqual when a plane or view is looked up by its matrix; the built-in checks
// compare bytewise instead.
constexpr double kSameMatrix = 1e-9;
// Numbers 1 to 7 belong to the standard views and planes, so new part views and plane ids are
// taken from 8 up.
constexpr int kFirstPartView = 8;
// What GetViewNo answers when it finds no view and makes none.
constexpr int kNoView = -99;
// View numbers are short integers; plane ids keep within them too (the part file takes no more).
constexpr int kLastNumber = 32767;

struct StandardView {
    const char16_t* name;
    P3D x, y, z;
};

// Rows X, Y, Z of the seven standard views, all right-handed. Isometric looks from (1, -1, 1):
// Z = (1, -1, 1)/sqrt 3, X = (1, 1, 0)/sqrt 2, Y = Z x X = (-1, 1, 2)/sqrt 6.
const StandardView kStandardViews[7] = {
    {u"Top", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {u"Front", {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {u"Back", {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {u"Bottom", {1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
    {u"Right", {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
    {u"Left", {0, -1, 0}, {0, 0, 1}, {-1, 0, 0}},
    {u"Isometric", P3D(1, 1, 0) / std::sqrt(2.0), P3D(-1, 1, 2) / std::sqrt(6.0), P3D(1, -1, 1) / std::sqrt(3.0)},
};

// Names for the transcript, in the order of the PlaneType slots.
const char* const kPlaneTypeNames[4] = {"construction", "tool", "graphics view", "work offset"};

// Maps a type to its index in m_active, or to -1 for a value outside the four types, which callers
// treat as no plane.
int Slot(PlaneType type) {
    const int t = static_cast<int>(type);
    return t >= 0 && t < 4 ? t : -1;
}

// Axes for a Z direction: X = unit(worldZ x z), or world X when z lies along world Z; Y = z x X.
Matrix33 AxesFromZ(const P3D& zUnit) {
    // For z = (1, 0, 0), worldZ x z is (0, 1, 0), so X = (0, 1, 0) and Y = z x X = (0, 0, 1): the
    // rows of the standard Right view.
    P3D x = P3D(0, 0, 1).Cross(zUnit);
    // For z along world Z, either way up, the cross product vanishes and world X is taken.
    if (x.Magnitude() < 1e-12) x = P3D(1, 0, 0);
    x = x.Normalized();
    return Matrix33(x, zUnit.Cross(x), zUnit);
}

// The orientation of a view number; view 0 is the world. False when the part lacks the view.
bool ViewMatrix(const MastercamPlanes& planes, int number, Matrix33& out) {
    if (number == 0) {
        // View 0 has no entry in the list; its matrix is the default-constructed one.
        out = Matrix33();
        return true;
    }
    const View* view = planes.GetView(number);
    if (!view) return false;
    out = view->GetMatrix33();
    return true;
}

}  // namespace

PlaneBase::PlaneBase() : m_id(0), m_view(0) {}

bool PlaneBase::SetName(const CString& name) {
    m_name = name;
    return true;
}

View::View(int number, const Matrix33& matrix, const CString& name) {
    m_id = number;
    // A view's id and its view number are the same value, narrowed to short.
    m_view = static_cast<short>(number);
    m_matrix = matrix;
    m_name = name;
}

Plane::Plane() : m_type(PlaneType::Construction) {}

Plane::Plane(const P3D& zAxis, PlaneType type, int& result, bool normalize) : m_type(type) {
    const double len = zAxis.Magnitude();
    // A zero or non-finite axis gives result 1 and leaves m_matrix as constructed; otherwise
    // result is 0.
    if (len == 0.0 || !std::isfinite(len)) {
        result = 1;
        return;
    }
    result = 0;
    m_matrix = AxesFromZ(normalize ? zAxis / len : zAxis);
}

Plane::Plane(const CString& name, const Matrix33& matrix, const P3D& origin, PlaneType type)
    : m_origin(origin), m_type(type) {
    m_name = name;
    m_matrix = matrix;
}

bool Plane::SetType(PlaneType type) {
    m_type = type;
    return true;
}

CString Plane::SetComment(const CString& comment) {
    CString previous = m_comment;
    m_comment = comment;
    return previous;
}

bool Plane::SetOriginPoint(const P3D& origin) {
    // A non-finite origin is refused with a transcript line, and the plane keeps its old origin.
    if (!camhost::IsFinite(origin)) {
        camhost::Transcript("host", "plane " + std::to_string(m_id) + ": the origin " + camhost::PointText(origin) +
                                        " is not finite; the plane keeps its own");
        return false;
    }
    m_origin = origin;
    return true;
}

bool Plane::SetMatrix33(const Matrix33& matrix) {
    // Only a plane whose id is 0 takes a new matrix; any other answers false and keeps its own.
    if (m_id != 0) return false;
    m_matrix = matrix;
    return true;
}

MastercamPlanes::MastercamPlanes() { Reset(); }

MastercamPlanes::~MastercamPlanes() = default;

Plane* MastercamPlanes::Store(std::unique_ptr<Plane> plane) {
    // The index learns of the position before the push, while m_planes.size() is still the new
    // element's position.
    m_planeIndex.Appended(plane->GetID(), m_planes.size());
    m_planes.push_back(std::move(plane));
    // The stored plane is returned through HandOutPlane like every other pointer, so the index is
    // told of it.
    return HandOutPlane(static_cast<std::int64_t>(m_planes.size()) - 1);
}

View* MastercamPlanes::Store(std::unique_ptr<View> view) {
    m_viewIndex.Appended(view->GetID(), m_views.size());
    m_views.push_back(std::move(view));
    return HandOutView(static_cast<std::int64_t>(m_views.size()) - 1);
}

// Whoever has a plane or view may write it whole: the index reads it back at the next lookup.
Plane* MastercamPlanes::HandOutPlane(std::int64_t position) const {
    // Negative or too-large positions answer null.
    if (position < 0 || position >= static_cast<std::int64_t>(m_planes.size())) return nullptr;
    // Marks the position so that the index reads its id again at the next lookup, since the caller
    // may change the id through this pointer.
    m_planeIndex.HandedOut(static_cast<size_t>(position));
    return m_planes[static_cast<size_t>(position)].get();
}

View* MastercamPlanes::HandOutView(std::int64_t position) const {
    if (position < 0 || position >= static_cast<std::int64_t>(m_views.size())) return nullptr;
    m_viewIndex.HandedOut(static_cast<size_t>(position));
    return m_views[static_cast<size_t>(position)].get();
}

void MastercamPlanes::Reset() {
    m_planes.clear();
    m_views.clear();
    m_planeIndex.Reset();
    m_viewIndex.Reset();
    // A new part has seven views and seven construction planes, numbered 1 to 7 in the order of
    // kStandardViews, each plane on the view of its number with its origin at zero.
    for (int i = 0; i < 7; ++i) {
        const StandardView& s = kStandardViews[i];
        const Matrix33 matrix(s.x, s.y, s.z);
        Store(std::make_unique<View>(i + 1, matrix, CString(s.name)));
        auto plane = std::make_unique<Plane>(CString(s.name), matrix, P3D(), PlaneType::Construction);
        plane->m_id = i + 1;
        plane->m_view = static_cast<short>(i + 1);
        Store(std::move(plane));
    }
    // Every active slot starts on plane 1, Top.
    std::fill(std::begin(m_active), std::end(m_active), 1);
}

std::vector<Plane*> MastercamPlanes::GetPlanePtrs(bool sortByName) const {
    std::vector<Plane*> out;
    // Each pointer goes through HandOutPlane, so every plane is marked as handed out.
    for (size_t i = 0; i < m_planes.size(); ++i) out.push_back(HandOutPlane(static_cast<std::int64_t>(i)));
    if (sortByName)
        std::stable_sort(out.begin(), out.end(),
                         [](const Plane* a, const Plane* b) { return a->GetName().CompareNoCase(b->GetName()) < 0; });
    return out;
}

Plane* MastercamPlanes::GetPlanePtrByID(int id) const {
    return HandOutPlane(m_planeIndex.Find(id, m_planes.size(), [this](size_t i) { return m_planes[i]->GetID(); }));
}

Plane* MastercamPlanes::FindPlane(const Matrix33& matrix) const {
    for (size_t i = 0; i < m_planes.size(); ++i)
        if (m_planes[i]->GetMatrix33().IsEqual(matrix, kSameMatrix)) return HandOutPlane(static_cast<std::int64_t>(i));
    return nullptr;
}

Plane MastercamPlanes::GetActivePlane(PlaneType type, bool relativeToWorkOffset) const {
    const int slot = Slot(type);
    const Plane* active = slot < 0 ? nullptr : GetPlanePtrByID(m_active[slot]);
    // An unknown type, or an active id that no plane holds, gives a default Plane.
    if (!active) return Plane();
    Plane copy = *active;
    const Plane* wcs = GetPlanePtrByID(m_active[static_cast<int>(PlaneType::WorkOffset)]);
    // For the work-offset plane itself, or when no plane holds the work offset's id, the copy
    // stays as stored.
    if (relativeToWorkOffset && wcs && type != PlaneType::WorkOffset) {
        // Each axis and the origin in work-offset coordinates: rows M W^T, origin W (o - o_w).
        const Matrix33 w = wcs->GetMatrix33();
        // With the work offset on Top's rows and origin (10, 0, 0), an active plane at (12, 3, 0)
        // gets origin (2, 3, 0) and keeps its rows.
        copy.m_matrix = active->GetMatrix33() * w.Transposed();
        copy.m_origin = w.WorldToView(active->GetOriginPoint() - wcs->GetOriginPoint());
    }
    return copy;
}

int MastercamPlanes::GetActivePlaneID(PlaneType type) const {
    const int slot = Slot(type);
    return slot < 0 ? 0 : m_active[slot];
}

CString MastercamPlanes::GetActiveName(PlaneType type) const { return GetActivePlaneName(type, false); }

CString MastercamPlanes::GetActivePlaneName(PlaneType type, bool withId) const {
    const Plane* plane = GetPlanePtrByID(GetActivePlaneID(type));
    if (!plane) return CString();
    CString name = plane->GetName();
    if (withId) name.AppendFormat(u" (%d)", plane->GetID());
    return name;
}

int MastercamPlanes::GetActiveViewNo(PlaneType type) const {
    const Plane* plane = GetPlanePtrByID(GetActivePlaneID(type));
    return plane ? plane->GetViewNo() : 0;
}

bool MastercamPlanes::SetActivePlane(PlaneType type, int planeId) {
    const int slot = Slot(type);
    const Plane* plane = slot < 0 ? nullptr : GetPlanePtrByID(planeId);
    // A type outside the four, or an id that no plane holds, changes nothing and answers false.
    if (!plane) return false;
    // The person sees the current part's active planes change; a part being read is not shown yet.
    if (m_active[slot] != planeId && m_owner && m_owner == &camhost::CurrentPart())
        camhost::Transcript("part", std::string(kPlaneTypeNames[slot]) + " plane is now " + std::to_string(planeId) +
                                        " " + camhost::Quote(plane->GetName().Str()));
    m_active[slot] = planeId;
    // For the current part the graphics view is shown again even when the slot already held that
    // id.
    if (type == PlaneType::GraphicsView && m_owner == &camhost::CurrentPart())
        camhost::ShowGraphicsViewPlane(GetPlanePtrByID(planeId)->GetMatrix33());
    return true;
}

bool MastercamPlanes::SetActivePlane(PlaneType type, PlaneType from) {
    const int source = Slot(from);
    // Copies the id active for `from` into the slot of `type`, through the same checks; an unknown
    // `from` answers false.
    return source >= 0 && SetActivePlane(type, m_active[source]);
}

Plane* MastercamPlanes::Add(const Plane& plane, bool newId) {
    // A plane whose axes are not orthonormal, or whose origin is not finite, is not added, and
    // nothing changes.
    if (!plane.GetMatrix33().IsOrthonormal()) return nullptr;
    const P3D origin = plane.GetOriginPoint();
    if (!camhost::IsFinite(origin)) {
        camhost::Transcript("host", "the plane " + camhost::Quote(plane.GetName().Str()) + " is not added: its origin " +
                                        camhost::PointText(origin) + " is not finite");
        return nullptr;
    }
    int id = plane.GetID();
    // When a new id is asked for or the plane has none, NewItemId picks one from 8 to 32767 among
    // the ids in use; 0 means none is left.
    if (newId || id <= 0) {
        std::vector<int> ids;
        for (const auto& p : m_planes) ids.push_back(p->GetID());
        id = camhost::NewItemId(std::move(ids), kFirstPartView, kLastNumber, "plane");
        if (id == 0) return nullptr;
    } else if (id > kLastNumber || GetPlanePtrByID(id)) {
        return nullptr;
    }
    // The plane goes on a view whose matrix matches its own, made when there is none, so adding a
    // plane can add a view.
    const int view = GetViewNo(plane.GetMatrix33(), true);
    if (view == kNoView) return nullptr;
    auto stored = std::make_unique<Plane>(plane);
    stored->m_id = id;
    stored->m_view = static_cast<short>(view);
    Plane* added = Store(std::move(stored));
    // Every added plane marks its owning part changed; only the current part reports it.
    if (m_owner) m_owner->SetChanged(true);
    if (m_owner && m_owner == &camhost::CurrentPart())
        m_owner->Say("part", "plane " + std::to_string(id) + " " + camhost::Quote(added->GetName().Str()) +
                                 " added, comment " + camhost::Quote(added->GetComment().Str()));
    return added;
}

// By the id each holds now (the records may have been written over): the index is built again.
bool MastercamPlanes::RemovePlane(int id) {
    // Every plane holding the id is removed, duplicates too; later positions shift, so the index
    // starts over.
    if (std::erase_if(m_planes, [id](const std::unique_ptr<Plane>& p) { return p->GetID() == id; }) == 0) return false;
    m_planeIndex.Reset();
    return true;
}

bool MastercamPlanes::RemoveView(int number) {
    if (std::erase_if(m_views, [number](const std::unique_ptr<View>& v) { return v->GetID() == number; }) == 0)
        return false;
    m_viewIndex.Reset();
    return true;
}

std::int64_t MastercamPlanes::ViewPosition(int number) const {
    return m_viewIndex.Find(number, m_views.size(), [this](size_t i) { return m_views[i]->GetID(); });
}

View* MastercamPlanes::GetView(int number) const { return HandOutView(ViewPosition(number)); }

std::vector<size_t> MastercamPlanes::ViewOrder() const {
    // Positions sorted by view number; the stable sort keeps list order among views of one number,
    // so the first stored of a number comes first.
    std::vector<size_t> order(m_views.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [this](size_t a, size_t b) { return m_views[a]->GetID() < m_views[b]->GetID(); });
    return order;
}

std::vector<View*> MastercamPlanes::GetViews() const {
    std::vector<View*> out;
    for (const size_t at : ViewOrder()) out.push_back(HandOutView(static_cast<std::int64_t>(at)));
    return out;
}

int MastercamPlanes::GetViewNo(const Matrix33& matrix, bool create) {
    for (const size_t at : ViewOrder()) {
        const View& v = *m_views[at];
        // Views numbered 0 or below never match, so the negative views that AddView allows are
        // never reused here.
        if (v.GetID() > 0 && v.GetMatrix33().IsEqual(matrix, kSameMatrix)) return v.GetID();
    }
    // Without create, or for a matrix that is not orthonormal, no view is made.
    if (!create || !matrix.IsOrthonormal()) return kNoView;
    std::vector<int> numbers;
    for (const auto& v : m_views) numbers.push_back(v->GetID());
    const int number = camhost::NewItemId(std::move(numbers), kFirstPartView, kLastNumber, "view", "number");
    if (number == 0) return kNoView;
    CString name;
    // A view made here is named after its number, e.g. "View 8".
    name.Format(u"View %d", number);
    AddView(number, matrix, name);
    return number;
}

View* MastercamPlanes::FindViewK(const P3D& zAxis, bool standardViews, bool partViews, bool opposite, bool create,
                                 double tolerance) {
    const P3D z = zAxis.Normalized();
    // An axis whose normalised length is zero finds nothing.
    if (z.Magnitude() == 0.0) return nullptr;
    auto near = [tolerance](const P3D& a, const P3D& b) {
        return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
               std::fabs(a.z - b.z) <= tolerance;
    };
    for (const size_t at : ViewOrder()) {
        const View& v = *m_views[at];
        // Numbers 1 to 7 count as standard and 8 and above as part views; views numbered 0 or
        // below are never searched.
        const bool standard = v.GetID() >= 1 && v.GetID() <= 7;
        const bool part = v.GetID() >= kFirstPartView;
        if (!((standard && standardViews) || (part && partViews))) continue;
        const P3D vz = v.GetMatrix33().GetRow(2);
        // Only the Z row is compared, each component within tolerance; with `opposite`, a view
        // looking the other way also matches.
        if (near(vz, z) || (opposite && near(vz, -z))) return HandOutView(static_cast<std::int64_t>(at));
    }
    if (!create) return nullptr;
    // When nothing matches, axes are built from z alone, and GetViewNo reuses any view of exactly
    // that matrix or makes one.
    return GetView(GetViewNo(AxesFromZ(z), true));
}

bool MastercamPlanes::AddView(int number, const Matrix33& matrix, const CString& name) {
    // Numbers 8 and up, and -8 to -1, may be added; 0 and 1 to 7 are left to the world and the
    // standard views.
    const bool allowed = number >= kFirstPartView || (number >= -8 && number <= -1);
    if (!allowed || GetView(number) || !matrix.IsOrthonormal()) return false;
    Store(std::make_unique<View>(number, matrix, name));
    return true;
}

P3D MastercamPlanes::WorldToPlane(const Plane* plane, const P3D& world) const {
    return plane ? WorldToPlane(*plane, world) : world;
}

P3D MastercamPlanes::WorldToPlane(const Plane& plane, const P3D& world) const {
    // The origin is taken off first and the point then turned into the plane's axes; PlaneToWorld
    // undoes both in the opposite order.
    return plane.GetMatrix33().WorldToView(world - plane.GetOriginPoint());
}

P3D MastercamPlanes::PlaneToWorld(const Plane& plane, const P3D& point) const {
    return plane.GetMatrix33().ViewToWorld(point) + plane.GetOriginPoint();
}

namespace {
Matrix33 StandardMatrix(int number) {
    const StandardView& s = kStandardViews[number - 1];
    return Matrix33(s.x, s.y, s.z);
}

// Exact and bytewise: a matrix that differs by one rounding bit is not built-in.
bool SameMatrix(const Matrix33& a, const Matrix33& b) { return std::memcmp(a.m, b.m, sizeof a.m) == 0; }
}  // namespace

bool PlaneAccess::IsBuiltIn(const View& view) {
    const int n = view.GetID();
    return n >= 1 && n <= 7 && view.GetViewNo() == n && view.GetName() == CString(kStandardViews[n - 1].name) &&
           SameMatrix(view.GetMatrix33(), StandardMatrix(n));
}

bool PlaneAccess::IsBuiltIn(const Plane& plane, size_t position) {
    const int n = static_cast<int>(position) + 1;
    const P3D o = plane.GetOriginPoint();
    // The origin must be +0.0 in each coordinate: -0.0 compares equal to 0.0, so signbit rules it
    // out, and a plane the file leaves out is then exactly as Reset makes it.
    return position < 7 && plane.GetID() == n && plane.GetViewNo() == n &&
           plane.GetName() == CString(kStandardViews[n - 1].name) &&
           SameMatrix(plane.GetMatrix33(), StandardMatrix(n)) &&
           o.x == 0.0 && o.y == 0.0 && o.z == 0.0 && !std::signbit(o.x) && !std::signbit(o.y) &&
           !std::signbit(o.z) && plane.GetType() == PlaneType::Construction && plane.GetComment().IsEmpty();
}

bool PlaneAccess::BuiltInViewsKept(const MastercamPlanes& planes) {
    for (int n = 1; n <= 7; ++n) {
        // GetView gives the first view of each number, so a later view of the same number does not
        // count against the built-ins.
        const View* v = planes.GetView(n);
        if (!v || !IsBuiltIn(*v)) return false;
    }
    return true;
}

bool PlaneAccess::BuiltInPlanesKept(const MastercamPlanes& planes) {
    // The built-in planes are judged by positions 0 to 6 of the list, not by looking up their ids.
    if (planes.m_planes.size() < 7) return false;
    for (size_t i = 0; i < 7; ++i)
        if (!IsBuiltIn(*planes.m_planes[i], i)) return false;
    return true;
}

namespace Cnc { namespace Globals { namespace Planes {
MastercamPlanes& GetPlanes() { return camhost::CurrentPart().Planes(); }
}}}

bool view_to_world(const p_3d& point, const ViewNo& view, p_3d& world) {
    Matrix33 m;
    if (!ViewMatrix(camhost::CurrentPart().Planes(), view.Get(), m)) {
        // When the view is missing, the point passes through unchanged and the answer is false.
        world = point;
        return false;
    }
    world = m.ViewToWorld(point);
    return true;
}

bool world_to_view(const p_3d& world, const ViewNo& view, p_3d& point) {
    Matrix33 m;
    if (!ViewMatrix(camhost::CurrentPart().Planes(), view.Get(), m)) {
        point = world;
        return false;
    }
    point = m.WorldToView(world);
    return true;
}

P3D view_to_world(const P3D& point, const Matrix33& view) { return view.ViewToWorld(point); }

P3D world_to_view(const P3D& world, const Matrix33& view) { return view.WorldToView(world); }

bool view_to_view(const p_3d& point, int from, int to, p_3d& out) {
    const MastercamPlanes& planes = camhost::CurrentPart().Planes();
    Matrix33 a, b;
    if (!ViewMatrix(planes, from, a) || !ViewMatrix(planes, to, b)) {
        out = point;
        return false;
    }
    // From the `from` view into world coordinates, then into the `to` view; view 0 on either side
    // stands for the world.
    out = b.WorldToView(a.ViewToWorld(point));
    return true;
}

p_3d view_to_world_pt(const p_3d& point, int view) {
    p_3d world;
    // The result flag is dropped: a missing view gives the point back unchanged.
    view_to_world(point, ViewNo(view), world);
    return world;
}

namespace camhost {

bool ComputeArcEndPoints(const MastercamPlanes& planes, a_3d& arc) {
    Matrix33 m;
    // False, with the end points untouched, when the part lacks the arc's view.
    if (!ViewMatrix(planes, arc.view, m)) return false;
    const P3D c(arc.c);
    const double e = arc.sa + arc.sw;
    // Centre and angles are in the view's own axes at zero depth and are then turned to world: on
    // the Top view, centre (1, 1, 0), radius 2, start 0 and sweep pi/2 give (3, 1, 0) and (1, 3,
    // 0).
    arc.ep1 = m.ViewToWorld(c + P3D(arc.r * std::cos(arc.sa), arc.r * std::sin(arc.sa), 0.0));
    arc.ep2 = m.ViewToWorld(c + P3D(arc.r * std::cos(e), arc.r * std::sin(e), 0.0));
    return true;
}

}  // namespace camhost
