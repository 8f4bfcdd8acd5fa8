// GDI+ flat functions over Cairo: each graphics object paints a Cairo image surface that mirrors the
// window's pixels and writes them back after every drawing call.
#include <gdiplus.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

#include "win/bitmap.h"
#include "win/pixels.h"
#include "win/wndimpl.h"

using namespace Gdiplus;

namespace {

// 2D affine matrix: x' = m11 x + m21 y + dx, y' = m12 x + m22 y + dy.
struct Affine {
    // Starts as the identity. Points are treated as row vectors, so (x, y) maps through the first
    // column for x' and the second for y'.
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;

    PointF Apply(const PointF& p) const {
        return PointF{static_cast<REAL>(m11 * p.X + m21 * p.Y + dx), static_cast<REAL>(m12 * p.X + m22 * p.Y + dy)};
    }
    // this then other.
    Affine Then(const Affine& o) const {
        // Composes so that the result applies this matrix first. For example, a scale of 2 then a
        // translate by (3, 0) gives m11 = 2 and dx = 0 * 1 + 0 * 0 + 3 = 3, so the point (1, 0)
        // maps to (5, 0).
        Affine r;
        r.m11 = m11 * o.m11 + m12 * o.m21;
        r.m12 = m11 * o.m12 + m12 * o.m22;
        r.m21 = m21 * o.m11 + m22 * o.m21;
        r.m22 = m21 * o.m12 + m22 * o.m22;
        r.dx = dx * o.m11 + dy * o.m21 + o.dx;
        r.dy = dx * o.m12 + dy * o.m22 + o.dy;
        return r;
    }
};

struct Figure {
    // Consecutive points are joined by straight lines; 'closed' also joins the last point back to
    // the first.
    std::vector<PointF> points;
    bool closed = false;
};

struct PathImpl : GpPath {
    // Alternate is filled with Cairo's even-odd rule and Winding with the nonzero rule (see
    // GdipFillPath).
    FillMode mode = FillModeAlternate;
    std::vector<Figure> figures;
};

struct MatrixImpl : GpMatrix {
    Affine m;
};

struct PenImpl : GpPen {
    ARGB color = 0;
    REAL width = 1;
};

struct LineBrushImpl : GpLineGradient {
    PointF p1{}, p2{};
    ARGB c1 = 0, c2 = 0;
    WrapMode wrap = WrapModeTile;
};

struct PathBrushImpl : GpPathGradient {
    std::vector<PointF> boundary;  // the first figure of the path
    PointF centre{};
    ARGB centreColor = 0xffffffff;
    // A single element means one colour for the whole boundary; otherwise there is one colour per
    // boundary point, and GdipSetPathGradientSurroundColorsWithCount keeps the sizes equal.
    std::vector<ARGB> surround{0xffffffff};
    REAL focusX = 0, focusY = 0;
};

struct GraphicsImpl : GpGraphics {
    HWND wnd = nullptr;
    // Recorded at creation only; Canvas draws at the size of the window's current pixel bitmap.
    int width = 0, height = 0;
    SmoothingMode smoothing = SmoothingModeDefault;
};

// Every live object by kind: a handle is checked before it is used.
struct Registry {
    // The number of live startup tokens; every call except startup and shutdown refuses work while
    // this is zero.
    int starts = 0;
    ULONG_PTR nextToken = 1;
    std::set<ULONG_PTR> tokens;
    // Each map owns its objects and is keyed by the address handed back to the caller, so only a
    // handle this file made and has not yet deleted is found.
    std::unordered_map<const void*, std::unique_ptr<GraphicsImpl>> graphics;
    std::unordered_map<const void*, std::unique_ptr<PathImpl>> paths;
    std::unordered_map<const void*, std::unique_ptr<MatrixImpl>> matrices;
    std::unordered_map<const void*, std::unique_ptr<PenImpl>> pens;
    std::unordered_map<const void*, std::unique_ptr<LineBrushImpl>> lineBrushes;
    std::unordered_map<const void*, std::unique_ptr<PathBrushImpl>> pathBrushes;
};

Registry& R() {
    // Allocated once and never deleted, so it is not destroyed along with other statics at exit.
    static Registry* r = new Registry;
    return *r;
}

template <class T>
T* Find(std::unordered_map<const void*, std::unique_ptr<T>>& map, const void* handle) {
    auto it = map.find(handle);
    // Null for an unknown or already deleted handle; callers turn that into InvalidParameter
    // rather than touching freed memory.
    return it == map.end() ? nullptr : it->second.get();
}

template <class T, class Base>
Status Make(std::unordered_map<const void*, std::unique_ptr<T>>& map, std::unique_ptr<T> object, Base** out) {
    T* raw = object.get();
    // The key is the same pointer value that is returned through 'out' as Base*.
    map[static_cast<const Base*>(raw)] = std::move(object);
    *out = raw;
    return Ok;
}

bool Started() { return R().starts > 0; }

void SetColor(cairo_t* cr, ARGB c) {
    // ARGB packs alpha in the top byte, then red, green and blue; for example, 0x80ff0000 is full
    // red at alpha 128/255, about 0.502.
    cairo_set_source_rgba(cr, ((c >> 16) & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0, (c & 0xff) / 255.0,
                          ((c >> 24) & 0xff) / 255.0);
}

void AddStop(cairo_pattern_t* p, double offset, ARGB c) {
    cairo_pattern_add_color_stop_rgba(p, offset, ((c >> 16) & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0,
                                      (c & 0xff) / 255.0, ((c >> 24) & 0xff) / 255.0);
}

// A drawing on the window's pixels: Cairo works on premultiplied pixels, the window keeps straight
// alpha, so the pixels are converted on the way in and out.
class Canvas {
public:
    // If any step fails, m_cr stays null: callers report OutOfMemory and the destructor writes
    // nothing back.
    explicit Canvas(GraphicsImpl& g) : m_g(g) {
        // 'true' creates the window's pixel bitmap when it is missing or no longer the client
        // size.
        m_bitmap = KelvoWindowPixels(g.wnd, true);
        int w = 0, h = 0;
        if (!m_bitmap || !KelvoBitmapSize(m_bitmap, &w, &h)) return;
        m_surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        if (cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS) return;
        const BYTE* src = KelvoBitmapBits(m_bitmap);
        unsigned char* dst = cairo_image_surface_get_data(m_surface);
        const int stride = cairo_image_surface_get_stride(m_surface);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const BYTE* s = src + (size_t(y) * w + x) * 4;
                uint32_t a = s[3];
                // Premultiplies with integer division: a straight channel of 200 at alpha 128
                // becomes 200 * 128 / 255 = 100.
                uint32_t px = (a << 24) | ((s[2] * a / 255) << 16) | ((s[1] * a / 255) << 8) | (s[0] * a / 255);
                std::memcpy(dst + size_t(y) * stride + size_t(x) * 4, &px, 4);
            }
        // Cairo must be told about pixels written directly into its data before it draws on them.
        cairo_surface_mark_dirty(m_surface);
        m_cr = cairo_create(m_surface);
        const bool smooth = g.smoothing == SmoothingModeAntiAlias || g.smoothing == SmoothingModeHighQuality;
        cairo_set_antialias(m_cr, smooth ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
        m_w = w;
        m_h = h;
    }

    ~Canvas() {
        if (m_cr) {
            cairo_destroy(m_cr);
            // Flushing makes all of Cairo's drawing visible in the surface data before it is
            // copied out.
            cairo_surface_flush(m_surface);
            // The window may have gone while the drawing ran.
            if (IsWindow(m_g.wnd) && KelvoWindowPixels(m_g.wnd, false) == m_bitmap) {
                BYTE* dst = KelvoBitmapBits(m_bitmap);
                const unsigned char* src = cairo_image_surface_get_data(m_surface);
                const int stride = cairo_image_surface_get_stride(m_surface);
                for (int y = 0; y < m_h; ++y)
                    for (int x = 0; x < m_w; ++x) {
                        uint32_t px;
                        std::memcpy(&px, src + size_t(y) * stride + size_t(x) * 4, 4);
                        const uint32_t a = px >> 24;
                        BYTE* d = dst + (size_t(y) * m_w + x) * 4;
                        // Un-premultiplies with rounding and caps the result at 255; zero alpha
                        // gives 0. Continuing the example above, 100 at alpha 128 becomes (25500 +
                        // 64) / 128 = 199, so the round trip can shift a channel by one.
                        auto un = [a](uint32_t v) { return static_cast<BYTE>(a ? std::min<uint32_t>(255, (v * 255 + a / 2) / a) : 0); };
                        d[0] = un(px & 0xff);
                        d[1] = un((px >> 8) & 0xff);
                        d[2] = un((px >> 16) & 0xff);
                        d[3] = static_cast<BYTE>(a);
                    }
            }
        }
        if (m_surface) cairo_surface_destroy(m_surface);
    }

    // Copying is deleted because each copy would destroy the same Cairo objects.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* cr() const { return m_cr; }
    int width() const { return m_w; }
    int height() const { return m_h; }

private:
    GraphicsImpl& m_g;
    HBITMAP m_bitmap = nullptr;
    cairo_surface_t* m_surface = nullptr;
    cairo_t* m_cr = nullptr;
    int m_w = 0, m_h = 0;
};

// closeAll is set for fills, where every figure bounds an area; strokes close only the figures
// marked closed.
void TracePath(cairo_t* cr, const PathImpl& path, bool closeAll) {
    cairo_new_path(cr);
    for (const Figure& f : path.figures) {
        if (f.points.empty()) continue;
        cairo_move_to(cr, f.points[0].X, f.points[0].Y);
        for (size_t i = 1; i < f.points.size(); ++i) cairo_line_to(cr, f.points[i].X, f.points[i].Y);
        if (f.closed || closeAll) cairo_close_path(cr);
    }
}

// The centroid of a polygon's area; the mean of its points when it has no area.
PointF Centroid(const std::vector<PointF>& p) {
    // Shoelace sums: 'area' ends as twice the signed area, hence the 3 * area below. For the
    // square (0,0), (2,0), (2,2), (0,2), area = 8 and cx = cy = 24, so the centroid is (1, 1).
    double area = 0, cx = 0, cy = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const PointF& a = p[i];
        const PointF& b = p[(i + 1) % p.size()];
        const double cross = double(a.X) * b.Y - double(b.X) * a.Y;
        area += cross;
        cx += (double(a.X) + b.X) * cross;
        cy += (double(a.Y) + b.Y) * cross;
    }
    if (std::fabs(area) > 1e-9) return PointF{static_cast<REAL>(cx / (3 * area)), static_cast<REAL>(cy / (3 * area))};
    double sx = 0, sy = 0;
    for (const PointF& q : p) {
        sx += q.X;
        sy += q.Y;
    }
    // An empty polygon avoids dividing by zero and gives (0, 0).
    const double n = p.empty() ? 1.0 : double(p.size());
    return PointF{static_cast<REAL>(sx / n), static_cast<REAL>(sy / n)};
}

// Whether the polygon's edge from point j to point i crosses the row y to the right of x: an odd
// number of such edges puts (x, y) inside.
bool Crosses(const std::vector<PointF>& poly, size_t i, size_t j, double x, double y) {
    const double xi = poly[i].X, yi = poly[i].Y, xj = poly[j].X, yj = poly[j].Y;
    // The half-open test counts a vertex lying on the row only once and never counts a horizontal
    // edge, which also means yj - yi is never zero when the division runs.
    return (yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi;
}

bool Inside(const std::vector<PointF>& poly, double x, double y) {
    bool in = false;
    // j starts at the last point, so the first edge tested is the closing edge. With no points the
    // loop never runs and the answer is false.
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
        if (Crosses(poly, i, j, x, y)) in = !in;
    return in;
}

// The same question asked of one polygon for a whole picture's pixels: its edges sorted into bands
// of rows, so that a point meets only the edges whose rows its band overlaps. The answers are
// Inside's to the bit: the same test on every edge that can cross the row.
class InsideIndex {
public:
    explicit InsideIndex(const std::vector<PointF>& poly) : m_poly(poly) {
        if (poly.empty()) return;
        m_low = m_high = poly[0].Y;
        for (const PointF& p : poly) {
            m_low = std::min(m_low, double(p.Y));
            m_high = std::max(m_high, double(p.Y));
        }
        // There are two bands per point, spread evenly from the lowest y to the highest.
        m_bands.resize(poly.size() * 2);
        m_step = (m_high - m_low) / double(m_bands.size());
        for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
            const double lo = std::min(poly[i].Y, poly[j].Y), hi = std::max(poly[i].Y, poly[j].Y);
            // An edge is listed in every band that its y span touches, so a row meets every edge
            // that can cross it.
            for (size_t b = Band(lo); b <= Band(hi); ++b) m_bands[b].push_back({i, j});
        }
    }
    bool operator()(double x, double y) const {
        // With no bands, or for rows below low, at or above high, or NaN, the plain test is used;
        // no edge crosses those rows, so it answers false.
        if (m_bands.empty() || !(y >= m_low && y < m_high)) return Inside(m_poly, x, y);
        bool in = false;
        for (const auto& [i, j] : m_bands[Band(y)])
            if (Crosses(m_poly, i, j, x, y)) in = !in;
        return in;
    }

private:
    size_t Band(double y) const {
        // A flat polygon has step 0, so every edge and every row fall into band 0.
        if (!(m_step > 0)) return 0;
        const double b = std::floor((y - m_low) / m_step);
        // For example, with low 0, high 10 and 8 bands (step 1.25), y = 3 gives floor(2.4) = 2,
        // which is band 2.
        return b <= 0 ? 0 : std::min(m_bands.size() - 1, static_cast<size_t>(b));
    }
    // Only a reference is kept, so the polygon must outlive the index.
    const std::vector<PointF>& m_poly;
    double m_low = 0, m_high = 0, m_step = 0;
    std::vector<std::vector<std::pair<size_t, size_t>>> m_bands;
};

// The boundary point nearest to (x, y): the edge it lies on and where along it (0 to 1).
void NearestEdge(const std::vector<PointF>& poly, double x, double y, size_t& edge, double& along) {
    double best = -1;
    for (size_t i = 0; i < poly.size(); ++i) {
        const PointF& a = poly[i];
        const PointF& b = poly[(i + 1) % poly.size()];
        const double ex = double(b.X) - a.X, ey = double(b.Y) - a.Y;
        const double l2 = ex * ex + ey * ey;
        // u is the projection of (x, y) onto the edge, clamped to the edge's ends; a zero-length
        // edge uses its start point.
        const double u = l2 > 0 ? std::clamp(((x - a.X) * ex + (y - a.Y) * ey) / l2, 0.0, 1.0) : 0.0;
        const double d = std::hypot(a.X + u * ex - x, a.Y + u * ey - y);
        // The strict comparison means a tie keeps the earlier edge.
        if (best < 0 || d < best) {
            best = d;
            edge = i;
            along = u;
        }
    }
}

// A path gradient as pixels. The boundary shrinks about the centre from its own size (blend 1, the
// surround colour) to the focus scales (blend 0, the centre colour), each axis by its own factor:
// a pixel takes the blend of the shrunk boundary it lies on, found by halving the interval.
// Mirror-image shapes give mirror-image pixels.
cairo_surface_t* PathGradientPixels(const PathBrushImpl& b, int width, int height) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return surface;
    auto channel = [](ARGB c, int shift) { return double((c >> shift) & 0xff); };
    const double cx = b.centre.X, cy = b.centre.Y;
    // The point that the boundary shrunk to blend k brings onto (x, y).
    auto back = [&](double x, double y, double k, double& qx, double& qy) {
        // The scale runs from the focus scale at k = 0 to 1 at k = 1. Dividing by it maps the
        // pixel back onto the full boundary: with focus 0.5, centre (0, 0) and k = 0, the pixel
        // (3, 0) maps to (6, 0).
        const double sx = b.focusX + (1.0 - b.focusX) * k, sy = b.focusY + (1.0 - b.focusY) * k;
        // A zero scale maps only the centre itself back to the centre; every other point is sent
        // far away, where it is outside the boundary.
        qx = sx > 0 ? cx + (x - cx) / sx : (x == cx ? cx : 1e30);
        qy = sy > 0 ? cy + (y - cy) / sy : (y == cy ? cy : 1e30);
    };
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const InsideIndex inside(b.boundary);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Each pixel is sampled at its centre.
            const double px = x + 0.5, py = y + 0.5;
            double qx, qy, k = 1.0;
            back(px, py, 0.0, qx, qy);
            // A pixel inside the boundary shrunk to the focus scales takes the centre colour, k =
            // 0.
            if (inside(qx, qy)) {
                k = 0.0;
            } else {
                // A pixel outside the unshrunk boundary keeps k = 1, the surround colour.
                back(px, py, 1.0, qx, qy);
                if (inside(qx, qy)) {
                    double lo = 0.0, hi = 1.0;
                    // 24 halvings narrow the blend to within 2^-24; hi is always a blend whose
                    // shrunk boundary holds the pixel.
                    for (int step = 0; step < 24; ++step) {
                        const double m = (lo + hi) / 2;
                        back(px, py, m, qx, qy);
                        (inside(qx, qy) ? hi : lo) = m;
                    }
                    k = hi;
                }
            }
            ARGB outer = b.surround[0];
            if (b.surround.size() > 1) {
                back(px, py, k, qx, qy);
                size_t edge = 0;
                double u = 0;
                NearestEdge(b.boundary, qx, qy, edge, u);
                // The surround colours belong to the boundary points and are mixed along the
                // nearest edge, with the last edge wrapping back to colour 0. For example, edge 2
                // at u = 0.25 gives 75% of colour 2 and 25% of colour 3.
                const ARGB c0 = b.surround[edge], c1 = b.surround[(edge + 1) % b.surround.size()];
                outer = 0;
                for (int shift : {0, 8, 16, 24})
                    outer |= ARGB(std::lround(channel(c0, shift) + (channel(c1, shift) - channel(c0, shift)) * u)) << shift;
            }
            // Alpha is blended between the centre and outer colours, and the colour channels are
            // premultiplied by it for Cairo. For example, k = 0.5 between alpha 255 and alpha 0
            // gives a = 0.5, stored as lround(127.5) = 128.
            const double a = (channel(b.centreColor, 24) + (channel(outer, 24) - channel(b.centreColor, 24)) * k) / 255.0;
            uint32_t px32 = uint32_t(std::lround(a * 255)) << 24;
            for (int shift : {0, 8, 16}) {
                const double v = channel(b.centreColor, shift) + (channel(outer, shift) - channel(b.centreColor, shift)) * k;
                px32 |= uint32_t(std::lround(v * a)) << shift;
            }
            std::memcpy(data + size_t(y) * stride + size_t(x) * 4, &px32, 4);
        }
    cairo_surface_mark_dirty(surface);
    return surface;
}

// Fills the current Cairo path with the brush.
void FillWith(cairo_t* cr, const GpBrush* brush, int width, int height) {
    if (LineBrushImpl* b = Find(R().lineBrushes, brush)) {
        // The gradient runs from p1 to p2 in drawing coordinates. Clamp maps to PAD and Tile to
        // REPEAT; every other wrap mode maps to REFLECT.
        cairo_pattern_t* p = cairo_pattern_create_linear(b->p1.X, b->p1.Y, b->p2.X, b->p2.Y);
        AddStop(p, 0, b->c1);
        AddStop(p, 1, b->c2);
        cairo_pattern_set_extend(p, b->wrap == WrapModeClamp ? CAIRO_EXTEND_PAD
                                    : b->wrap == WrapModeTile ? CAIRO_EXTEND_REPEAT
                                                              : CAIRO_EXTEND_REFLECT);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
    } else if (PathBrushImpl* b = Find(R().pathBrushes, brush)) {
        // A path gradient is computed as a picture of the whole canvas for each fill, and the
        // current path limits where it is painted.
        cairo_surface_t* pixels = PathGradientPixels(*b, width, height);
        cairo_set_source_surface(cr, pixels, 0, 0);
        cairo_fill(cr);
        cairo_surface_destroy(pixels);
    }
}

bool IsBrush(const GpBrush* brush) {
    // Pens are not brushes here, so passing a pen where a fill needs a brush fails with
    // InvalidParameter.
    return Find(R().lineBrushes, brush) || Find(R().pathBrushes, brush);
}

std::recursive_mutex& Lock() {
    // One lock serializes every entry point; it is allocated once and never deleted.
    static auto* m = new std::recursive_mutex;
    return *m;
}

// Every entry point except startup and shutdown takes the lock, then refuses to work before the
// first GdiplusStartup or after the last shutdown.
#define GDIP_GUARD()                                     \
    std::lock_guard<std::recursive_mutex> guard(Lock()); \
    if (!Started()) return GdiplusNotInitialized

}  // namespace

// Returns the window's pixel bitmap when it matches the client size. Otherwise, with 'create' it
// makes a new opaque bitmap filled with grey 240 (null when the client area is empty); without
// 'create' it returns the current bitmap, whatever its size, or null.
HBITMAP KelvoWindowPixels(HWND wnd, bool create) {
    if (!IsWindow(wnd)) return nullptr;
    RECT client{};
    GetClientRect(wnd, &client);
    const int w = client.right - client.left, h = client.bottom - client.top;
    HBITMAP current = static_cast<HBITMAP>(wnd->pixels.get());
    int cw = 0, ch = 0;
    if (current && KelvoBitmapSize(current, &cw, &ch) && cw == w && ch == h) return current;
    if (!create || w <= 0 || h <= 0) return create ? nullptr : current;
    std::vector<BYTE> face(size_t(w) * size_t(h) * 4);
    for (size_t i = 0; i < face.size(); i += 4) {
        face[i] = 240;
        face[i + 1] = 240;
        face[i + 2] = 240;
        face[i + 3] = 255;
    }
    HBITMAP made = KelvoCreateBitmap(w, h, face.data());
    if (!made) return nullptr;
    // The old bitmap is released through its own deleter once its last shared holder lets go of
    // it.
    wnd->pixels = std::shared_ptr<void>(made, [](void* b) { KelvoDeleteBitmap(b); });
    return made;
}

namespace Gdiplus {

Status WINAPI GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (!token || !input) return InvalidParameter;
    // Only version 1 is accepted.
    if (input->GdiplusVersion != 1) return UnsupportedGdiplusVersion;
    if (output) *output = GdiplusStartupOutput{};
    *token = R().nextToken++;
    R().tokens.insert(*token);
    ++R().starts;
    return Ok;
}

void WINAPI GdiplusShutdown(ULONG_PTR token) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    // An unknown or repeated token is ignored, so a second shutdown with the same token cannot
    // lower the count.
    if (!R().tokens.erase(token)) return;
    if (--R().starts > 0) return;
    // The last shutdown ends every object that is still alive.
    Registry& r = R();
    // Destroys every remaining object; handles still held by callers then fail their lookups.
    r.graphics.clear();
    r.paths.clear();
    r.matrices.clear();
    r.pens.clear();
    r.lineBrushes.clear();
    r.pathBrushes.clear();
}

namespace DllExports {

GpStatus WINAPI GdipCreateFromHWND(HWND hwnd, GpGraphics** graphics) {
    GDIP_GUARD();
    if (!graphics || !IsWindow(hwnd)) return InvalidParameter;
    auto g = std::make_unique<GraphicsImpl>();
    g->wnd = hwnd;
    RECT client{};
    GetClientRect(hwnd, &client);
    g->width = client.right - client.left;
    g->height = client.bottom - client.top;
    // The pixels are made up front, so a window with an empty client area fails here with
    // OutOfMemory rather than at the first drawing.
    if (!KelvoWindowPixels(hwnd, true)) return OutOfMemory;
    return Make(R().graphics, std::move(g), graphics);
}

GpStatus WINAPI GdipDeleteGraphics(GpGraphics* graphics) {
    GDIP_GUARD();
    return R().graphics.erase(graphics) ? Ok : InvalidParameter;
}

GpStatus WINAPI GdipSetSmoothingMode(GpGraphics* graphics, SmoothingMode mode) {
    GDIP_GUARD();
    GraphicsImpl* g = Find(R().graphics, graphics);
    // Only modes from SmoothingModeDefault to SmoothingModeAntiAlias, in the enum's order, are
    // accepted.
    if (!g || mode < SmoothingModeDefault || mode > SmoothingModeAntiAlias) return InvalidParameter;
    g->smoothing = mode;
    return Ok;
}

GpStatus WINAPI GdipGetSmoothingMode(GpGraphics* graphics, SmoothingMode* mode) {
    GDIP_GUARD();
    GraphicsImpl* g = Find(R().graphics, graphics);
    if (!g || !mode) return InvalidParameter;
    *mode = g->smoothing;
    return Ok;
}

GpStatus WINAPI GdipFillRectangle(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width, REAL height) {
    GDIP_GUARD();
    GraphicsImpl* g = Find(R().graphics, graphics);
    if (!g || !IsBrush(brush)) return InvalidParameter;
    // The window may be destroyed after the graphics object was made; that case is reported as
    // Win32Error.
    if (!IsWindow(g->wnd)) return Win32Error;
    Canvas canvas(*g);
    if (!canvas.cr()) return OutOfMemory;
    // Clears any path left on the context before adding the rectangle.
    cairo_new_path(canvas.cr());
    cairo_rectangle(canvas.cr(), x, y, width, height);
    FillWith(canvas.cr(), brush, canvas.width(), canvas.height());
    return Ok;
}

GpStatus WINAPI GdipFillRectangleI(GpGraphics* graphics, GpBrush* brush, INT x, INT y, INT width, INT height) {
    return GdipFillRectangle(graphics, brush, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                             static_cast<REAL>(height));
}

GpStatus WINAPI GdipFillPath(GpGraphics* graphics, GpBrush* brush, GpPath* path) {
    GDIP_GUARD();
    GraphicsImpl* g = Find(R().graphics, graphics);
    PathImpl* p = Find(R().paths, path);
    if (!g || !p || !IsBrush(brush)) return InvalidParameter;
    if (!IsWindow(g->wnd)) return Win32Error;
    Canvas canvas(*g);
    if (!canvas.cr()) return OutOfMemory;
    cairo_set_fill_rule(canvas.cr(), p->mode == FillModeAlternate ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    TracePath(canvas.cr(), *p, true);
    FillWith(canvas.cr(), brush, canvas.width(), canvas.height());
    return Ok;
}

GpStatus WINAPI GdipDrawPath(GpGraphics* graphics, GpPen* pen, GpPath* path) {
    GDIP_GUARD();
    GraphicsImpl* g = Find(R().graphics, graphics);
    PathImpl* p = Find(R().paths, path);
    PenImpl* q = Find(R().pens, pen);
    if (!g || !p || !q) return InvalidParameter;
    if (!IsWindow(g->wnd)) return Win32Error;
    Canvas canvas(*g);
    if (!canvas.cr()) return OutOfMemory;
    TracePath(canvas.cr(), *p, false);
    SetColor(canvas.cr(), q->color);
    cairo_set_line_width(canvas.cr(), q->width);
    // Strokes use mitered joins and the pen's width in pixels.
    cairo_set_line_join(canvas.cr(), CAIRO_LINE_JOIN_MITER);
    cairo_stroke(canvas.cr());
    return Ok;
}

GpStatus WINAPI GdipCreateLineBrush(const GpPointF* point1, const GpPointF* point2, ARGB color1, ARGB color2,
                                    GpWrapMode wrapMode, GpLineGradient** lineGradient) {
    GDIP_GUARD();
    if (!point1 || !point2 || !lineGradient) return InvalidParameter;
    if (point1->X == point2->X && point1->Y == point2->Y) return OutOfMemory;  // as GDI+ answers it
    auto b = std::make_unique<LineBrushImpl>();
    b->p1 = *point1;
    b->p2 = *point2;
    b->c1 = color1;
    b->c2 = color2;
    b->wrap = wrapMode;
    return Make(R().lineBrushes, std::move(b), lineGradient);
}

GpStatus WINAPI GdipCreatePathGradientFromPath(const GpPath* path, GpPathGradient** polyGradient) {
    GDIP_GUARD();
    PathImpl* p = Find(R().paths, path);
    if (!p || !polyGradient) return InvalidParameter;
    auto b = std::make_unique<PathBrushImpl>();
    // Only the first figure that has points becomes the boundary; a single point fails the size
    // check below.
    for (const Figure& f : p->figures)
        if (!f.points.empty()) {
            b->boundary = f.points;
            break;
        }
    if (b->boundary.size() < 2) return OutOfMemory;
    // The centre starts at the boundary's centroid; for the 2 by 2 square above, (1, 1).
    b->centre = Centroid(b->boundary);
    return Make(R().pathBrushes, std::move(b), polyGradient);
}

GpStatus WINAPI GdipSetPathGradientCenterColor(GpPathGradient* brush, ARGB color) {
    GDIP_GUARD();
    PathBrushImpl* b = Find(R().pathBrushes, brush);
    if (!b) return InvalidParameter;
    b->centreColor = color;
    return Ok;
}

GpStatus WINAPI GdipSetPathGradientSurroundColorsWithCount(GpPathGradient* brush, const ARGB* color, INT* count) {
    GDIP_GUARD();
    PathBrushImpl* b = Find(R().pathBrushes, brush);
    // The count must be from 1 to the number of boundary points.
    if (!b || !color || !count || *count < 1 || static_cast<size_t>(*count) > b->boundary.size()) return InvalidParameter;
    // Fewer colours than points: the last one goes on for the rest.
    b->surround.assign(b->boundary.size(), color[*count - 1]);
    std::copy(color, color + *count, b->surround.begin());
    // A single colour is stored as one element, so PathGradientPixels takes its single-colour
    // path.
    if (*count == 1) b->surround.resize(1);
    return Ok;
}

GpStatus WINAPI GdipSetPathGradientFocusScales(GpPathGradient* brush, REAL xScale, REAL yScale) {
    GDIP_GUARD();
    PathBrushImpl* b = Find(R().pathBrushes, brush);
    if (!b) return InvalidParameter;
    // Focus scales are limited to the range 0 to 1.
    b->focusX = std::clamp(xScale, 0.0f, 1.0f);
    b->focusY = std::clamp(yScale, 0.0f, 1.0f);
    return Ok;
}

GpStatus WINAPI GdipDeleteBrush(GpBrush* brush) {
    GDIP_GUARD();
    // A brush handle is looked up first among line brushes, then among path brushes.
    if (R().lineBrushes.erase(brush) || R().pathBrushes.erase(brush)) return Ok;
    return InvalidParameter;
}

GpStatus WINAPI GdipCreatePen1(ARGB color, REAL width, GpUnit unit, GpPen** pen) {
    GDIP_GUARD();
    // The width must be a number, zero or more; any unit other than UnitDisplay is accepted, and
    // the width is always used as pixels.
    if (!pen || !(width >= 0) || unit == UnitDisplay) return InvalidParameter;
    auto p = std::make_unique<PenImpl>();
    p->color = color;
    p->width = width;
    return Make(R().pens, std::move(p), pen);
}

GpStatus WINAPI GdipDeletePen(GpPen* pen) {
    GDIP_GUARD();
    return R().pens.erase(pen) ? Ok : InvalidParameter;
}

GpStatus WINAPI GdipCreatePath(GpFillMode brushMode, GpPath** path) {
    GDIP_GUARD();
    if (!path || (brushMode != FillModeAlternate && brushMode != FillModeWinding)) return InvalidParameter;
    auto p = std::make_unique<PathImpl>();
    p->mode = brushMode;
    return Make(R().paths, std::move(p), path);
}

GpStatus WINAPI GdipDeletePath(GpPath* path) {
    GDIP_GUARD();
    return R().paths.erase(path) ? Ok : InvalidParameter;
}

GpStatus WINAPI GdipAddPathLine(GpPath* path, REAL x1, REAL y1, REAL x2, REAL y2) {
    GDIP_GUARD();
    PathImpl* p = Find(R().paths, path);
    if (!p) return InvalidParameter;
    // A new figure starts when there is none yet or the last one is closed.
    if (p->figures.empty() || p->figures.back().closed) p->figures.emplace_back();
    std::vector<PointF>& pts = p->figures.back().points;
    // The start point is added only when it differs from the last end, so chained lines share
    // points: (0,0)-(1,0) followed by (1,0)-(1,1) stores 3 points.
    if (pts.empty() || pts.back().X != x1 || pts.back().Y != y1) pts.push_back(PointF{x1, y1});
    pts.push_back(PointF{x2, y2});
    return Ok;
}

GpStatus WINAPI GdipClosePathFigure(GpPath* path) {
    GDIP_GUARD();
    PathImpl* p = Find(R().paths, path);
    if (!p) return InvalidParameter;
    // Closing an empty path does nothing and still answers Ok.
    if (!p->figures.empty()) p->figures.back().closed = true;
    return Ok;
}

GpStatus WINAPI GdipGetPointCount(GpPath* path, INT* count) {
    GDIP_GUARD();
    PathImpl* p = Find(R().paths, path);
    if (!p || !count) return InvalidParameter;
    size_t n = 0;
    for (const Figure& f : p->figures) n += f.points.size();
    *count = static_cast<INT>(n);
    return Ok;
}

GpStatus WINAPI GdipGetPathWorldBounds(GpPath* path, GpRectF* bounds, const GpMatrix* matrix, const GpPen* pen) {
    GDIP_GUARD();
    PathImpl* p = Find(R().paths, path);
    if (!p || !bounds) return InvalidParameter;
    MatrixImpl* m = matrix ? Find(R().matrices, matrix) : nullptr;
    PenImpl* q = pen ? Find(R().pens, pen) : nullptr;
    // A matrix or pen that is given but unknown is refused; null means none.
    if ((matrix && !m) || (pen && !q)) return InvalidParameter;
    bool any = false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (const Figure& f : p->figures)
        for (PointF pt : f.points) {
            if (m) pt = m->m.Apply(pt);
            // The first point seeds the box, so an empty path yields (0, 0, 0, 0).
            if (!any) {
                x0 = x1 = pt.X;
                y0 = y1 = pt.Y;
                any = true;
            }
            x0 = std::min<double>(x0, pt.X);
            x1 = std::max<double>(x1, pt.X);
            y0 = std::min<double>(y0, pt.Y);
            y1 = std::max<double>(y1, pt.Y);
        }
    // A pen widens the box by half its width on every side, but never for an empty path.
    const double grow = q && any ? q->width / 2.0 : 0.0;
    *bounds = RectF{static_cast<REAL>(x0 - grow), static_cast<REAL>(y0 - grow), static_cast<REAL>(x1 - x0 + 2 * grow),
                    static_cast<REAL>(y1 - y0 + 2 * grow)};
    return Ok;
}

GpStatus WINAPI GdipTransformPath(GpPath* path, GpMatrix* matrix) {
    GDIP_GUARD();
    PathImpl* p = Find(R().paths, path);
    if (!p) return InvalidParameter;
    // A null matrix leaves the path unchanged and still answers Ok.
    if (!matrix) return Ok;
    MatrixImpl* m = Find(R().matrices, matrix);
    if (!m) return InvalidParameter;
    for (Figure& f : p->figures)
        for (PointF& pt : f.points) pt = m->m.Apply(pt);
    return Ok;
}

GpStatus WINAPI GdipCreateMatrix(GpMatrix** matrix) {
    GDIP_GUARD();
    if (!matrix) return InvalidParameter;
    return Make(R().matrices, std::make_unique<MatrixImpl>(), matrix);
}

GpStatus WINAPI GdipCreateMatrix2(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy, GpMatrix** matrix) {
    GDIP_GUARD();
    if (!matrix) return InvalidParameter;
    auto m = std::make_unique<MatrixImpl>();
    m->m = Affine{m11, m12, m21, m22, dx, dy};
    return Make(R().matrices, std::move(m), matrix);
}

GpStatus WINAPI GdipSetMatrixElements(GpMatrix* matrix, REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy) {
    GDIP_GUARD();
    MatrixImpl* m = Find(R().matrices, matrix);
    if (!m) return InvalidParameter;
    m->m = Affine{m11, m12, m21, m22, dx, dy};
    return Ok;
}

GpStatus WINAPI GdipScaleMatrix(GpMatrix* matrix, REAL scaleX, REAL scaleY, GpMatrixOrder order) {
    GDIP_GUARD();
    MatrixImpl* m = Find(R().matrices, matrix);
    if (!m) return InvalidParameter;
    const Affine s{scaleX, 0, 0, scaleY, 0, 0};
    // Append applies the existing matrix first and then the scale; prepend applies the scale
    // first. For example, a translate by (3, 0) with a scale of 2 appended maps (1, 0) to (8, 0);
    // with the scale prepended, to (5, 0).
    m->m = order == MatrixOrderAppend ? m->m.Then(s) : s.Then(m->m);
    return Ok;
}

GpStatus WINAPI GdipTranslateMatrix(GpMatrix* matrix, REAL offsetX, REAL offsetY, GpMatrixOrder order) {
    GDIP_GUARD();
    MatrixImpl* m = Find(R().matrices, matrix);
    if (!m) return InvalidParameter;
    const Affine t{1, 0, 0, 1, offsetX, offsetY};
    // The order works as in GdipScaleMatrix, with the translation as the second matrix.
    m->m = order == MatrixOrderAppend ? m->m.Then(t) : t.Then(m->m);
    return Ok;
}

GpStatus WINAPI GdipDeleteMatrix(GpMatrix* matrix) {
    GDIP_GUARD();
    return R().matrices.erase(matrix) ? Ok : InvalidParameter;
}

}  // namespace DllExports
}  // namespace Gdiplus
