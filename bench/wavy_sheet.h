// The wavy sheet the mesh benchmarks measure: a columns x rows grid of 0.1 cells, 2 triangles a cell.
#pragma once

#include <cmath>
#include <cstdint>

#include "cam_types.h"

inline MeshSurface WavySheet(int columns, int rows) {
    MeshSurface mesh;
    const int n = columns + 1;
    mesh.vertices.reserve(size_t(n) * (rows + 1));
    for (int j = 0; j <= rows; ++j)
        for (int i = 0; i <= columns; ++i)
            mesh.vertices.push_back({i * 0.1, j * 0.1, 2.0 * std::sin(i * 0.05) * std::cos(j * 0.07)});
    mesh.triangles.reserve(size_t(columns) * rows * 6);
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            const std::uint32_t a = j * n + i, b = a + 1, c = a + n, d = c + 1;
            mesh.triangles.insert(mesh.triangles.end(), {a, b, d, a, d, c});
        }
    return mesh;
}
