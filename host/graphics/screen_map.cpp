// The graphics window's screen mapping between pixels and the graphics view.
#include "graphics/screen_map.h"

#include <cmath>

#include "cam_input.h"

namespace camhost {

GraphicsViewport& Viewport() {
    static auto* viewport = new GraphicsViewport;
    return *viewport;
}

POINT ViewToScreen(const p_2d& view) {
    const GraphicsViewport& v = Viewport();
    const double s = v.UnitsPerPixel();
    const double px = v.width / 2 + (view.x - v.centre.x) / s;
    const double py = v.height / 2 - (view.y - v.centre.y) / s;
    // Far outside the window the position is pinned, so it still fits a pixel coordinate.
    auto pixel = [](double p) { return static_cast<LONG>(std::lround(std::fmax(-1e9, std::fmin(1e9, p)))); };
    return POINT{pixel(px), pixel(py)};
}

p_2d ScreenToView(const POINT& screen) {
    const GraphicsViewport& v = Viewport();
    const double s = v.UnitsPerPixel();
    return p_2d{v.centre.x + (screen.x - v.width / 2) * s, v.centre.y - (screen.y - v.height / 2) * s};
}

}  // namespace camhost

void uu_to_scrn(double x, double y, int* sx, int* sy) {
    const POINT p = camhost::ViewToScreen(p_2d{x, y});
    if (sx) *sx = static_cast<int>(p.x);
    if (sy) *sy = static_cast<int>(p.y);
}

void scrn_to_uu(int sx, int sy, p_2d* uu) {
    if (uu) *uu = camhost::ScreenToView(POINT{sx, sy});
}
