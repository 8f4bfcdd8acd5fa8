// GDI+ flat functions: graphics on a window, brushes (solid colour gradients along a line and
// from a path's boundary to its centre), pens, paths of straight lines and matrices.
// Every call answers GdiplusNotInitialized while the library is not started, and InvalidParameter
// for a null or unknown object.
#pragma once

#include "gdiplus.h"

namespace Gdiplus {
namespace DllExports {

extern "C" {

// ---- graphics ----
// A graphics object that draws into the client area of the window (origin at its top-left corner,
// one unit a pixel). Its drawings stay in the window's pixels after the object is deleted.
GpStatus WINAPI GdipCreateFromHWND(HWND hwnd, GpGraphics** graphics);
GpStatus WINAPI GdipDeleteGraphics(GpGraphics* graphics);
// AntiAlias and HighQuality smooth the edges of fills and lines; the other modes do not.
GpStatus WINAPI GdipSetSmoothingMode(GpGraphics* graphics, SmoothingMode mode);
GpStatus WINAPI GdipGetSmoothingMode(GpGraphics* graphics, SmoothingMode* mode);
GpStatus WINAPI GdipFillRectangleI(GpGraphics* graphics, GpBrush* brush, INT x, INT y, INT width, INT height);
GpStatus WINAPI GdipFillRectangle(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width, REAL height);
// Fills the path's figures by its fill mode (closing open ones), and draws its lines with the pen.
GpStatus WINAPI GdipFillPath(GpGraphics* graphics, GpBrush* brush, GpPath* path);
GpStatus WINAPI GdipDrawPath(GpGraphics* graphics, GpPen* pen, GpPath* path);

// ---- brushes ----
// Colour color1 at point1 to color2 at point2, constant across; wrap mode Tile repeats it beyond
// the points, Clamp keeps the end colours.
GpStatus WINAPI GdipCreateLineBrush(const GpPointF* point1, const GpPointF* point2, ARGB color1, ARGB color2,
                                    GpWrapMode wrapMode, GpLineGradient** lineGradient);
// Colours from the path's boundary (the surround colours) to its centre point (the centroid of the
// boundary's area). Centre colour white, surround colour white and focus scales 0 until set.
GpStatus WINAPI GdipCreatePathGradientFromPath(const GpPath* path, GpPathGradient** polyGradient);
GpStatus WINAPI GdipSetPathGradientCenterColor(GpPathGradient* brush, ARGB color);
// One colour for every boundary point, or one per boundary point; *count becomes the number taken.
// More colours than boundary points: InvalidParameter.
GpStatus WINAPI GdipSetPathGradientSurroundColorsWithCount(GpPathGradient* brush, const ARGB* color, INT* count);
// The centre colour fills the boundary shrunk towards the centre by these factors (x across, y
// along); the blend runs from there to the boundary. Factors lie in 0 to 1.
GpStatus WINAPI GdipSetPathGradientFocusScales(GpPathGradient* brush, REAL xScale, REAL yScale);
GpStatus WINAPI GdipDeleteBrush(GpBrush* brush);

// ---- pens ----
GpStatus WINAPI GdipCreatePen1(ARGB color, REAL width, GpUnit unit, GpPen** pen);
GpStatus WINAPI GdipDeletePen(GpPen* pen);

// ---- paths ----
GpStatus WINAPI GdipCreatePath(GpFillMode brushMode, GpPath** path);
GpStatus WINAPI GdipDeletePath(GpPath* path);
// A line in the open figure: it joins the figure's last point when it starts elsewhere.
GpStatus WINAPI GdipAddPathLine(GpPath* path, REAL x1, REAL y1, REAL x2, REAL y2);
// Closes the open figure; the next line starts a new one.
GpStatus WINAPI GdipClosePathFigure(GpPath* path);
GpStatus WINAPI GdipGetPointCount(GpPath* path, INT* count);
// The bounds of the path's points, transformed by the matrix when one is given; a pen widens them
// by half its width.
GpStatus WINAPI GdipGetPathWorldBounds(GpPath* path, GpRectF* bounds, const GpMatrix* matrix, const GpPen* pen);
GpStatus WINAPI GdipTransformPath(GpPath* path, GpMatrix* matrix);

// ---- matrices: x' = m11 x + m21 y + dx, y' = m12 x + m22 y + dy ----
GpStatus WINAPI GdipCreateMatrix(GpMatrix** matrix);
GpStatus WINAPI GdipCreateMatrix2(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy, GpMatrix** matrix);
GpStatus WINAPI GdipSetMatrixElements(GpMatrix* matrix, REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy);
GpStatus WINAPI GdipScaleMatrix(GpMatrix* matrix, REAL scaleX, REAL scaleY, GpMatrixOrder order);
GpStatus WINAPI GdipTranslateMatrix(GpMatrix* matrix, REAL offsetX, REAL offsetY, GpMatrixOrder order);
GpStatus WINAPI GdipDeleteMatrix(GpMatrix* matrix);

}  // extern "C"

}  // namespace DllExports
}  // namespace Gdiplus
