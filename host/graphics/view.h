// The host's graphics view as the host program and tests reach it: size, fitting, pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cam_graphics.h"

namespace camhost {

// The view's pixel size, a setting of the simulated machine: 1001 x 800 unless changed.
// Sizes below 1 or above 8192 pixels are refused (false, nothing changes).
KELVO_EXPORT bool SetGraphicsViewSize(int width, int height);
// Zooms and centres the view so that the visible entities fill most of it; the view is unchanged
// when nothing is visible.
KELVO_EXPORT void FitGraphicsView();
// Draws the view and answers its pixels as 0xAARRGGBB, top row first (width x height values); all
// zero when the view cannot be drawn.
KELVO_EXPORT std::vector<std::uint32_t> GraphicsViewPixels();
// Draws the view and saves it as a PNG file; false (with why) when the view cannot be drawn (the
// graphics library cannot be loaded) or the file cannot be written.
KELVO_EXPORT bool SaveGraphicsView(const std::string& path, std::string* why = nullptr);
// The part's planes call this when a plane becomes the graphics view: the view takes its orientation.
void ShowGraphicsViewPlane(const Matrix33& matrix);
// Back to the view of a new session: top view, default background and gradient, no grid.
KELVO_EXPORT void ResetGraphicsView();

}  // namespace camhost
