// The host's graphics window as the modules reach it: temporary graphics and repaints.
#pragma once

#include <windows.h>
#include <afxwin.h>

#include <cstddef>

#include "cam_types.h"

// Temporary graphics: drawn over the part until removed, never stored in it. Every add answers the
// new item's id (1 and up, never reused in a session) or -1. Colours are indices into the part's
// colour table; the sketching calls draw in colour 15 unless told otherwise.

// Temporary axes at origin in the orientation of matrix (rows: X, Y, Z), drawn at a size relative
// to the window (size x the view height); the id of the temporary item, or -1.
KELVO_EXPORT int GrTempAddAxes(const matrix_33& matrix, const p_3d& origin, double size);
// A point marker at a world point.
KELVO_EXPORT int GrTempAddPoint(const p_3d& point, int color = 15);
// A line between two world points.
KELVO_EXPORT int GrTempAddLine(const l_3d& line, int color = 15);
// An arc as the host's arc record describes it (centre in the coordinates of its view); -1 when
// the part lacks the arc's view or the radius is not positive.
KELVO_EXPORT int GrTempAddArc(const a_3d& arc, int color = 15);
// Give an existing temporary line or arc new geometry; false when the id is not a line
// (an arc) on screen or the new arc is not drawable, which leaves the item as it was.
KELVO_EXPORT bool GrTempUpdateLine(int id, const l_3d& line);
KELVO_EXPORT bool GrTempUpdateArc(int id, const a_3d& arc);
// repaint: redraw the graphics window at once.
KELVO_EXPORT void GrTempRemove(int id, bool repaint = false);
KELVO_EXPORT void GrTempRemoveAll();
// The number of temporary items on screen (for the host's own checks and tests).
KELVO_EXPORT int GrTempCount();
KELVO_EXPORT void RepaintGraphics(bool hidden = false);

// ---- the graphics view ----
// An orthographic view of the part: the view matrix (rows X, Y, Z of the view in world coordinates)
// turns world points into view points; the view shows `height` part units top to bottom around
// `centre` (view x, y). The view's size, centre and height are the graphics window's viewport
// (graphics/screen_map.h).

// Background colour and gradient end colour: indices into the part's colour table.
extern KELVO_EXPORT unsigned char gr_back_color;
extern KELVO_EXPORT unsigned char gr_gradient_end_color;
// Where the gradient runs from the background colour to the end colour: 0 top to bottom,
// 1 left to right, 2 bottom to top, 3 right to left; other values count as 0.
extern KELVO_EXPORT short gradient_direction;
KELVO_EXPORT bool UseGradientBkgnd();
KELVO_EXPORT void SetUseGradientBkgnd(bool use);

// The grid: dots at every `spacing` part units of the view's plane through the world origin.
struct GridSettings {
    unsigned char shown;  // non-zero: the grid is drawn
    unsigned char reserved[7];
    double spacing;       // part units; 0 or less: no grid is drawn
};
extern KELVO_EXPORT GridSettings sel_grid;
// The argument is the host's own (a redraw hint); 0 redraws at the next repaint.
KELVO_EXPORT void ShowGridOn(int how);
KELVO_EXPORT void ShowGridOff(int how);

KELVO_EXPORT void GetCurrentViewSetup(matrix_33& matrix, p_2d& centre, double& height);
// A height that is not a positive finite number leaves the view as it is.
KELVO_EXPORT void set_parms(const p_2d& centre, double height);
// Only an orthonormal matrix is taken.
KELVO_EXPORT void SetGrView(const matrix_33& matrix);
KELVO_EXPORT double get_wk_height();
// The view's window rectangle: left 0, top 0, right its width, bottom its height in pixels.
KELVO_EXPORT CRect GetCurrentViewCRect();
// Two pixel conventions meet at the graphics window, on the one projection the view is drawn with:
// - window pixels, as the cursor and the person's mouse-move and mouse-click give them (MCEvent's
//   cursor, map_cursor_to_3d in cam_input.h, the rectangle above): x right, y DOWN from the
//   top-left corner;
// - screen pixels of uu_to_scrn and scrn_to_uu below: x right, y UP from the bottom-left corner,
//   as OpenGL counts rows, so that the snapshot reads the view with glReadPixels by them.
// The point of window pixel (x, y) (its middle) is the bottom-left corner of screen pixel
// (x, height - y): at start-up the point (10, 10) is window pixel (600, 300), and uu_to_scrn gives
// (600, 500).
//
// The screen pixel that holds the point (x, y) of the graphics view, and back: the point at the
// pixel's bottom-left corner.
KELVO_EXPORT void uu_to_scrn(double x, double y, int* sx, int* sy);
KELVO_EXPORT void scrn_to_uu(int sx, int sy, p_2d* uu);

// Draws the view now into the graphics context, which stays current on the host's thread, so that
// glReadPixels right after it reads what the view shows (bottom row first).
KELVO_EXPORT void RepaintGraphicsHidden();

// Options of the bounding box. The record is the host's; zero it and set what is wanted.
struct BBOX_PARAMS {
    bool create_geometry;   // add the box's outline to the part (on the current level and colour)
    bool selected_only;     // only selected entities count (else every visible one)
    bool center_point;      // also add a point at the box's centre (with create_geometry)
    bool visible_only;      // entities on hidden levels do not count
    double expand[3];       // the box grows by these amounts on both sides
    double reserved[6];
    bool in_cplane;         // the box in the coordinates of the construction plane's orientation (else world)
    char reserved2[7];
};
static_assert(offsetof(BBOX_PARAMS, visible_only) == 3 && offsetof(BBOX_PARAMS, in_cplane) == 80,
              "the options sit at the bytes callers set");

namespace CncGaf {
// A growable array of the host (growth step: how many slots each growth adds).
template <class T>
class UtArray {
public:
    explicit UtArray(int growBy = 10) : m_growBy(growBy > 0 ? growBy : 10) {}
    UtArray(const UtArray&) = delete;
    UtArray& operator=(const UtArray&) = delete;
    ~UtArray() { delete[] m_data; }
    int GetSize() const { return m_size; }
    T& operator[](int i) { return m_data[i]; }
    const T& operator[](int i) const { return m_data[i]; }
    void Add(const T& value) {
        if (m_size == m_capacity) {
            T* grown = new T[m_capacity + m_growBy];
            for (int i = 0; i < m_size; ++i) grown[i] = m_data[i];
            delete[] m_data;
            m_data = grown;
            m_capacity += m_growBy;
        }
        m_data[m_size++] = value;
    }
    void RemoveAll() { m_size = 0; }

private:
    T* m_data = nullptr;
    int m_size = 0;
    int m_capacity = 0;
    int m_growBy;
};
}  // namespace CncGaf

// The box of the entities the options name, in box[0..5]: x min, x max, y min, y max, z min, z max.
// With create_geometry the outline's lines (and centre point) are added to the part and their nodes
// appended to created. False, leaving box as it was, when no entity counts.
// keepSelection and redraw are the host's own hints; this host draws on its next repaint.
KELVO_EXPORT bool MakeBoundingBoxRectangular(const BBOX_PARAMS& params, double box[6],
                                             CncGaf::UtArray<DB_LIST_ENT*>& created, bool keepSelection,
                                             bool redraw);
