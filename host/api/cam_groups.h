// The part's machining groups: machine groups (machine kind, stock, stock plane) and the operation
// groups inside them, with the calls that reach the current machine group and a group by id.
#pragma once

#include <cstdint>

#include <windows.h>
#include <afx/cstring.h>

#include "cam_types.h"

// Where the origin of a box stock lies (the stock's own view; X, Y, Z are the sizes). Values 11
// to 255 may be stored; readers treat them as AnchorTopCenter.
enum StockOriginAnchor : std::uint8_t {
    AnchorTopCenter = 0,
    AnchorTopMinXMinY = 1,
    AnchorTopMinXMaxY = 2,
    AnchorTopMaxXMaxY = 3,
    AnchorTopMaxXMinY = 4,
    AnchorBottomMinXMinY = 5,
    AnchorBottomMinXMaxY = 6,
    AnchorBottomMaxXMaxY = 7,
    AnchorBottomMaxXMinY = 8,
    AnchorCenter = 9,
    AnchorBottomCenter = 10,
};

// Stock shapes of StockDefinition::shape; any other value is no usable stock.
enum : std::int32_t {
    STOCK_BOX = 0,
    STOCK_CYLINDER = 1,
};

// A machine group's stock, plain data that callers copy whole. Layout (little-endian, 64 bytes):
//   0  x_size   f64  X extent of a box; diameter of a cylinder
//   8  y_size   f64  Y extent of a box; length of a cylinder
//  16  z_size   f64  Z extent (height) of a box
//  24  origin   3 x f64  the stock origin, in the coordinates of the stock's own view
//  48  shape    i32  STOCK_BOX, STOCK_CYLINDER, or anything else (no usable stock)
//  52  CylinderOriginPosition  u8  where the origin lies on a cylinder's axis (its Z axis):
//                   0 top end, 1 middle, any other value bottom end
//  53  StockOriginAnchor       u8  where the origin lies on a box (enum StockOriginAnchor)
//  54  10 bytes, zero
// A new machine group's stock is a box of size 0, which counts as no stock.
struct StockDefinition {
    double x_size;
    double y_size;
    double z_size;
    p_3d origin;
    std::int32_t shape;
    std::uint8_t CylinderOriginPosition;
    std::uint8_t StockOriginAnchor;
    std::uint8_t reserved[10];
};
static_assert(sizeof(StockDefinition) == 64, "StockDefinition keeps its documented layout");

// The plane of a machine group's stock: its orientation (rows X, Y, Z in world coordinates; the
// stock's own view), origin in world coordinates and the number of the view with that orientation.
// Plain data, copied whole. Layout: matrix 72 bytes, origin 24, view i16 at 96, 6 bytes zero.
struct StockPlaneData {
    matrix_33 matrix;
    p_3d origin;
    short view;
    std::uint8_t reserved[6];
};
static_assert(sizeof(StockPlaneData) == 104, "StockPlaneData keeps its documented layout");

// Machine kinds of a machine group (the host's numbering): 0 mill, 1 lathe, 2 wire, 5 router.
// Other values are kept as they are.
enum : std::uint8_t {
    MACHINE_MILL = 0,
    MACHINE_LATHE = 1,
    MACHINE_WIRE = 2,
    MACHINE_ROUTER = 5,
};

// A group of the part's group tree. Machine groups sit at the top (parent 0); every operation
// group (toolpath group) belongs to one machine group. The record belongs to the host; callers
// may change name, machine kind, stock and stock plane in place.
struct op_group {
    int id;                  // 1 and up, unique among the part's groups
    int parent;              // operation group: id of its machine group; machine group: 0
    bool machine;            // true for a machine group
    CString name;
    std::uint8_t machine_kind;  // machine groups only; MACHINE_*
    StockDefinition stock;       // machine groups only
    StockPlaneData stock_plane;  // machine groups only; a new group's is the top view at the origin
};

// The part's groups in creation order (machine and operation groups together).
class KELVO_EXPORT TpGrpList {
public:
    std::int64_t GetSize() const;
    // Null for an index outside 0 .. GetSize() - 1.
    op_group* GetAt(std::int64_t index) const;
    // The first group in creation order that holds the id; null when none does. A caller may
    // write a group over whole or give it another id: the list reads back the groups it handed
    // out at the next lookup, so they are found by the id they then hold.
    op_group* GetGroupPtr(int id) const;
};

class KELVO_EXPORT TpGrpMgr {
public:
    TpGrpList& GetMainGrpList();
};

namespace Cnc { namespace Globals { namespace Database {
// The current part's group manager; fetch it again after a part is opened.
KELVO_EXPORT TpGrpMgr& MainGrpMgr();
}}}

namespace Cnc { namespace OpMgr { namespace OpGroupsAPI {
// The group of that id in the list (as TpGrpList::GetGroupPtr), or null.
KELVO_EXPORT op_group* GetGroupPtr(TpGrpList& list, int id);
}}}

// group null: the part's current machine group, or null when the part has none. A group: the
// machine group that holds it (a machine group answers itself), or null.
KELVO_EXPORT op_group* GroupsMachineGroup(op_group* group);
