// The host's geometry and entity records: points, matrices, lines, arcs, entities, list nodes.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include <windows.h>

// 2D point of the host (screen-independent, in the host's units).
struct p_2d {
    double x;
    double y;
};

// 3D point and vector record. Plain data, so that it can live inside ent's geometry union.
struct p_3d {
    double x;
    double y;
    double z;

    // Component 0, 1 or 2; any other index reads z.
    double& operator[](int i) { return i == 0 ? x : i == 1 ? y : z; }
    double operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }
};

// 3D point class over p_3d: vector arithmetic for the modules' geometry.
struct P3D : p_3d {
    constexpr P3D() : p_3d{0.0, 0.0, 0.0} {}
    constexpr P3D(double px, double py, double pz) : p_3d{px, py, pz} {}
    constexpr P3D(const p_3d& p) : p_3d(p) {}

    P3D operator+(const P3D& o) const { return {x + o.x, y + o.y, z + o.z}; }
    P3D operator-(const P3D& o) const { return {x - o.x, y - o.y, z - o.z}; }
    P3D operator-() const { return {-x, -y, -z}; }
    P3D operator*(double k) const { return {x * k, y * k, z * k}; }
    P3D operator/(double k) const { return {x / k, y / k, z / k}; }
    P3D& operator+=(const P3D& o) { x += o.x; y += o.y; z += o.z; return *this; }
    P3D& operator-=(const P3D& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    P3D& operator*=(double k) { x *= k; y *= k; z *= k; return *this; }

    double Dot(const P3D& o) const { return x * o.x + y * o.y + z * o.z; }
    P3D Cross(const P3D& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    double Magnitude() const { return std::sqrt(Dot(*this)); }
    // Unit vector; the zero vector stays zero.
    P3D Normalized() const {
        const double len = Magnitude();
        return len == 0.0 ? P3D() : *this / len;
    }
    // Angle between the two vectors in radians, 0 to pi: atan2(|a x b|, a . b), which stays
    // accurate near 0 and pi where acos of the normalised dot product does not. 0 for a zero vector.
    double v_angle_3D(const P3D& o) const { return std::atan2(Cross(o).Magnitude(), Dot(o)); }
};

inline P3D operator*(double k, const P3D& p) { return p * k; }

// 3x3 orientation of a plane or view: row 0, 1, 2 are its X, Y and Z axes in world coordinates.
struct matrix_33 {
    double m[3][3];

    double* operator[](int row) { return m[row]; }
    const double* operator[](int row) const { return m[row]; }
};

// Matrix class over matrix_33. With R the matrix and its rows X, Y, Z (orthonormal):
//   view -> world:  w = R^T v = v.x X + v.y Y + v.z Z
//   world -> view:  v = R w   = (w . X, w . Y, w . Z)
struct KELVO_EXPORT Matrix33 : matrix_33 {
    // The identity: the world's own axes (the top view).
    Matrix33();
    Matrix33(const matrix_33& mat) : matrix_33(mat) {}
    Matrix33(const P3D& xAxis, const P3D& yAxis, const P3D& zAxis);

    P3D GetRow(int row) const { return P3D(m[row][0], m[row][1], m[row][2]); }
    void SetRow(int row, const P3D& axis);

    P3D ViewToWorld(const P3D& v) const;
    P3D WorldToView(const P3D& w) const;
    Matrix33 Transposed() const;
    // Product A * B (apply B first when used on column vectors).
    Matrix33 operator*(const Matrix33& b) const;

    // Turns the axes about the matrix's own axis 0 (X), 1 (Y) or 2 (Z) by angle degrees,
    // counter-clockwise seen from the tip of that axis. About Z by t:
    //   X' = cos t X + sin t Y,   Y' = -sin t X + cos t Y,   Z' = Z.
    // Any other axis number leaves the matrix as it is.
    Matrix33& RotateAboutAxis(int axis, double degrees);

    // Every element within tolerance of the other's.
    bool IsEqual(const Matrix33& other, double tolerance = 1e-9) const;
    // Rows of unit length, pairwise perpendicular and right-handed (X x Y = Z), within tolerance.
    bool IsOrthonormal(double tolerance = 1e-6) const;
};

// Line: both end points in world coordinates.
struct l_3d {
    p_3d ep1;
    p_3d ep2;
};

// Arc: end points in world coordinates; centre in the coordinates of the arc's view; radius;
// start angle and sweep in radians (a negative sweep runs clockwise); view number.
// The end points follow from the rest: ep1 = view_to_world(c + r (cos sa, sin sa, 0)),
// ep2 the same at sa + sw.
struct a_3d {
    p_3d ep1;
    p_3d ep2;
    p_3d c;
    double r;
    double sa;
    double sw;
    short view;
};

// Curve and mesh data live in the host; an entity record points at its immutable copy.
struct SplineCurve {
    int degree = 3;
    std::vector<p_3d> points;     // control points, world coordinates
    std::vector<double> knots;    // points.size() + degree + 1 values, or empty for a uniform clamped curve
    std::vector<double> weights;  // one per point, or empty for a non-rational curve
};

struct MeshSurface {
    std::vector<p_3d> vertices;                  // world coordinates
    std::vector<std::uint32_t> triangles;        // three vertex indices per triangle, counter-clockwise seen from outside
};

struct sp_3d {
    const SplineCurve* curve;
};

struct mesh_3d {
    const MeshSurface* mesh;
};

struct operation;  // cam_operations.h

// Entity kinds. A kind is a single bit, so that an entity mask (0x19058F, 0x1F1FFF) is a set of kinds.
enum : int {
    ENT_POINT = 1,
    ENT_LINE = 2,
    ENT_ARC = 4,
    ENT_SPLINE = 128,
    ENT_MESH = 0x80000,
    ENT_OPERATION = 0x1000000,  // an operation's database entity (TpPartOpList), never in the entity list
};

// Selection bits of ent::sel. The host's own choice of meanings:
//   SEL_MOVED (1), SEL_COPIED (2): the originals that a transform left behind (moved, copied);
//       a caller that wants them gone walks get_ent with mode 3 and deletes them.
//   SEL_SELECTED (4): the entity is selected (highlighted); get_ent mode 4 walks these.
//   SEL_RESULT (8): the entity is a result of the last transform.
//   SEL_USER (1024): free for an add-in's own marking, never set by the host itself.
enum : unsigned {
    SEL_MOVED = 1,
    SEL_COPIED = 2,
    SEL_SELECTED = 4,
    SEL_RESULT = 8,
    SEL_USER = 1024,
};

// Entity record: a copy of what the database holds for one entity. Plain data: callers zero it
// with memset and copy it freely; curve and mesh data are reached through the geometry pointer.
struct ent {
    int kind;               // ENT_POINT, ENT_LINE, ENT_ARC, ENT_SPLINE, ENT_MESH
    int id;                 // unique in the part, never reused while the part is open
    int level;              // level number, 1 and up
    unsigned char color;    // colour index into the 256-entry colour table
    unsigned char flag;     // marker bits for add-ins; bit 0 with sub_kind 5 on an arc marks a reference point
    short sub_kind;         // refines the kind (0 for plain geometry)
    unsigned sel;           // selection bits, see SEL_*
    int attrib;             // line style (bits 0-7), line width (bits 8-15), point style (bits 16-23)
    union {
        p_3d pt;
        l_3d li;
        a_3d ar;
        sp_3d sp;
        mesh_3d mesh;
        operation* op;  // ENT_OPERATION: the host's working copy of the operation
    } u;
};

// Node of the part's entity list, in database order. The node and its record belong to the
// database; a node stays valid until the part is closed, also after its entity was deleted.
struct DB_LIST_ENT {
    DB_LIST_ENT* next;
    DB_LIST_ENT* prev;
    ent* eptr;
    unsigned char deleted;  // 1 once the entity is no longer in the part
};

// View number: keeps values from -8 up; lower values become 0 (the world's own coordinates).
class ViewNo {
public:
    ViewNo(int number = 0) : m_number(static_cast<short>(number < -8 ? 0 : number)) {}
    operator short() const { return m_number; }
    short Get() const { return m_number; }

private:
    short m_number;
};
