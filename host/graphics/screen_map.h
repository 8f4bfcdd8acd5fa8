// The graphics window's screen mapping: which point of the graphics view each pixel shows.
#pragma once

#include <windows.h>

#include "cam_types.h"

namespace camhost {

// The graphics window: a viewport of fixed pixel size showing the active graphics view (the view
// of plane type 2) around a centre, with a given view height in part units. Pixels run from the
// top-left corner, y downwards; the centre sits at pixel (width / 2, height / 2).
struct GraphicsViewport {
    int width = 1001;
    int height = 800;
    p_2d centre{0.0, 0.0};     // in the graphics view's coordinates
    double viewHeight = 80.0;  // part units across the window's height

    double UnitsPerPixel() const { return viewHeight / height; }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

KELVO_EXPORT GraphicsViewport& Viewport();

// The pixel that shows the graphics-view point (x, y), rounded to the nearest pixel, and the
// graphics-view point at the middle of a pixel:
//   px = width / 2 + (x - cx) / s,   py = height / 2 - (y - cy) / s,   s = units per pixel.
KELVO_EXPORT POINT ViewToScreen(const p_2d& view);
KELVO_EXPORT p_2d ScreenToView(const POINT& screen);

}  // namespace camhost
