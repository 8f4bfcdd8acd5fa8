// The guide elements' bounding-volume hierarchy and its nearest-point search.
//
// Exactness: the search computes each element's distance with the very functions of the plain
// scan, and takes the least (distance, scan place) pair, which is what the scan's strict "best > d"
// keeps. A subtree is passed over only when the distance to its box exceeds the best distance by
// more than rounding can explain: each box is padded by far more than the rounding of a foot
// point, and the comparison allows a relative slack far above that of a distance. So no element
// that could equal or beat the best is ever skipped, and ties go to the earlier scan place.
#include "GuideIndex.h"

#include <algorithm>
#include <cmath>

#include "cam_geometry.h"

namespace {

constexpr double kFarAway = 1e38;
constexpr double kPadding = 1e-9;      // of the element's coordinate size, added around its box
constexpr double kSlack = 1e-12;       // of the best distance, before a box counts as farther
constexpr double kTinySlack = 1e-150;  // where distances underflow
constexpr double kQuarterTurn = kTwoPi / 4.0;
constexpr int kLeafSize = 4;

struct Box {
    double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL};
    double hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    double size = 0.0;  // largest coordinate magnitude the element's computation meets

    void Add(const p_3d& p) {
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
            size = std::max(size, std::fabs(p[k]));
        }
    }
    bool Finite() const {
        for (int k = 0; k < 3; ++k)
            if (!std::isfinite(lo[k]) || !std::isfinite(hi[k])) return false;
        return std::isfinite(size);
    }
};

// The arc's feet lie on its circle (radius |r| about the centre, in its view) at angles of its
// range, or are its end points. Where the range is usable, the box holds the range's ends and the
// quarter-turn points within it; otherwise the whole circle.
Box ArcBox(const a_3d& arc, const ArcView& view) {
    const double r = std::fabs(arc.r);
    double xlo = arc.c.x - r, xhi = arc.c.x + r, ylo = arc.c.y - r, yhi = arc.c.y + r;
    const double end = arc.sa + arc.sw;
    if (arc.sw >= 0.0 && arc.sw < kTwoPi && std::fabs(arc.sa) < 1e6) {
        auto at = [&](double angle, double& x, double& y) {
            x = arc.c.x + r * std::cos(angle);
            y = arc.c.y + r * std::sin(angle);
        };
        double x, y;
        at(arc.sa, x, y);
        xlo = xhi = x;
        ylo = yhi = y;
        at(end, x, y);
        xlo = std::min(xlo, x), xhi = std::max(xhi, x), ylo = std::min(ylo, y), yhi = std::max(yhi, y);
        for (double k = std::ceil(arc.sa / kQuarterTurn); k * kQuarterTurn <= end; k += 1.0) {
            switch (static_cast<long long>(std::fmod(std::fmod(k, 4.0) + 4.0, 4.0))) {
            case 0: xhi = arc.c.x + r; break;
            case 1: yhi = arc.c.y + r; break;
            case 2: xlo = arc.c.x - r; break;
            default: ylo = arc.c.y - r; break;
            }
        }
    }
    Box box;
    for (double x : {xlo, xhi})
        for (double y : {ylo, yhi}) box.Add(view.ToWorld(P3D(x, y, arc.c.z)));
    box.Add(arc.ep1);
    box.Add(arc.ep2);
    // The foot's view coordinates are centre plus radius: their rounding scales with both.
    box.size = std::max({box.size, std::fabs(arc.c.x) + r, std::fabs(arc.c.y) + r, std::fabs(arc.c.z)});
    return box;
}

// Squared distance from the point to the box; 0 inside it.
inline double Gap(double v, double lo, double hi) { return v < lo ? lo - v : v > hi ? v - hi : 0.0; }
inline double BoxDistance2(const double lo[3], const double hi[3], const p_3d& p) {
    const double dx = Gap(p.x, lo[0], hi[0]), dy = Gap(p.y, lo[1], hi[1]), dz = Gap(p.z, lo[2], hi[2]);
    return dx * dx + dy * dy + dz * dz;
}

double PruneLimit2(double best) {
    const double limit = best + best * kSlack + kTinySlack;
    return limit * limit;
}

}  // namespace

GuideIndex::GuideIndex(const CArray<l_3d>& lines, const CArray<a_3d>& arcs, const CArray<p_3d>& points)
    : m_lines(lines), m_arcs(arcs), m_points(points) {
    std::vector<Item> bounded, unbounded;
    int order = 0;
    auto add = [&](Box box, int kind, int index) {
        Item item{};
        const double pad = kPadding * (1.0 + box.size);
        for (int k = 0; k < 3; ++k) {
            item.lo[k] = box.lo[k] - pad;
            item.hi[k] = box.hi[k] + pad;
        }
        item.kind = kind;
        item.index = index;
        item.order = order++;
        (box.Finite() && std::isfinite(pad) ? bounded : unbounded).push_back(item);
    };
    for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
        Box box;
        box.Add(lines[i].ep1);
        box.Add(lines[i].ep2);
        add(box, kLine, static_cast<int>(i));
    }
    m_arcViews.reserve(static_cast<size_t>(arcs.GetSize()));
    for (INT_PTR i = 0; i < arcs.GetSize(); ++i) {
        m_arcViews.emplace_back(arcs[i].view);
        add(ArcBox(arcs[i], m_arcViews.back()), kArc, static_cast<int>(i));
    }
    for (INT_PTR i = 0; i < points.GetSize(); ++i) {
        Box box;
        box.Add(points[i]);
        add(box, kPoint, static_cast<int>(i));
    }
    m_items = std::move(bounded);
    m_treeItems = static_cast<int>(m_items.size());
    for (const Item& item : unbounded) {
        m_always.push_back(static_cast<int>(m_items.size()));
        m_items.push_back(item);
    }
    if (m_treeItems > 0) {
        m_nodes.resize(1);
        Build(0, 0, m_treeItems);
    }
}

// Fills node `self` with the items [first, first + count): a leaf, or two children made by
// splitting at the median of the box centres along their widest spread.
void GuideIndex::Build(int self, int first, int count) {
    Node node{};
    double clo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, chi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (int k = 0; k < 3; ++k) {
        node.lo[k] = HUGE_VAL;
        node.hi[k] = -HUGE_VAL;
    }
    for (int i = first; i < first + count; ++i) {
        const Item& item = m_items[static_cast<size_t>(i)];
        for (int k = 0; k < 3; ++k) {
            node.lo[k] = std::min(node.lo[k], item.lo[k]);
            node.hi[k] = std::max(node.hi[k], item.hi[k]);
            const double centre = item.lo[k] + (item.hi[k] - item.lo[k]) / 2.0;
            clo[k] = std::min(clo[k], centre);
            chi[k] = std::max(chi[k], centre);
        }
    }
    if (count <= kLeafSize) {
        node.first = first;
        node.count = count;
        m_nodes[static_cast<size_t>(self)] = node;
        return;
    }
    int axis = 0;
    for (int k = 1; k < 3; ++k)
        if (chi[k] - clo[k] > chi[axis] - clo[axis]) axis = k;
    const int half = count / 2;
    const auto begin = m_items.begin() + first;
    std::nth_element(begin, begin + half, begin + count, [axis](const Item& a, const Item& b) {
        return a.lo[axis] + a.hi[axis] < b.lo[axis] + b.hi[axis];
    });
    node.first = static_cast<int>(m_nodes.size());
    node.count = 0;
    m_nodes[static_cast<size_t>(self)] = node;
    m_nodes.resize(m_nodes.size() + 2);
    Build(node.first, first, half);
    Build(node.first + 1, first + half, count - half);
}

void GuideIndex::Try(int item, const p_3d& point, Best& best) const {
    const Item& it = m_items[static_cast<size_t>(item)];
    p_3d foot;
    double d;
    switch (it.kind) {
    case kLine:
        d = dist_p_line_3d(point, m_lines[it.index], foot, false);
        break;
    case kArc:
        d = DistPointToArc(point, m_arcs[it.index], m_arcViews[static_cast<size_t>(it.index)], foot);
        break;
    default:
        foot = m_points[it.index];
        d = PointDistance(point, foot);
        break;
    }
    if (d < best.distance || (d == best.distance && best.order >= 0 && it.order < best.order)) {
        best.distance = d;
        best.order = it.order;
        best.item = item;
        best.foot = foot;
    }
}

p_3d GuideIndex::Nearest(const p_3d& point) {
    Best best{kFarAway, -1, -1, {0.0, 0.0, 0.0}};
    for (int item : m_always) Try(item, point, best);
    if (m_last >= 0) Try(m_last, point, best);
    if (!m_nodes.empty()) {
        double limit2 = PruneLimit2(best.distance);
        // Nodes still to search, each with the squared distance to its box.
        struct Pending {
            int node;
            double distance2;
        } stack[128];
        int top = 0;
        stack[top++] = {0, BoxDistance2(m_nodes[0].lo, m_nodes[0].hi, point)};
        while (top > 0) {
            const Pending next = stack[--top];
            if (next.distance2 > limit2) continue;
            const Node& node = m_nodes[static_cast<size_t>(next.node)];
            if (node.count > 0) {
                for (int i = node.first; i < node.first + node.count; ++i) {
                    const Item& item = m_items[static_cast<size_t>(i)];
                    if (BoxDistance2(item.lo, item.hi, point) > limit2) continue;
                    Try(i, point, best);
                    limit2 = PruneLimit2(best.distance);
                }
                continue;
            }
            // The nearer child goes on top, so that it is searched first.
            const int a = node.first, b = node.first + 1;
            const double da = BoxDistance2(m_nodes[static_cast<size_t>(a)].lo, m_nodes[static_cast<size_t>(a)].hi, point);
            const double db = BoxDistance2(m_nodes[static_cast<size_t>(b)].lo, m_nodes[static_cast<size_t>(b)].hi, point);
            if (da <= db) {
                if (!(db > limit2)) stack[top++] = {b, db};
                if (!(da > limit2)) stack[top++] = {a, da};
            } else {
                if (!(da > limit2)) stack[top++] = {a, da};
                if (!(db > limit2)) stack[top++] = {b, db};
            }
        }
    }
    if (best.item >= 0) m_last = best.item;
    return best.foot;
}
