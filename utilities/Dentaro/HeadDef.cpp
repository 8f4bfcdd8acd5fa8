// The built-in example head and the archive form of an axis.
#include "HeadDef.h"

// Builds the example head with all seven fields of each axis set, and moves one axis into or out
// of an MFC archive.
HeadDef ExampleHead() {
    HeadDef head;
    head.name = _T("MTE - KT4200");
    head.a.name = _T("A");
    head.a.x = 0.0;
    head.a.y = 0.707107;
    head.a.z = 0.707107;
    head.a.step = 2.5;
    head.a.min = -180.0;
    head.a.max = 180.0;
    head.b.name = _T("B");
    head.b.x = 0.0;
    head.b.y = 1.0;
    head.b.z = 0.0;
    head.b.step = 1.0;
    head.b.min = -180.0;
    head.b.max = 180.0;
    return head;
}

void SerializeAxis(AxisDef& axis, CArchive& ar) {
    // Both branches keep one field order, so an axis stored here loads back into the same fields.
    if (ar.IsStoring())
        ar << axis.name << axis.x << axis.y << axis.z << axis.step << axis.min << axis.max;
    else
        ar >> axis.name >> axis.x >> axis.y >> axis.z >> axis.step >> axis.min >> axis.max;
}
