// Guide geometry of the tilt operation: the guide lists, the nearest guide point, the distance to
// an arc and the tool tip and axis point of each move.
#include "TiltGeometry.h"

#include <cmath>
#include <cstring>

#include "GuideIndex.h"
#include "cam_chains.h"
#include "cam_db.h"
#include "cam_geometry.h"
#include "cam_input.h"
#include "cam_part.h"

namespace {

constexpr double kFarAway = 1e38;
constexpr double kOnAxis = 1e-12;

// Converts through the host with the arc's view number on every call.
struct ViewNoFrame {
    ViewNo view;
    P3D ToView(const P3D& world) const {
        p_3d point;
        world_to_view(world, view, point);
        return point;
    }
    P3D ToWorld(const P3D& point) const {
        p_3d world;
        view_to_world(point, view, world);
        return world;
    }
};

// The point q of the arc's view is projected from the centre onto the circle: it lands at angle
// a = atan2(r uy, r ux) (0 to 2 pi; for an arc that passes angle zero an angle below the start
// counts a turn later). Within start .. start + sweep the projection is the foot; outside it the
// nearer end point is (the second one at equal distance). On the arc's axis every direction is
// as near, and the first end point is taken.
template <class Frame>
double ArcDistance(const p_3d& point, const a_3d& arc, const Frame& frame, p_3d& foot) {
    const P3D q = frame.ToView(point);
    const double dx = q.x - arc.c.x;
    const double dy = q.y - arc.c.y;
    const double len = std::sqrt(dx * dx + dy * dy);
    if (len < kOnAxis) {
        foot = arc.ep1;
    } else {
        const double ux = dx / len;
        const double uy = dy / len;
        double a = std::atan2(arc.r * uy, arc.r * ux);
        if (a < 0.0) a += kTwoPi;
        const double end = arc.sa + arc.sw;
        if (end > kTwoPi && a < arc.sa) a += kTwoPi;
        if (a < arc.sa || a > end)
            foot = PointDistance(point, arc.ep1) < PointDistance(point, arc.ep2) ? arc.ep1 : arc.ep2;
        else
            foot = frame.ToWorld(P3D(arc.c.x + arc.r * ux, arc.c.y + arc.r * uy, arc.c.z));
    }
    return PointDistance(point, foot);
}

}  // namespace

ArcView::ArcView(short view) {
    const ViewNo number(view);
    p_3d probe{0.0, 0.0, 0.0}, converted;
    m_known = world_to_view(probe, number, converted);
    m_matrix = Matrix33(get_view_matrix(number));
}

double DistPointToArc(const p_3d& point, const a_3d& arc, p_3d& foot) {
    return ArcDistance(point, arc, ViewNoFrame{ViewNo(arc.view)}, foot);
}

double DistPointToArc(const p_3d& point, const a_3d& arc, const ArcView& view, p_3d& foot) {
    return ArcDistance(point, arc, view, foot);
}

CHAIN* ReadGuideChains(int opId) {
    chain_manager_info info;
    std::memset(&info, 0, sizeof info);
    info.op_idn = opId;
    info.mode = CHNMGR_READ;
    bool ok = false;
    chain_manager(&info, 1, &ok, 0);
    return ok ? info.chns : nullptr;
}

int CollectGuideGeometry(TiltWorkRecord& work, double tolerance) {
    work.lines->RemoveAll();
    work.arcs->RemoveAll();
    work.points->RemoveAll();

    if (CHAIN* chains = ReadGuideChains(work.opId)) {
        for (CHAIN* chain = chains; chain; chain = chain->next) {
            for (CHAIN_ENT* entry = chain->start; entry; entry = entry->next) {
                if (entry->kind != 0) continue;
                ent entity;
                if (!get_ent_from_eptr(entry->e_ptr, &entity)) continue;
                switch (entity.kind) {
                case ENT_POINT:
                    work.points->Add(entity.u.pt);
                    break;
                case ENT_LINE:
                    work.lines->Add(entity.u.li);
                    break;
                case ENT_ARC: {
                    // The search takes every arc counter-clockwise: a clockwise arc becomes the
                    // same arc from its other end, with its end points as they are.
                    a_3d arc = entity.u.ar;
                    if (arc.sw < 0.0) {
                        arc.sa += arc.sw;
                        if (arc.sa < 0.0) arc.sa += kTwoPi;
                        arc.sw = -arc.sw;
                    }
                    work.arcs->Add(arc);
                    break;
                }
                case ENT_SPLINE:
                    break_spline_const_error_lines(&entity, tolerance, work.lines);
                    break;
                default:
                    break;
                }
            }
        }
    }
    return work.lines->IsEmpty() && work.arcs->IsEmpty() && work.points->IsEmpty() ? 5 : 0;
}

p_3d FindNearestGuidePointScan(const TiltWorkRecord& work, const p_3d& point) {
    double best = kFarAway;
    p_3d nearest{0.0, 0.0, 0.0};
    p_3d candidate;
    for (INT_PTR i = 0; i < work.lines->GetSize(); ++i) {
        const double d = dist_p_line_3d(point, work.lines->GetAt(i), candidate, false);
        if (best > d) {
            best = d;
            nearest = candidate;
        }
    }
    for (INT_PTR i = 0; i < work.arcs->GetSize(); ++i) {
        const double d = DistPointToArc(point, work.arcs->GetAt(i), candidate);
        if (best > d) {
            best = d;
            nearest = candidate;
        }
    }
    for (INT_PTR i = 0; i < work.points->GetSize(); ++i) {
        const double d = PointDistance(point, work.points->GetAt(i));
        if (best > d) {
            best = d;
            nearest = work.points->GetAt(i);
        }
    }
    return nearest;
}

p_3d FindNearestGuidePoint(const TiltWorkRecord& work, const p_3d& point) {
    return work.index ? work.index->Nearest(point) : FindNearestGuidePointScan(work, point);
}

void ComputeTiltedPoint(const TiltWorkRecord& work, const operation& source, const nci_bin& move, p_3d& tip,
                        p_3d& axisPoint) {
    const bool tipPoints = source.u.contour.tip_flag != 0;
    const double tipOffset = source.tool.tip_offset;
    // The tool turns about a point tip-offset above the tip; with tip points the NCI holds the tip.
    P3D p(move.u.lin.ep);
    if (tipPoints) p.z += tipOffset;
    P3D w = view_to_world(p, Matrix33(source.tpln));

    P3D axis;
    if (move.gcode == NCI_FEED) {
        P3D v = P3D(FindNearestGuidePoint(work, w)) - w;
        if (cur_op.u.addin.direction == 1) v = -v;
        const double length = v.Magnitude();
        axis = length == 0.0 ? P3D() : v / length;
    } else {
        axis = Matrix33(source.tpln).GetRow(2);
    }

    if (cur_op.tpln_view != 1) {
        const Matrix33 output(cur_op.tpln);
        w = world_to_view(w, output);
        axis = world_to_view(axis, output);
    }
    P3D t = w;
    if (tipPoints) t -= axis * tipOffset;
    tip = t;
    axisPoint = t + axis * (IsMetric() ? 25.0 : 1.0);
}
