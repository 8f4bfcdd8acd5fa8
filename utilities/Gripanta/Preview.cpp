// The holder's preview: the silhouette (the profile and its mirror image about the axis) on a grey
// gradient, shaded white along the axis to black at the outline, drawn with GDI+.
#include <gdiplus.h>

#include <cmath>

#include "ModelessDialog.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

void ModelessDialog::DrawPreview() {
    CWnd* area = GetDlgItem(IDC_PREVIEW);
    if (!area) return;
    GpGraphics* graphics = nullptr;
    GdipCreateFromHWND(area->m_hWnd, &graphics);
    CRect client;
    area->GetClientRect(&client);
    const int w = client.Width(), h = client.Height();

    const PointF top{0.0f, 0.0f}, bottom{0.0f, static_cast<REAL>(h)};
    GpLineGradient* background = nullptr;
    GdipCreateLineBrush(&top, &bottom, 0xffa5a5a5, 0xfffafafa, WrapModeTile, &background);
    GdipFillRectangleI(graphics, background, 0, 0, w, h);

    if (!m_profile.empty()) {
        GpPen* pen = nullptr;
        GdipCreatePen1(0xff000000, 1.0f, UnitWorld, &pen);

        // The profile down one side of the axis, then its mirror image back up the other.
        GpPath* path = nullptr;
        GdipCreatePath(FillModeAlternate, &path);
        for (const ProfileSegment& s : m_profile)
            GdipAddPathLine(path, static_cast<REAL>(s.li.e1.x), static_cast<REAL>(s.li.e1.y),
                            static_cast<REAL>(s.li.e2.x), static_cast<REAL>(s.li.e2.y));
        for (auto s = m_profile.rbegin(); s != m_profile.rend(); ++s)
            GdipAddPathLine(path, static_cast<REAL>(-s->li.e2.x), static_cast<REAL>(s->li.e2.y),
                            static_cast<REAL>(-s->li.e1.x), static_cast<REAL>(s->li.e1.y));
        GdipClosePathFigure(path);

        // Scaled to fill 90 % of the area about the origin, so that the axis stays at x = 0.
        RectF bounds{};
        GdipGetPathWorldBounds(path, &bounds, nullptr, nullptr);
        double scale = 0.0;
        if (bounds.Width > 0.0f && bounds.Height > 0.0f)
            scale = std::fmin(0.9 * w / bounds.Width, 0.9 * h / bounds.Height);
        else if (bounds.Width > 0.0f || bounds.Height > 0.0f)
            scale = bounds.Width > 0.0f ? 0.9 * w / bounds.Width : 0.9 * h / bounds.Height;
        GpMatrix* matrix = nullptr;
        GdipCreateMatrix(&matrix);
        // A silhouette of no size at all has nothing to show.
        if (scale > 0.0 && std::isfinite(scale)) {
            GdipScaleMatrix(matrix, static_cast<REAL>(scale), static_cast<REAL>(scale), MatrixOrderAppend);
            GdipTransformPath(path, matrix);

            // The axis on the middle column, the silhouette centred from top to bottom.
            GdipGetPathWorldBounds(path, &bounds, nullptr, nullptr);
            GdipSetMatrixElements(matrix, 1.0f, 0.0f, 0.0f, 1.0f, static_cast<REAL>(w / 2),
                                  static_cast<REAL>((h - bounds.Height) * 0.5 - bounds.Y));
            GdipTransformPath(path, matrix);

            GdipSetSmoothingMode(graphics, SmoothingModeAntiAlias);
            GpPathGradient* shade = nullptr;
            GdipCreatePathGradientFromPath(path, &shade);
            GdipSetPathGradientCenterColor(shade, 0xffffffff);
            ARGB outline = 0xff000000;
            INT colours = 1;
            GdipSetPathGradientSurroundColorsWithCount(shade, &outline, &colours);
            GdipSetPathGradientFocusScales(shade, 0.1f, 1.0f);
            GdipFillPath(graphics, shade, path);
            GdipDrawPath(graphics, pen, path);
            GdipDeleteBrush(shade);
        }
        GdipDeleteMatrix(matrix);
        GdipDeletePath(path);
        GdipDeletePen(pen);
    }
    GdipDeleteBrush(background);
    GdipDeleteGraphics(graphics);
}
