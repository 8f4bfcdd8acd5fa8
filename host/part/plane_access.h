// The part file's way into the plane list: views and planes put back as the file gives them.
#pragma once

#include "cam_planes.h"

struct PlaneAccess {
    // Stores a copy of the plane under that id and view number, whether or not another plane holds
    // the id (planes written over one another).
    static Plane* Insert(MastercamPlanes& planes, const Plane& plane, int id, int view) {
        auto stored = std::make_unique<Plane>(plane);
        stored->m_id = id;
        stored->m_view = static_cast<short>(view);
        return planes.Store(std::move(stored));
    }
    // Stores a view of that number, whether or not another view holds it.
    static View* InsertView(MastercamPlanes& planes, int number, const Matrix33& matrix, const CString& name) {
        return planes.Store(std::make_unique<View>(number, matrix, name));
    }
    // Takes away every view or every plane, the built-in ones too: the file lists them all.
    static void ClearViews(MastercamPlanes& planes) {
        planes.m_views.clear();
        planes.m_viewIndex.Reset();
    }
    static void ClearPlanes(MastercamPlanes& planes) {
        planes.m_planes.clear();
        planes.m_planeIndex.Reset();
    }
    // The active plane's id as it was saved, whether or not a plane holds it now.
    static void SetActive(MastercamPlanes& planes, PlaneType type, int id) {
        planes.m_active[static_cast<int>(type)] = id;
    }
    // Whether the view or plane is the built-in one of its number as a new part has it, at that
    // position of the list (planes: the part's order; views: the first of their number).
    static bool IsBuiltIn(const View& view);
    static bool IsBuiltIn(const Plane& plane, size_t position);
    // Whether the planes' own positions 0 to 6, and the first view of each number 1 to 7, are the
    // built-in ones as a new part has them: the file then lists only what comes after them.
    static bool BuiltInViewsKept(const MastercamPlanes& planes);
    static bool BuiltInPlanesKept(const MastercamPlanes& planes);
};
