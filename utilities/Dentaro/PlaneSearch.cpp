// The indexed plane search over a head's angle grid.
#include "PlaneSearch.h"

#include <cmath>

namespace {

// Checks a head's angle grid and then searches it for the direction nearest a target. CheckHead
// counts each axis's angles with the same repeated addition that SearchNearest loops over, so an
// accepted head's search visits exactly the counted grid; callers run CheckHead first. Each
// candidate is (0, 0, 1) turned about axis A, then about axis B, with the axes made unit length.
constexpr double kRadiansPerDegree = 0.01745329251994329;

// How many angles the loop a := min; a <= max; a += step visits, counting no further than cap + 1;
// -1 when a step would leave the angle where it is (the loop would never end).
long long CountAngles(const AxisDef& axis, long long cap) {
    long long n = 0;
    // The cap is tested before stepping, so counting stops at cap + 1; a zero or negative step, or
    // a step of 1 added to a = 1e20, leaves next not above a.
    for (double a = axis.min; a <= axis.max;) {
        if (++n > cap) break;
        const double next = a + axis.step;
        if (!(next > a)) return -1;
        a = next;
    }
    return n;
}

bool IsFinite(const AxisDef& axis) {
    for (double v : {axis.x, axis.y, axis.z, axis.step, axis.min, axis.max})
        if (!std::isfinite(v)) return false;
    return true;
}

// The direction divided by its length; a direction of length exactly 0 stays (0, 0, 0).
P3D Unit(const AxisDef& axis) {
    const double length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    // Dividing by a zero length would give NaN, so (0, 0, 0) is answered instead.
    if (length == 0.0) return P3D();
    return P3D(axis.x / length, axis.y / length, axis.z / length);
}

}  // namespace

P3D& RotateAboutAxis(P3D& out, const P3D& v, const P3D& k, double angle) {
    const double h = k.Dot(v);
    const P3D p = v - k * h;
    const P3D across = k.Cross(p);
    const double s = std::sin(angle), c = std::cos(angle);
    out = across * s + p * c + k * h;
    return out;
}

bool HoldsAnAngle(const AxisDef& axis) { return axis.min <= axis.max; }

HeadCheck CheckHead(const HeadDef& head) {
    if (!IsFinite(head.a) || !IsFinite(head.b)) return HeadCheck::NotFinite;
    const long long anglesA = CountAngles(head.a, kMaxCandidates);
    if (anglesA < 0) return HeadCheck::StepDoesNotAdvance;
    if (anglesA > kMaxCandidates) return HeadCheck::TooManyCandidates;
    if (anglesA == 0) return HeadCheck::NoDirection;
    // B's cap is the room A leaves: with 721 A angles it is 138696, so the product check below
    // sees at most 138697 B angles and the product cannot overflow.
    const long long anglesB = CountAngles(head.b, kMaxCandidates / anglesA);
    if (anglesB < 0) return HeadCheck::StepDoesNotAdvance;
    if (anglesB == 0) return HeadCheck::NoDirection;
    if (anglesA * anglesB > kMaxCandidates) return HeadCheck::TooManyCandidates;
    return HeadCheck::Searchable;
}

SearchResult SearchNearest(const P3D& target, const HeadDef& head) {
    SearchResult best;
    const P3D start(0.0, 0.0, 1.0);
    best.angle = target.v_angle_3D(start);
    const P3D unitA = Unit(head.a), unitB = Unit(head.b);
    for (double a = head.a.min; a <= head.a.max; a += head.a.step) {
        P3D v;
        RotateAboutAxis(v, start, unitA, a * kRadiansPerDegree);
        for (double b = head.b.min; b <= head.b.max; b += head.b.step) {
            P3D w;
            RotateAboutAxis(w, v, unitB, b * kRadiansPerDegree);
            const double e = target.v_angle_3D(w);
            ++best.candidates;
            if (best.angle > e) {
                best.angle = e;
                best.direction = w;
                best.a = a;
                best.b = b;
            }
        }
    }
    return best;
}

CString AngleComment(const AxisDef& axis, double angle) {
    CString text;
    text.Format(_T("%s%+.3f"), static_cast<LPCTSTR>(axis.name), angle);
    // Zeros go first, then the point: "A+100.000" becomes "A+100." and then "A+100", the point
    // keeping the zeros of 100.
    text.TrimRight(_T("0"));
    text.TrimRight(_T("."));
    return text;
}
