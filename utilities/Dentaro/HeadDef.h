// The indexing head: two rotary axes that lock on a fixed grid of angles, and its archive form.
#pragma once

#include <afxwin.h>

// One rotary axis: its name, direction (any length), angle step and range in degrees.
struct AxisDef {
    CString name;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double step = 0.0;
    double min = 0.0;
    double max = 0.0;
};

// A two-axis head: the name, then axis A and axis B.
struct HeadDef {
    CString name;
    AxisDef a;
    AxisDef b;
};

// The head every head-selection dialog starts with. 0.707107 is that decimal, not sqrt(1/2).
HeadDef ExampleHead();

// Writes or reads one axis by the archive's direction: name, x, y, z, step, min, max.
void SerializeAxis(AxisDef& axis, CArchive& ar);
