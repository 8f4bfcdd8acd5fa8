// The indexed plane search: the head direction nearest to a target over the head's angle grid.
#pragma once

#include <afxwin.h>

#include "HeadDef.h"
#include "cam_types.h"

// Heads whose grid holds more directions than this are refused, so that every search ends within
// seconds (some 0.05 microseconds a direction). The editor's heads are far below it (at most 721 x 721);
// a head file may hold finer grids: 0.1 degrees over 360 on both axes is about 13 million. The search
// keeps nothing per direction, so its memory does not grow with the grid.
constexpr long long kMaxCandidates = 100000000;

// Rodrigues' rotation of v about the unit axis k by angle (radians), counter-clockwise seen from
// the tip of k: with h = k.v and p = v - h k, out = (k x p) sin + p cos + h k. Answers out.
P3D& RotateAboutAxis(P3D& out, const P3D& v, const P3D& k, double angle);

enum class HeadCheck {
    Searchable,
    NotFinite,           // a direction, step, From or To that is NaN or an infinity (from the head file)
    StepDoesNotAdvance,  // a step of zero or below, or too small to move the angle on
    TooManyCandidates,   // more than kMaxCandidates directions, or more A angles than that
    NoDirection,         // an axis whose range holds no angle: the search would compare nothing
};

// Whether the axis' range holds an angle (min at most max, both numbers): From equal to To is one.
bool HoldsAnAngle(const AxisDef& axis);

// Whether every number of the head is finite, and then whether its search ends soon and compares at
// least one direction. Counts the angles as the search steps them (repeated addition), axis A first;
// a B step matters only when A has angles.
HeadCheck CheckHead(const HeadDef& head);

struct SearchResult {
    P3D direction{0.0, 0.0, 1.0};  // in the target's coordinates
    double a = 0.0;                // head angles in degrees
    double b = 0.0;
    double angle = 0.0;            // to the target, radians
    long long candidates = 0;      // grid directions compared
};

// The grid direction nearest to the target, starting from (0, 0, 1) at the angles 0, 0. A candidate
// replaces the best only when strictly nearer, so of equal ones the lowest A, then the lowest B wins.
// Only for a head that CheckHead accepts.
SearchResult SearchNearest(const P3D& target, const HeadDef& head);

// "A+45", "A+12.5", "A-0.25", "A+0": the axis name with the angle to three decimals, trailing zeros
// and then a trailing point removed.
CString AngleComment(const AxisDef& axis, double angle);
