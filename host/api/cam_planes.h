// The part's planes and views: orientation, origin, the active plane of each plane type, and the
// conversions of points between views, planes and world coordinates.
#pragma once

#include <memory>
#include <vector>

#include <windows.h>
#include <afx/cstring.h>

#include "cam_types.h"
#include "machining/id_positions.h"

namespace camhost { class Part; }

// Kinds of active plane.
enum class PlaneType : int {
    Construction = 0,  // where new geometry is drawn
    Tool = 1,          // orientation of the tool
    GraphicsView = 2,  // what the graphics window shows
    WorkOffset = 3,    // work coordinates: the part's own origin and axes
};

// What planes and views share: an orientation (rows X, Y, Z in world coordinates), a name,
// an id and the number of the view that holds the orientation.
class KELVO_EXPORT PlaneBase {
public:
    PlaneBase();

    const CString& GetName() const { return m_name; }
    bool SetName(const CString& name);
    int GetID() const { return m_id; }
    short GetShortID() const { return static_cast<short>(m_id); }
    Matrix33 GetMatrix33() const { return m_matrix; }
    short GetViewNo() const { return m_view; }
    // Axis 0, 1 or 2 (X, Y, Z) in world coordinates.
    P3D operator[](int axis) const { return m_matrix.GetRow(axis); }

protected:
    friend class MastercamPlanes;
    friend struct PlaneAccess;
    CString m_name;
    int m_id;
    Matrix33 m_matrix;
    short m_view;
};

// A view: an orientation by number. Views 1 to 7 exist in every part (top, front, back, bottom,
// right, left, isometric); the part adds its own from 8 up; 0 is the world itself.
class KELVO_EXPORT View : public PlaneBase {
public:
    View(int number, const Matrix33& matrix, const CString& name);
};

// A plane: an orientation with an origin (world coordinates), a type and a comment.
class KELVO_EXPORT Plane : public PlaneBase {
public:
    Plane();
    // A plane whose Z axis is the direction. X is the unit vector of worldZ x zAxis (world X when
    // the direction lies along world Z), Y = Z x X, so the axes are right-handed.
    // result: 0, or 1 when the direction has no length (the plane is then the top plane).
    // normalize: true divides the direction by its length first; false takes it as a unit vector.
    Plane(const P3D& zAxis, PlaneType type, int& result, bool normalize);
    Plane(const CString& name, const Matrix33& matrix, const P3D& origin, PlaneType type);

    PlaneType GetType() const { return m_type; }
    bool SetType(PlaneType type);
    const CString& GetComment() const { return m_comment; }
    // Answers the comment it replaces.
    CString SetComment(const CString& comment);
    P3D GetOriginPoint() const { return m_origin; }
    bool SetOriginPoint(const P3D& origin);
    // The origin is kept in world coordinates, so this is GetOriginPoint.
    P3D GetOriginInWorldCoordinates() const { return m_origin; }
    // Only for a plane that is not stored in the part: a stored plane keeps its orientation.
    bool SetMatrix33(const Matrix33& matrix);

private:
    friend class MastercamPlanes;
    friend struct PlaneAccess;
    P3D m_origin;
    PlaneType m_type;
    CString m_comment;
};

// The part's list of planes and views, and the active plane of each plane type.
// Plane ids start at 1; the seven standard planes have the ids and view numbers 1 to 7.
// Stored planes and views are handed out to be written: a caller may copy one over another or swap
// two. A plane is found by the id it holds then, at the first plane of the part's order that holds
// it; a view by its number, at the first view of that number in the order views were added. The
// list reads back what it handed out at the next lookup (see RecordIndex for the one case it
// cannot: a record written through a pointer kept across a lookup).
class KELVO_EXPORT MastercamPlanes {
public:
    MastercamPlanes();
    ~MastercamPlanes();
    MastercamPlanes(const MastercamPlanes&) = delete;
    MastercamPlanes& operator=(const MastercamPlanes&) = delete;

    // Every plane, in the part's order (sortByName false) or by name (true).
    std::vector<Plane*> GetPlanePtrs(bool sortByName) const;
    // The first plane in the part's order that holds the id; null when none does.
    Plane* GetPlanePtrByID(int id) const;
    // First plane, in the part's order, of that orientation (every element within 1e-9); null when none.
    Plane* FindPlane(const Matrix33& matrix) const;

    // A copy of the active plane. relativeToWorkOffset: true expresses its axes and origin in the
    // coordinates of the active work-offset plane (M' = M W^T, o' = W (o - o_w)), false in world.
    Plane GetActivePlane(PlaneType type, bool relativeToWorkOffset) const;
    int GetActivePlaneID(PlaneType type) const;
    CString GetActiveName(PlaneType type) const;
    // withId: true follows the name with " (id)", as the plane manager lists it.
    CString GetActivePlaneName(PlaneType type, bool withId) const;
    int GetActiveViewNo(PlaneType type) const;
    // False, changing nothing, when the part has no plane of that id.
    bool SetActivePlane(PlaneType type, int planeId);
    // The active plane of type `from` becomes the active plane of type `type` as well.
    bool SetActivePlane(PlaneType type, PlaneType from);

    // Stores a copy of the plane in the part and answers the stored plane, or null when its
    // orientation is not orthonormal. newId: true gives it a free id (one above the largest, the
    // lowest free one once that is 32767; null, said in the transcript, when none is free); false
    // keeps its id when that is free and at most 32767 (else it fails). The orientation is found among the views or
    // made a new view (null when no view number is free).
    Plane* Add(const Plane& plane, bool newId);

    // The view of that number: 1 to 7 standard, 8 and up the part's; null when there is none.
    View* GetView(int number) const;
    // Views in number order (views of one number in the order they were added).
    std::vector<View*> GetViews() const;
    // Number of the view with that orientation (every element within 1e-9). When there is none:
    // create true adds one and answers its number (one above the largest, the lowest free one once
    // that is 32767; -99, said in the transcript, when none is free); false answers -99 (no view).
    int GetViewNo(const Matrix33& matrix, bool create);
    // A view whose Z axis is the direction (each component within tolerance, after normalising).
    // standardViews / partViews: search views 1-7 / 8 and up. opposite: also a view whose Z axis
    // is the reverse direction. create: when none is found, add a view whose Z axis is the
    // direction (axes as Plane's direction constructor makes them). Null when none.
    View* FindViewK(const P3D& zAxis, bool standardViews, bool partViews, bool opposite, bool create,
                    double tolerance);
    // Adds a view of that number (8 and up, or -8 to -1 for the host's temporary views) or answers
    // false when the number is taken or the orientation is not orthonormal.
    bool AddView(int number, const Matrix33& matrix, const CString& name);

    // The world point's coordinates in the plane: R (w - o). A null plane answers the point as it is.
    P3D WorldToPlane(const Plane* plane, const P3D& world) const;
    P3D WorldToPlane(const Plane& plane, const P3D& world) const;
    // The plane point in world coordinates: R^T p + o.
    P3D PlaneToWorld(const Plane& plane, const P3D& point) const;

    // Back to a new part's planes: the standard planes and views alone, all four active ones Top.
    void Reset();

private:
    friend class camhost::Part;
    friend struct PlaneAccess;
    // For the part's undo: take away every plane or view that holds the id; false when none does.
    bool RemovePlane(int id);
    bool RemoveView(int number);
    Plane* Store(std::unique_ptr<Plane> plane);
    View* Store(std::unique_ptr<View> view);
    Plane* HandOutPlane(std::int64_t position) const;
    View* HandOutView(std::int64_t position) const;
    std::int64_t ViewPosition(int number) const;
    // Positions in m_views in number order, those of one number in the order added.
    std::vector<size_t> ViewOrder() const;
    camhost::Part* m_owner = nullptr;  // marked changed when a plane is added
    std::vector<std::unique_ptr<Plane>> m_planes;
    std::vector<std::unique_ptr<View>> m_views;  // in the order added
    mutable camhost::RecordIndex<int> m_planeIndex;
    mutable camhost::RecordIndex<int> m_viewIndex;
    int m_active[4];
};

namespace Cnc { namespace Globals { namespace Planes {
// The current part's planes; fetch it again after a part is opened.
KELVO_EXPORT MastercamPlanes& GetPlanes();
}}}

// Point conversions between views and world. A view that the part lacks leaves the point as it
// is and answers false; view 0 is the world itself.
KELVO_EXPORT bool view_to_world(const p_3d& point, const ViewNo& view, p_3d& world);
KELVO_EXPORT bool world_to_view(const p_3d& world, const ViewNo& view, p_3d& point);
KELVO_EXPORT P3D view_to_world(const P3D& point, const Matrix33& view);
KELVO_EXPORT P3D world_to_view(const P3D& world, const Matrix33& view);
// From the coordinates of view `from` into those of view `to`: R_to (R_from^T p). out may be point.
KELVO_EXPORT bool view_to_view(const p_3d& point, int from, int to, p_3d& out);
KELVO_EXPORT p_3d view_to_world_pt(const p_3d& point, int view);
