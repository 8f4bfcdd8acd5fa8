// A bounding-volume hierarchy over the guide elements: the nearest guide point without a scan of
// every element, to the bit the point that the plain scan answers.
#pragma once

#include <afxtempl.h>

#include <vector>

#include "TiltGeometry.h"

class GuideIndex {
public:
    // The lists must stay as they are while the index is used.
    GuideIndex(const CArray<l_3d>& lines, const CArray<a_3d>& arcs, const CArray<p_3d>& points);

    // As FindNearestGuidePointScan. Remembers the element it answers, whose distance bounds the
    // next search from the start (neighbouring moves mostly share their nearest element).
    p_3d Nearest(const p_3d& point);

private:
    enum Kind { kLine, kArc, kPoint };
    struct Item {
        double lo[3], hi[3];  // world box of every foot the element can give, padded for rounding
        int kind;
        int index;            // in its list
        int order;            // place in the plain scan: lines, then arcs, then points
    };
    struct Node {
        double lo[3], hi[3];
        int first;  // leaf: first item; inner node: first of its two children
        int count;  // items of a leaf; 0 for an inner node
    };
    struct Best {
        double distance;
        int order;  // -1: nothing found yet
        int item;
        p_3d foot;
    };

    void Build(int self, int first, int count);
    void Try(int item, const p_3d& point, Best& best) const;

    const CArray<l_3d>& m_lines;
    const CArray<a_3d>& m_arcs;
    const CArray<p_3d>& m_points;
    std::vector<ArcView> m_arcViews;
    std::vector<Item> m_items;   // the tree's items, leaf by leaf, then the unbounded ones
    std::vector<int> m_always;   // items with a box that is not finite: tried on every search
    std::vector<Node> m_nodes;
    int m_treeItems = 0;
    int m_last = -1;
};
