// Matrix33: orientation matrices and the conversions between view and world coordinates.
#include "cam_types.h"

#include <cmath>

Matrix33::Matrix33() : matrix_33{{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}} {}

Matrix33::Matrix33(const P3D& xAxis, const P3D& yAxis, const P3D& zAxis) : matrix_33{} {
    SetRow(0, xAxis);
    SetRow(1, yAxis);
    SetRow(2, zAxis);
}

void Matrix33::SetRow(int row, const P3D& axis) {
    m[row][0] = axis.x;
    m[row][1] = axis.y;
    m[row][2] = axis.z;
}

// w = R^T v: the view's axes weighted by the point's view coordinates.
P3D Matrix33::ViewToWorld(const P3D& v) const {
    return GetRow(0) * v.x + GetRow(1) * v.y + GetRow(2) * v.z;
}

// v = R w: the world point projected on each of the view's axes.
P3D Matrix33::WorldToView(const P3D& w) const {
    return P3D(GetRow(0).Dot(w), GetRow(1).Dot(w), GetRow(2).Dot(w));
}

Matrix33 Matrix33::Transposed() const {
    Matrix33 t;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) t.m[r][c] = m[c][r];
    return t;
}

Matrix33 Matrix33::operator*(const Matrix33& b) const {
    Matrix33 p;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) p.m[r][c] = m[r][0] * b.m[0][c] + m[r][1] * b.m[1][c] + m[r][2] * b.m[2][c];
    return p;
}

// Turning about the own axis k by t keeps row k; the two other rows (i, j in right-handed order
// i -> j -> k) turn in their plane: i' = cos t i + sin t j, j' = -sin t i + cos t j.
Matrix33& Matrix33::RotateAboutAxis(int axis, double degrees) {
    if (axis < 0 || axis > 2) return *this;
    const int i = (axis + 1) % 3;
    const int j = (axis + 2) % 3;
    const double t = degrees * (M_PI / 180.0);
    const double c = std::cos(t);
    const double s = std::sin(t);
    const P3D ri = GetRow(i);
    const P3D rj = GetRow(j);
    SetRow(i, ri * c + rj * s);
    SetRow(j, ri * -s + rj * c);
    return *this;
}

bool Matrix33::IsEqual(const Matrix33& other, double tolerance) const {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (!(std::fabs(m[r][c] - other.m[r][c]) <= tolerance)) return false;
    return true;
}

bool Matrix33::IsOrthonormal(double tolerance) const {
    const P3D x = GetRow(0), y = GetRow(1), z = GetRow(2);
    auto near = [tolerance](double a, double b) { return std::fabs(a - b) <= tolerance; };
    if (!near(x.Dot(x), 1.0) || !near(y.Dot(y), 1.0) || !near(z.Dot(z), 1.0)) return false;
    if (!near(x.Dot(y), 0.0) || !near(y.Dot(z), 0.0) || !near(z.Dot(x), 0.0)) return false;
    const P3D xy = x.Cross(y);
    return near(xy.x, z.x) && near(xy.y, z.y) && near(xy.z, z.z);
}
