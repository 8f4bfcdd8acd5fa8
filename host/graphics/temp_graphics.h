// Temporary graphics as the host keeps them: objects with ids that the renderer draws on top.
#pragma once

#include <map>

#include "cam_graphics.h"

namespace camhost {

enum class TempKind { Point, Line, Arc, Axes };

struct TempItem {
    TempKind kind = TempKind::Point;
    int color = 15;
    p_3d point{};      // Point; Axes: origin
    l_3d line{};       // Line
    a_3d arc{};        // Arc (centre in the coordinates of arc.view)
    matrix_33 axes{};  // Axes: rows X, Y, Z
    double size = 0;   // Axes: fraction of the view height
};

// Every temporary item on screen by id, in the order they were added.
KELVO_EXPORT const std::map<int, TempItem>& TempItems();
// Null when no item has that id.
KELVO_EXPORT const TempItem* FindTempItem(int id);

}  // namespace camhost
