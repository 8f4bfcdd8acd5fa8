// Shared set-up of the graphics view tests: a fresh part and a fresh view per test, and pixel helpers.
#pragma once

#include <cstdint>
#include <vector>

#include "cam_graphics.h"
#include "graphics/view.h"
#include "part_fixture.h"

namespace graphicstest {

struct Rgb {
    int r, g, b;
};

inline Rgb Channels(std::uint32_t argb) {
    return Rgb{static_cast<int>(argb >> 16 & 0xFF), static_cast<int>(argb >> 8 & 0xFF), static_cast<int>(argb & 0xFF)};
}

// The pixel of the top-first picture at a screen position (counted from the bottom-left).
inline Rgb ScreenPixel(const std::vector<std::uint32_t>& pixels, int sx, int sy) {
    const CRect view = GetCurrentViewCRect();
    const int row = view.bottom - 1 - sy;
    if (sx < 0 || sx >= view.right || row < 0 || row >= view.bottom) return Rgb{-1, -1, -1};
    return Channels(pixels[static_cast<size_t>(row) * view.right + sx]);
}

// The pixel where a view point is drawn.
inline Rgb PixelAt(const std::vector<std::uint32_t>& pixels, double x, double y) {
    int sx = 0, sy = 0;
    uu_to_scrn(x, y, sx, sy);
    return ScreenPixel(pixels, sx, sy);
}

inline bool IsWhite(const Rgb& c) { return c.r == 255 && c.g == 255 && c.b == 255; }
// Mostly red: the shaded faces of a red (colour 4) mesh, or a red curve.
inline bool IsReddish(const Rgb& c) { return c.r > 100 && c.g < 40 && c.b < 40; }

// A square mesh of two triangles in the world XY plane.
inline MeshSurface Square(double x0, double y0, double size, double z = 0) {
    MeshSurface m;
    m.vertices = {{x0, y0, z}, {x0 + size, y0, z}, {x0 + size, y0 + size, z}, {x0, y0 + size, z}};
    m.triangles = {0, 1, 2, 0, 2, 3};
    return m;
}

inline DB_LIST_ENT* AddMesh(const MeshSurface& mesh, int color = 4, int level = 1) {
    ent e{};
    e.kind = ENT_MESH;
    e.level = level;
    e.color = static_cast<unsigned char>(color);
    e.u.mesh.mesh = &mesh;
    return camhost::CurrentPart().AddEntity(e, false);
}

// A white view without gradient or grid, centred at (cx, cy) showing `height` units.
inline void PlainView(double cx, double cy, double height) {
    gr_back_color = 15;
    SetUseGradientBkgnd(false);
    ShowGridOff(0);
    set_parms(p_2d{cx, cy}, height);
}

class GraphicsTest : public parttest::NewPartTest {
protected:
    void SetUp() override {
        NewPartTest::SetUp();
        camhost::ResetGraphicsView();
    }
    void TearDown() override {
        camhost::ResetGraphicsView();
        NewPartTest::TearDown();
    }
};

}  // namespace graphicstest
