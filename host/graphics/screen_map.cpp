// The graphics window's screen mapping between pixels and the graphics view.
#include "graphics/screen_map.h"

#include <cmath>

#include "cam_graphics.h"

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

// Screen pixels count up from the bottom, as OpenGL counts them (window pixels count down): the
// pixel that holds the point, and the point at a pixel's corner.
void uu_to_scrn(double x, double y, int* sx, int* sy) {
    const camhost::GraphicsViewport& v = camhost::Viewport();
    const double s = v.UnitsPerPixel();
    auto pixel = [](double p) {
        return static_cast<int>(std::floor(std::isfinite(p) ? std::fmax(-1e9, std::fmin(1e9, p)) : p > 0 ? 1e9 : -1e9));
    };
    if (sx) *sx = pixel(v.width / 2 + (x - v.centre.x) / s);
    if (sy) *sy = pixel(v.height - v.height / 2 + (y - v.centre.y) / s);
}

void scrn_to_uu(int sx, int sy, p_2d* uu) {
    const camhost::GraphicsViewport& v = camhost::Viewport();
    const double s = v.UnitsPerPixel();
    if (uu) *uu = p_2d{v.centre.x + (sx - v.width / 2) * s, v.centre.y + (sy - (v.height - v.height / 2)) * s};
}
