// 2D geometry records from entities, their end points, and turning points.
#include "cam_gt.h"

#include <cmath>
#include <cstring>

#include "cam_planes.h"
#include "part/part_db.h"

namespace {

p_2d Flat(const P3D& p) { return p_2d{p.x, p.y}; }

}  // namespace

// Zeroes the whole record before anything else, so every false return after a non-null record
// leaves it cleared. View 0 uses the default Matrix33, which leaves coordinates in world terms;
// any other number must name a view of the current part.
bool ent_to_gt(gt* record, int view, const ent* entity) {
    if (!record) return false;
    std::memset(record, 0, sizeof *record);
    if (!entity) return false;
    const MastercamPlanes& planes = camhost::CurrentPart().Planes();
    const View* target = view == 0 ? nullptr : planes.GetView(view);
    if (view != 0 && !target) return false;
    const Matrix33 t = target ? target->GetMatrix33() : Matrix33();
    switch (entity->kind) {
    case ENT_POINT:
        record->kind = 'P';
        // A point is stored as a degenerate line whose two ends are the same projected point.
        record->li.e1 = record->li.e2 = Flat(t.WorldToView(entity->u.pt));
        return true;
    case ENT_LINE:
        record->kind = 'L';
        record->li.e1 = Flat(t.WorldToView(entity->u.li.ep1));
        record->li.e2 = Flat(t.WorldToView(entity->u.li.ep2));
        return true;
    case ENT_SPLINE: {
        const SplineCurve* curve = entity->u.sp.curve;
        if (!curve || curve->points.empty()) return false;
        record->kind = 'S';
        // A spline keeps only its first and last control points, projected, as the record's line
        // ends.
        record->li.e1 = Flat(t.WorldToView(curve->points.front()));
        record->li.e2 = Flat(t.WorldToView(curve->points.back()));
        return true;
    }
    case ENT_ARC: {
        const a_3d& a = entity->u.ar;
        // The arc's centre is held in its own view's coordinates, so its matrix is needed as well
        // as the target's.
        const View* own = a.view == 0 ? nullptr : planes.GetView(a.view);
        if (a.view != 0 && !own) return false;
        const Matrix33 v = own ? own->GetMatrix33() : Matrix33();
        // The arc's plane must face the view's: their Z axes parallel, either way round.
        const double facing = v.GetRow(2).Dot(t.GetRow(2));
        // Allows 1e-9 of slack around a dot product of exactly 1 or -1.
        if (std::fabs(std::fabs(facing) - 1.0) > 1e-9) return false;
        // Takes the centre from its own view to world and then into the target view; ep1 is
        // already in world coordinates.
        const P3D centre = t.WorldToView(v.ViewToWorld(a.c));
        const P3D start = t.WorldToView(a.ep1);
        record->kind = 'A';
        record->ar.c = Flat(centre);
        record->ar.r = a.r;
        record->ar.sa = std::atan2(start.y - centre.y, start.x - centre.x);
        // When the two planes face opposite ways the arc turns the other way round in the target
        // view, so the sweep changes sign.
        record->ar.sw = facing > 0 ? a.sw : -a.sw;
        return true;
    }
    default:
        return false;
    }
}

// For an arc the ends come from the centre, radius, start angle and sweep: centre (0,0), r 2, sa
// 0, sw pi/2 gives (2,0) and (0,2). Any other kind returns li.e1 and li.e2 as stored.
void get_gt_endpoints(const gt* record, p_2d* first, p_2d* second) {
    if (!record) return;
    p_2d a = record->li.e1, b = record->li.e2;
    if (record->kind == 'A') {
        const double end = record->ar.sa + record->ar.sw;
        a = p_2d{record->ar.c.x + record->ar.r * std::cos(record->ar.sa), record->ar.c.y + record->ar.r * std::sin(record->ar.sa)};
        b = p_2d{record->ar.c.x + record->ar.r * std::cos(end), record->ar.c.y + record->ar.r * std::sin(end)};
    }
    if (first) *first = a;
    if (second) *second = b;
}

// Rotates about the origin by the angle with this cosine and sine: (1,0) with cosine 0 and sine 1
// becomes (0,1). x and y are copied first because point->x is overwritten before y is computed.
void rotate_pt(p_2d* point, double cosine, double sine) {
    if (!point) return;
    const double x = point->x, y = point->y;
    point->x = cosine * x - sine * y;
    point->y = sine * x + cosine * y;
}
