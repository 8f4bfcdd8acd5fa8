// Guide geometry of the tilt operation and the tool axis it gives each move of the toolpath.
#pragma once

#include <afxtempl.h>

#include "cam_chains.h"
#include "cam_nci.h"
#include "cam_operations.h"
#include "cam_planes.h"
#include "cam_types.h"

class GuideIndex;

// The work record of one regeneration: the move template, the two operations and the guide
// geometry in three flat lists (every arc with a sweep of 0 or more).
struct TiltWorkRecord {
    nci_bin move;
    int opId;
    int sourceId;
    CArray<l_3d>* lines;
    CArray<a_3d>* arcs;
    CArray<p_3d>* points;
    GuideIndex* index;  // the search over the three lists; null: every search scans them all
};

constexpr double kTwoPi = 6.283185307179586;

// The operation's guide chains as the host keeps them (null when it has none or the read fails).
CHAIN* ReadGuideChains(int opId);

// Fills the three lists from the tilt operation's guide chains (splines as lines within the
// tolerance); 0, or 5 when no guide geometry was found.
int CollectGuideGeometry(TiltWorkRecord& work, double tolerance);

// The nearest point of all guide geometry to the world point: of equally near candidates the first
// that a scan meets (lines, then arcs, then points; each list in order). Uses the work record's
// index when it has one, else FindNearestGuidePointScan; both answer the same point to the bit.
p_3d FindNearestGuidePoint(const TiltWorkRecord& work, const p_3d& point);
// The plain scan: every guide element, in that order, against the best so far.
p_3d FindNearestGuidePointScan(const TiltWorkRecord& work, const p_3d& point);

// Distance from the world point to the guide arc; *foot the nearest point of the arc (world).
double DistPointToArc(const p_3d& point, const a_3d& arc, p_3d& foot);

// An arc's view, fetched once: converts as world_to_view and view_to_world do with the arc's
// view number (a view the part lacks leaves points as they are).
class ArcView {
public:
    explicit ArcView(short view);
    P3D ToView(const P3D& world) const { return m_known ? world_to_view(world, m_matrix) : world; }
    P3D ToWorld(const P3D& point) const { return m_known ? view_to_world(point, m_matrix) : point; }

private:
    Matrix33 m_matrix;
    bool m_known;
};
// DistPointToArc with the arc's view fetched beforehand.
double DistPointToArc(const p_3d& point, const a_3d& arc, const ArcView& view, p_3d& foot);

// The straight distance between two points, as every guide distance is measured.
inline double PointDistance(const p_3d& a, const p_3d& b) { return (P3D(a) - P3D(b)).Magnitude(); }

// For a move record of gcode 0 or 1 of the source operation: the tool tip and the axis point, in
// the coordinates of the tilt operation's tool plane (cur_op).
void ComputeTiltedPoint(const TiltWorkRecord& work, const operation& source, const nci_bin& move, p_3d& tip,
                        p_3d& axisPoint);
