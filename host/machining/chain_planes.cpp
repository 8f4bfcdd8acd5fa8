// Whether chains lie in one plane: the points that fix each entity's shape, and the plane through
// the three of them that lie farthest apart.
#include "cam_chains.h"

#include <cmath>
#include <vector>

#include "cam_part.h"
#include "cam_planes.h"
#include "part/part_db.h"

namespace {

void AddEntityPoints(const ent& e, std::vector<P3D>& points) {
    switch (e.kind) {
    case ENT_POINT: points.push_back(e.u.pt); break;
    case ENT_LINE:
        points.push_back(e.u.li.ep1);
        points.push_back(e.u.li.ep2);
        break;
    case ENT_ARC: {
        const a_3d& a = e.u.ar;
        const double mid = a.sa + a.sw / 2;
        points.push_back(a.ep1);
        points.push_back(a.ep2);
        points.push_back(view_to_world_pt(a.c, a.view));
        points.push_back(view_to_world_pt(p_3d{a.c.x + a.r * std::cos(mid), a.c.y + a.r * std::sin(mid), a.c.z}, a.view));
        break;
    }
    case ENT_SPLINE:
        if (e.u.sp.curve)
            for (const p_3d& p : e.u.sp.curve->points) points.push_back(p);
        break;
    default: break;
    }
}

// A plane holds all the points: p0, the point farthest from it (p1), and the point farthest from
// the line p0 p1 fix the plane; points that all lie on one line fit every plane through it.
bool Planar(const std::vector<P3D>& points) {
    if (points.size() < 4) return true;
    const P3D p0 = points[0];
    P3D p1 = p0;
    for (const P3D& p : points)
        if ((p - p0).Magnitude() > (p1 - p0).Magnitude()) p1 = p;
    const P3D u = (p1 - p0).Normalized();
    if (u.Magnitude() == 0.0) return true;
    P3D p2 = p0;
    double far = 0.0;
    for (const P3D& p : points) {
        const double d = (p - p0).Cross(u).Magnitude();
        if (d > far) {
            far = d;
            p2 = p;
        }
    }
    if (far <= tol) return true;
    const P3D n = u.Cross(p2 - p0).Normalized();
    for (const P3D& p : points)
        if (std::fabs(n.Dot(p - p0)) > tol) return false;
    return true;
}

}  // namespace

void check_chains_3d(CHAIN* chains, bool* notPlanar, bool* notShared) {
    bool anyNotPlanar = false;
    std::vector<P3D> all;
    for (CHAIN* c = chains; c; c = c->next) {
        std::vector<P3D> points;
        for (CHAIN_ENT* e = c->start; e; e = e->next)
            if (e->e_ptr && !e->e_ptr->deleted) AddEntityPoints(*e->e_ptr->eptr, points);
        if (!Planar(points)) anyNotPlanar = true;
        all.insert(all.end(), points.begin(), points.end());
    }
    if (notPlanar) *notPlanar = anyNotPlanar;
    if (notShared) *notShared = anyNotPlanar || !Planar(all);
}
