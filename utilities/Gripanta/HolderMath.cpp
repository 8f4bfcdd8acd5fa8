// The holder's half profile as numbers; the formulas are the holder builder's own and kept as
// they are, so that a profile comes out the same wherever it is built.
#include "HolderMath.h"

#include <algorithm>
#include <cmath>

namespace {

const double kRotationBase = 1.570796326794896;  // sixteen digits, not the nearest double to pi/2
const double kFullTurn = 6.283185307179586;

}  // namespace

double AxisRotation(const p_2d& first, const p_2d& second, const p_2d& pick) {
    // The axis runs from the end nearer to the pick towards the other (a tie counts as the first).
    const double d1 = std::hypot(pick.x - first.x, pick.y - first.y);
    const double d2 = std::hypot(pick.x - second.x, pick.y - second.y);
    const p_2d v = d1 > d2 ? p_2d{first.x - second.x, first.y - second.y} : p_2d{second.x - first.x, second.y - first.y};
    double angle = 0.0;
    if (v.x * v.x + v.y * v.y >= 1e-12) {
        angle = std::atan2(v.y, v.x);
        if (angle < 0.0) angle += kFullTurn;
    }
    return kRotationBase - angle;
}

int ArcChordCount(double r, double sw, double t) {
    if (t >= r) return 1;
    if (!(t > 0.0) || !std::isfinite(sw)) return 0;
    // s: half the chord whose sagitta is t; a: half the angle that chord spans.
    const double s = std::sqrt(2.0 * r * t - t * t);
    const double a = std::asin(2.0 * s / (2.0 * r));
    const double n = std::ceil(std::fabs(r * sw / (a * 2.0 * r)));
    if (!(n >= 1.0)) return 0;
    return n > kMaxChordsPerArc ? kMaxChordsPerArc : static_cast<int>(n);
}

void AppendArcChords(const ProfileSegment& arc, double t, std::vector<ProfileSegment>& profile) {
    const int n = ArcChordCount(arc.ar.r, arc.ar.sw, t);
    const double step = n > 0 ? arc.ar.sw / n : 0.0;
    for (int i = 0; i < n; ++i) {
        ProfileSegment piece = arc;
        if (n > 1) {
            piece.ar.sa = arc.ar.sa + i * step;
            piece.ar.sw = step;
        }
        ProfileSegment chord{};
        chord.kind = 'L';
        get_gt_endpoints(&piece, &chord.li.e1, &chord.li.e2);
        profile.push_back(chord);
    }
}

void ReverseArc(ProfileSegment& arc) {
    double start = arc.ar.sa + arc.ar.sw;
    if (start > kFullTurn) start -= kFullTurn;
    else if (start < -kFullTurn) start += kFullTurn;
    arc.ar.sa = start;
    arc.ar.sw = -arc.ar.sw;
}

bool IsHolderStage(const ProfileSegment& segment, double tol) {
    return !(std::fabs(segment.li.e1.y - segment.li.e2.y) < std::fabs(tol));
}

int CountProfileSegments(const std::vector<ProfileSegment>& profile, double tol) {
    return static_cast<int>(std::count_if(profile.begin(), profile.end(),
                                          [tol](const ProfileSegment& s) { return IsHolderStage(s, tol); }));
}

void RotateProfile(std::vector<ProfileSegment>& profile, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    for (ProfileSegment& segment : profile) {
        rotate_pt(&segment.li.e1, c, s);
        rotate_pt(&segment.li.e2, c, s);
    }
}

void ReverseProfile(std::vector<ProfileSegment>& profile) {
    std::vector<ProfileSegment> reversed(profile.rbegin(), profile.rend());
    for (ProfileSegment& segment : reversed)
        if (segment.kind == 'L') std::swap(segment.li.e1, segment.li.e2);
    profile.swap(reversed);
}

double RoundHolderSize(double value, bool metric) {
    const double scale = metric ? 100.0 : 1000.0;
    return std::floor(value * scale + 0.5) / scale;
}
