// The part file's way into the plane list: planes with the ids and views the file gives.
#pragma once

#include "cam_planes.h"

struct PlaneAccess {
    // Stores a copy of the plane under that id and view number; the caller checked both.
    static Plane* Insert(MastercamPlanes& planes, const Plane& plane, int id, int view) {
        auto stored = std::make_unique<Plane>(plane);
        stored->m_id = id;
        stored->m_view = static_cast<short>(view);
        return planes.Store(std::move(stored));
    }
};
