// Pictures of the host's graphics window: one plane, zoomed to what is visible, on white, read back
// from the host's OpenGL view. Each module builds it with its own fit size and capture square.
#pragma once

#include <afxwin.h>
#include <atlimage.h>
#include <gl/GL.h>

#include <cmath>
#include <cstring>

#include "cam_colors.h"
#include "cam_graphics.h"
#include "cam_input.h"
#include "cam_planes.h"
#include "cam_selection.h"
#include "cam_undo.h"

// FitSize: pixels that the visible geometry's box spans in its larger screen direction after the
// zoom; CaptureSize: side of the square read from the middle of the view.
template <int FitSize, int CaptureSize>
class CSnapShotT : public CImage {
public:
    // Records the graphics state, then makes the background white without gradient.
    CSnapShotT() {
        m_backColor = gr_back_color;
        m_gradientDirection = gradient_direction;
        m_gradientEndColor = gr_gradient_end_color;
        m_useGradient = UseGradientBkgnd();
        GetCurrentViewSetup(m_viewMatrix, m_viewCentre, m_viewHeight);
        MastercamPlanes& planes = Cnc::Globals::Planes::GetPlanes();
        m_cplaneId = planes.GetActivePlaneID(PlaneType::Construction);
        m_gviewId = planes.GetActivePlaneID(PlaneType::GraphicsView);
        gr_back_color = static_cast<unsigned char>(FindClosestColor(255, 255, 255, 255));
        SetUseGradientBkgnd(false);
    }
    ~CSnapShotT() override = default;

    // Shows the plane as the graphics view, zooms to the visible geometry and captures the square
    // around the view's middle.
    void TakeView(int planeId) {
        MastercamPlanes& planes = Cnc::Globals::Planes::GetPlanes();
        planes.SetActivePlane(PlaneType::GraphicsView, planeId);
        planes.SetActivePlane(PlaneType::Construction, PlaneType::GraphicsView);

        BBOX_PARAMS params;
        std::memset(&params, 0, sizeof params);
        reinterpret_cast<bool*>(&params)[0] = true;
        reinterpret_cast<bool*>(&params)[3] = true;
        reinterpret_cast<bool*>(&params)[80] = true;
        CncGaf::UtArray<DB_LIST_ENT*> entities(10);
        double box[6] = {0, 0, 0, 0, 0, 0};
        UndoTransStart();
        MakeBoundingBoxRectangular(params, box, entities, false, true);
        UndoTransTerminate();

        planes.SetActivePlane(PlaneType::Construction, m_cplaneId);
        set_clr_sel_bits_all(0, 4, 4, 129, 0x19058F, true, false);

        // The box is measured in whole pixels, and the zoom multiplies that rounding: a small box
        // would come out off centre and cut at the edge. After a large zoom the same box is measured
        // again on the k times finer pixels of the new view.
        if (ZoomToBox(box) > 2.0) ZoomToBox(box);

        const CRect view = GetCurrentViewCRect();
        const int cx = view.right / 2, cy = view.bottom / 2, s = CaptureSize / 2;
        Capture(CRect(cx - s, cy - s, cx + s, cy + s));

        planes.SetActivePlane(PlaneType::GraphicsView, m_gviewId);
    }

    // Reads the rectangle of the graphics view (window pixels) into the image, upright.
    void Capture(const CRect& rect) {
        const CRect view = GetCurrentViewCRect();
        if (!IsNull()) Destroy();
        const int w = rect.right - rect.left;
        const int h = rect.bottom - rect.top;
        if (!Create(w, h, 32)) return;
        RepaintGraphicsHidden();
        // No context current after the repaint: the host could not draw, and there is nothing to read.
        if (!wglGetCurrentContext()) {
            Destroy();
            return;
        }
        GLint alignment = 4;
        glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        // OpenGL counts rows from the view's bottom: the rectangle's bottom row is the image's last.
        for (int i = 0; i < h; ++i)
            glReadPixels(rect.left, view.bottom - rect.bottom + i, w, 1, GL_BGRA_EXT, GL_UNSIGNED_BYTE,
                         GetPixelAddress(0, h - 1 - i));
        glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    }

    // Background, gradient and view as they were when the object was made.
    void RestoreGraphics() {
        gr_back_color = m_backColor;
        SetUseGradientBkgnd(m_useGradient);
        if (m_useGradient) {
            gradient_direction = m_gradientDirection;
            gr_gradient_end_color = m_gradientEndColor;
            SetUseGradientBkgnd(m_useGradient);
        }
        SetGrView(m_viewMatrix);
        set_parms(m_viewCentre, m_viewHeight);
    }

private:
    // Centres the view on the box (view coordinates: x min, x max, y min, y max) and zooms it so that
    // the box spans FitSize pixels in its larger direction. Answers the zoom factor; a box without
    // extent (nothing visible, or no box) leaves the view as it is and answers 0.
    static double ZoomToBox(const double box[4]) {
        int ax = 0, ay = 0, bx = 0, by = 0;
        uu_to_scrn(box[0], box[2], &ax, &ay);
        uu_to_scrn(box[1], box[3], &bx, &by);
        const int dx = bx - ax;
        const int dy = by - ay;
        if (dx <= 0 && dy <= 0) return 0.0;
        const double k = std::fmin(FitSize / static_cast<double>(dx), FitSize / static_cast<double>(dy));
        p_2d centre;
        scrn_to_uu(ax + dx / 2, ay + dy / 2, &centre);
        set_parms(centre, get_wk_height() / k);
        return k;
    }

    unsigned char m_backColor;
    unsigned char m_gradientEndColor;
    short m_gradientDirection;
    bool m_useGradient;
    p_2d m_viewCentre;
    double m_viewHeight;
    matrix_33 m_viewMatrix;
    int m_gviewId;
    int m_cplaneId;
};
