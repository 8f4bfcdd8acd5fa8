// The graphics view: an OSMesa context current on the host's thread, drawing the visible entities
// on an orthographic projection that uu_to_scrn and scrn_to_uu share.
#define GL_GLEXT_PROTOTYPES 1
#include "graphics/view.h"

#include <GL/osmesa.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <unordered_map>

#include <atlimage.h>
#include <gl/library.h>

#include "cam_levels.h"
#include "cam_part.h"
#include "graphics/curves.h"
#include "graphics/screen_map.h"
#include "graphics/temp_graphics.h"
#include "part/part_db.h"
#include "session/transcript.h"
#include "win/pathconv.h"

unsigned char gr_back_color = 146;         // a light blue-grey of the colour cube
unsigned char gr_gradient_end_color = 15;  // white
// 0 or any value other than 1 to 3 puts the end colour at the bottom; 1 puts it on the right, 2 at
// the top and 3 on the left (see DrawBackground).
short gradient_direction = 0;
// The grid starts hidden, with a spacing of 10 units.
GridSettings sel_grid = {0, {}, 10.0};

namespace {

// The largest width or height in pixels that SetGraphicsViewSize accepts.
constexpr int kMaxSide = 8192;

// The view's size, centre and height are the graphics window's viewport (graphics/screen_map.h),
// which the cursor mapping shares; the orientation and background are kept here.
struct ViewState {
    // A rotation whose rows are the view's X, Y and Z axes in world coordinates.
    Matrix33 matrix;
    bool gradient = true;
    unsigned partSerial = 0;  // the part the view was last set up for
};

// Raw gives the state without the part check that Current makes; the state is created on first use
// and never destroyed.
ViewState& Raw() {
    static auto* v = new ViewState;
    return *v;
}

// A part that became current is shown in its graphics view plane.
ViewState& Current() {
    ViewState& v = Raw();
    // On a part change the serial is stored first. A missing graphics view plane therefore keeps
    // the old orientation and is not looked up again until the next change.
    if (v.partSerial != camhost::CurrentPartSerial()) {
        v.partSerial = camhost::CurrentPartSerial();
        MastercamPlanes& planes = camhost::CurrentPart().Planes();
        if (const Plane* p = planes.GetPlanePtrByID(planes.GetActivePlaneID(PlaneType::GraphicsView)))
            v.matrix = p->GetMatrix33();
    }
    return v;
}

camhost::GraphicsViewport& Port() { return camhost::Viewport(); }

// Pixels a part unit.
double Scale() { return Port().height / Port().viewHeight; }

// ---- what is visible ----

bool Visible(const ent& e) { return is_level_visible(e.level); }

// Calls f(world point) for the points that outline the entity.
template <class F>
void ForEachPoint(const ent& e, F&& f) {
    switch (e.kind) {
    case ENT_POINT: f(P3D(e.u.pt)); break;
    case ENT_LINE: f(P3D(e.u.li.ep1)); f(P3D(e.u.li.ep2)); break;
    case ENT_ARC:
        for (const P3D& p : camhost::ArcPolyline(e.u.ar, 0.01)) f(p);
        break;
    case ENT_SPLINE:
        if (e.u.sp.curve)
            for (const P3D& p : camhost::SplinePolyline(*e.u.sp.curve, 256)) f(p);
        break;
    case ENT_MESH:
        if (e.u.mesh.mesh)
            for (const p_3d& p : e.u.mesh.mesh->vertices) f(P3D(p));
        break;
    default: break;
    }
}

// The box starts inverted at +inf and -inf, so the first Add sets both corners and empty() is true
// until then.
struct Box {
    P3D lo{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
           std::numeric_limits<double>::infinity()};
    P3D hi{-lo.x, -lo.y, -lo.z};
    bool empty() const { return !(lo.x <= hi.x); }
    void Add(const P3D& p) {
        lo = P3D(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = P3D(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
};

// The box of the counted entities in the coordinates of the orientation.
Box EntityBox(const Matrix33& orientation, bool selectedOnly, bool visibleOnly) {
    Box box;
    for (DB_LIST_ENT* n = camhost::CurrentPart().Head(); n; n = n->next) {
        const ent& e = *n->eptr;
        if (visibleOnly && !Visible(e)) continue;
        if (selectedOnly && !(e.sel & SEL_SELECTED)) continue;
        ForEachPoint(e, [&](const P3D& p) {
            // Non-finite points are left out so that they cannot stretch the box to infinity.
            if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) box.Add(orientation.WorldToView(p));
        });
    }
    return box;
}

// ---- the rendering context ----

struct Gl {
    OSMesaContext context = nullptr;
    // The memory OSMesa renders into: width * height pixels of 4 bytes each.
    std::vector<std::uint32_t> buffer;
    int width = 0;
    int height = 0;
    // This stays 0 when the mesh shaders failed to compile, and meshes are then not drawn.
    GLuint meshProgram = 0;
    GLint colorUniform = -1;
};

Gl& Context() {
    static auto* g = new Gl;
    return *g;
}

// Flat shading from the screen-space derivatives of the view position: every face gets its own
// normal although the triangles share their vertices.
const char* kMeshVertex = R"(#version 120
varying vec3 viewPos;
void main() {
    vec4 p = gl_ModelViewMatrix * gl_Vertex;
    viewPos = p.xyz;
    gl_Position = gl_ProjectionMatrix * p;
})";
// Each face's normal comes from the cross product of the position's screen derivatives. abs lights
// both sides alike, and the 0.3 floor keeps a face seen edge-on visible. A face turned straight to
// the light gets its full colour; one at right angles to it gets 30 %.
const char* kMeshFragment = R"(#version 120
uniform vec3 color;
varying vec3 viewPos;
void main() {
    vec3 n = normalize(cross(dFdx(viewPos), dFdy(viewPos)));
    float light = abs(dot(n, normalize(vec3(-0.35, 0.45, 1.0))));
    gl_FragColor = vec4(color * (0.3 + 0.7 * light), 1.0);
})";

// Returns 0 when compilation fails; the compile log is not read.
GLuint Compile(GLenum kind, const char* source) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Makes the context current with a buffer of the view's size; false, with why, when OSMesa cannot.
// The first call loads the graphics library.
bool MakeCurrent(int width, int height, std::string& why) {
    Gl& g = Context();
    // Created once. The compatibility profile permits the fixed-function matrix and client-array
    // calls the drawing code makes, and the 24-bit depth buffer serves the depth test.
    if (!g.context) {
        if (!KelvoLoadOpenGl(&why)) return false;
        const int attribs[] = {OSMESA_FORMAT, OSMESA_RGBA, OSMESA_DEPTH_BITS, 24, OSMESA_PROFILE,
                               OSMESA_COMPAT_PROFILE, 0};
        g.context = OSMesaCreateContextAttribs(attribs, nullptr);
        if (!g.context) {
            why = "the graphics library made no drawing context";
            return false;
        }
    }
    // A new size reallocates the buffer, which moves its address, so the context must be made
    // current again. Otherwise that is needed only when another context has become current.
    const bool resized = g.width != width || g.height != height;
    if (resized) {
        g.buffer.assign(static_cast<size_t>(width) * height, 0);
        g.width = width;
        g.height = height;
    }
    if ((resized || OSMesaGetCurrentContext() != g.context) &&
        !OSMesaMakeCurrent(g.context, g.buffer.data(), GL_UNSIGNED_BYTE, width, height)) {
        why = "the drawing context takes no view of " + std::to_string(width) + " x " + std::to_string(height) +
              " pixels";
        return false;
    }
    // The program is built only once the context is current. If either shader fails to compile,
    // meshProgram stays 0 and building is tried again on the next call.
    if (!g.meshProgram) {
        GLuint vs = Compile(GL_VERTEX_SHADER, kMeshVertex), fs = Compile(GL_FRAGMENT_SHADER, kMeshFragment);
        if (vs && fs) {
            g.meshProgram = glCreateProgram();
            glAttachShader(g.meshProgram, vs);
            glAttachShader(g.meshProgram, fs);
            glLinkProgram(g.meshProgram);
            g.colorUniform = glGetUniformLocation(g.meshProgram, "color");
        }
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
    }
    return true;
}

// ---- meshes in vertex buffers ----

// A mesh's buffers, kept while the mesh is drawn. The content hash guards against a new mesh that
// the allocator put where a dropped one was.
struct MeshBuffers {
    GLuint vertices = 0;
    GLuint indices = 0;
    // The number of indices handed to glDrawElements.
    GLsizei count = 0;
    std::uint64_t hash = 0;
    Box box;  // world coordinates
    // Set when the mesh is drawn in this frame; SweepMeshCache frees entries where it is still
    // unset.
    bool used = false;
};

// Keyed by the mesh's address, which is why the content hash is compared as well.
std::unordered_map<const MeshSurface*, MeshBuffers>& MeshCache() {
    static auto* c = new std::unordered_map<const MeshSurface*, MeshBuffers>;
    return *c;
}

// Mixes in eight bytes at a time by xor, multiply and shift, then any tail bytes one at a time. It
// continues from h, so calls can be chained.
std::uint64_t HashBytes(const void* data, size_t size, std::uint64_t h) {
    const auto* p = static_cast<const unsigned char*>(data);
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 0x100000001B3ull;
        h ^= h >> 29;
    }
    for (; i < size; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

// Hashes the vertices and then the triangle indices, so both feed the hash.
std::uint64_t MeshHash(const MeshSurface& m) {
    std::uint64_t h = HashBytes(m.vertices.data(), m.vertices.size() * sizeof(p_3d), 0xCBF29CE484222325ull);
    return HashBytes(m.triangles.data(), m.triangles.size() * sizeof(std::uint32_t), h);
}

void FreeBuffers(MeshBuffers& b) {
    if (b.vertices) glDeleteBuffers(1, &b.vertices);
    if (b.indices) glDeleteBuffers(1, &b.indices);
    // Resetting also empties the box and clears used.
    b = MeshBuffers{};
}

// Needs the context current. It reuses the mesh's buffers when the content hash is unchanged.
// Otherwise it uploads the vertices as floats and the triangle indices, and records the world box
// of the finite vertices.
const MeshBuffers* Buffers(const MeshSurface& mesh) {
    const std::uint64_t hash = MeshHash(mesh);
    // operator[] makes an empty entry for a mesh seen for the first time; that entry has no vertex
    // buffer, so the check below fails.
    MeshBuffers& b = MeshCache()[&mesh];
    if (b.vertices && b.hash == hash) {
        b.used = true;
        return &b;
    }
    FreeBuffers(b);
    std::vector<float> xyz;
    xyz.reserve(mesh.vertices.size() * 3);
    for (const p_3d& p : mesh.vertices) {
        xyz.push_back(static_cast<float>(p.x));
        xyz.push_back(static_cast<float>(p.y));
        xyz.push_back(static_cast<float>(p.z));
        if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) b.box.Add(P3D(p));
    }
    glGenBuffers(1, &b.vertices);
    glBindBuffer(GL_ARRAY_BUFFER, b.vertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(xyz.size() * sizeof(float)), xyz.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &b.indices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.triangles.size() * sizeof(std::uint32_t)),
                 mesh.triangles.data(), GL_STATIC_DRAW);
    // While GL_ARRAY_BUFFER is bound, the pointers that Batch::Draw passes would be read as
    // offsets into this buffer, so both buffers are unbound here.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    b.count = static_cast<GLsizei>(mesh.triangles.size());
    b.hash = hash;
    b.used = true;
    return &b;
}

// Buffers of meshes no longer drawn go.
void SweepMeshCache() {
    // Entries not marked since the last sweep are freed, and survivors are unmarked for the next
    // frame. A mesh deleted from the part therefore loses its buffers after the first render that
    // skips it.
    auto& cache = MeshCache();
    for (auto it = cache.begin(); it != cache.end();) {
        if (!it->second.used) {
            FreeBuffers(it->second);
            it = cache.erase(it);
        } else {
            it->second.used = false;
            ++it;
        }
    }
}

// ---- drawing ----

struct Rgb {
    float r, g, b;
};

Rgb ColorOf(int index) {
    // Indexes the part's palette, 0..255.
    const COLORREF c = camhost::CurrentPart().Colors()[index & 0xFF];
    return Rgb{GetRValue(c) / 255.0f, GetGValue(c) / 255.0f, GetBValue(c) / 255.0f};
}

constexpr int kHighlight = 14;  // yellow: selected entities

// Line segments and points, each vertex with its colour, drawn from client arrays.
struct Batch {
    std::vector<float> xyz;
    std::vector<float> rgb;
    void Add(const P3D& p, const Rgb& c) {
        xyz.insert(xyz.end(), {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
        rgb.insert(rgb.end(), {c.r, c.g, c.b});
    }
    // Each segment becomes its own vertex pair for GL_LINES. n points add 2(n - 1) vertices, and
    // fewer than two points add none.
    void Polyline(const std::vector<P3D>& points, const Rgb& c) {
        for (size_t i = 1; i < points.size(); ++i) {
            Add(points[i - 1], c);
            Add(points[i], c);
        }
    }
    void Draw(GLenum mode) const {
        if (xyz.empty()) return;
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, xyz.data());
        glColorPointer(3, GL_FLOAT, 0, rgb.data());
        glDrawArrays(mode, 0, static_cast<GLsizei>(xyz.size() / 3));
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
    }
};

// With identity matrices the corners at -1..1 cover the whole viewport. The depth test is off, so
// the quad writes every pixel.
void DrawBackground(const ViewState& v) {
    const Rgb a = ColorOf(gr_back_color);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (!v.gradient) {
        glClearColor(a.r, a.g, a.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    // The quad paints every pixel, so only depth needs clearing.
    glClear(GL_DEPTH_BUFFER_BIT);
    const Rgb b = ColorOf(gr_gradient_end_color);
    // Corners bottom-left, bottom-right, top-right, top-left; which edge has which colour.
    bool atEnd[4];
    // The corners of the chosen edge get the end colour and the other two get the background
    // colour; the colours are interpolated across the quad.
    switch (gradient_direction) {
    case 1: atEnd[0] = false, atEnd[1] = true, atEnd[2] = true, atEnd[3] = false; break;
    case 2: atEnd[0] = false, atEnd[1] = false, atEnd[2] = true, atEnd[3] = true; break;
    case 3: atEnd[0] = true, atEnd[1] = false, atEnd[2] = false, atEnd[3] = true; break;
    default: atEnd[0] = true, atEnd[1] = true, atEnd[2] = false, atEnd[3] = false; break;
    }
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    Batch quad;
    for (int i = 0; i < 4; ++i) quad.Add(P3D(corners[i][0], corners[i][1], 0), atEnd[i] ? b : a);
    quad.Draw(GL_QUADS);
}

// The edges use the integer halves w / 2 and h / 2, so the centre falls on a pixel corner. With
// width 1001, height 800, 10 pixels a unit and centre (0, 0), left is -50, right 50.1, bottom -40
// and top 40.
void SetProjection(const ViewState& v, const Box& depth) {
    // The view's centre lies at the corner of pixel (width / 2, height / 2) counted from the top-left,
    // as the cursor mapping has it.
    const double s = Scale();
    const int w = Port().width, h = Port().height;
    const double left = Port().centre.x - (w / 2) / s, right = Port().centre.x + (w - w / 2) / s;
    const double bottom = Port().centre.y - (h - h / 2) / s, top = Port().centre.y + (h / 2) / s;
    double zlo = depth.empty() ? -1.0 : depth.lo.z, zhi = depth.empty() ? 1.0 : depth.hi.z;
    // The depth range is the gathered view-z extent, or -1..1 when nothing was gathered. It is
    // widened on each side by 1 % of its depth, but by at least 1 unit.
    const double pad = std::max(1.0, (zhi - zlo) * 0.01);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // glOrtho takes near and far as distances along -z, so view z from zlo - pad to zhi + pad is
    // kept. For example, zlo -5 and zhi 20 give pad 1, near -21 and far 6.
    glOrtho(left, right, bottom, top, -(zhi + pad), -(zlo - pad));
    glMatrixMode(GL_MODELVIEW);
    // view = R world: R's rows are the view's axes.
    const double m[16] = {v.matrix.m[0][0], v.matrix.m[1][0], v.matrix.m[2][0], 0,
                          v.matrix.m[0][1], v.matrix.m[1][1], v.matrix.m[2][1], 0,
                          v.matrix.m[0][2], v.matrix.m[1][2], v.matrix.m[2][2], 0,
                          0, 0, 0, 1};
    // glLoadMatrixd reads the array column by column, so the GL matrix has the same rows as
    // v.matrix.
    glLoadMatrixd(m);
}

void DrawGrid(const ViewState& v) {
    if (!sel_grid.shown || !(sel_grid.spacing > 0)) return;
    const double s = Scale();
    if (sel_grid.spacing * s < 6) return;  // denser than that is a grey wash
    // hw and hh are half the window's width and height in view units.
    const double hw = Port().width / 2.0 / s, hh = Port().height / 2.0 / s;
    Batch dots;
    const Rgb grey = ColorOf(8);
    const double step = sel_grid.spacing;
    // Rows and columns start at the first multiple of the spacing inside the window: centre x 3,
    // half width 50.05 and spacing 10 give ceil(-4.705) * 10 = -40. The dots lie in the view plane
    // at z 0 and are mapped to world.
    for (double x = std::ceil((Port().centre.x - hw) / step) * step; x <= Port().centre.x + hw; x += step)
        for (double y = std::ceil((Port().centre.y - hh) / step) * step; y <= Port().centre.y + hh; y += step)
            dots.Add(v.matrix.ViewToWorld(P3D(x, y, 0)), grey);
    glPointSize(2.0f);
    dots.Draw(GL_POINTS);
}

// Temporary items are drawn last in Render and without the depth test, so they stay on top of the
// part.
void DrawTemporary() {
    Batch lines, points;
    for (const auto& [id, item] : camhost::TempItems()) {
        const Rgb c = ColorOf(item.color);
        switch (item.kind) {
        case camhost::TempKind::Point: points.Add(P3D(item.point), c); break;
        case camhost::TempKind::Line:
            lines.Add(P3D(item.line.ep1), c);
            lines.Add(P3D(item.line.ep2), c);
            break;
        case camhost::TempKind::Arc: lines.Polyline(camhost::ArcPolyline(item.arc), c); break;
        case camhost::TempKind::Axes: {
            const Matrix33 axes(item.axes);
            // Axis length is a fraction of the view height: size 0.1 at height 80 gives 8 units.
            // X, Y and Z take palette colours 12, 10 and 9.
            const double length = item.size * Port().viewHeight;
            const Rgb colors[3] = {ColorOf(12), ColorOf(10), ColorOf(9)};
            for (int a = 0; a < 3; ++a) {
                lines.Add(P3D(item.point), colors[a]);
                lines.Add(P3D(item.point) + axes.GetRow(a) * length, colors[a]);
            }
            break;
        }
        }
    }
    glDisable(GL_DEPTH_TEST);
    glLineWidth(2.0f);
    lines.Draw(GL_LINES);
    glPointSize(6.0f);
    points.Draw(GL_POINTS);
}

// Draws the view; false, with why, when nothing can be drawn.
bool Render(std::string& why) {
    // Current runs first, so a changed part sets the orientation before anything is drawn.
    ViewState& v = Current();
    if (!MakeCurrent(Port().width, Port().height, why)) return false;
    Gl& g = Context();
    glViewport(0, 0, Port().width, Port().height);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    DrawBackground(v);

    // Gather the visible entities; meshes go to their buffers, curves to one batch.
    Batch curves, points;
    std::vector<std::pair<const MeshBuffers*, Rgb>> meshes;
    // The extent, in view coordinates, of what is drawn; SetProjection uses only its z range.
    Box depth;
    auto addDepth = [&](const P3D& world) { depth.Add(v.matrix.WorldToView(world)); };
    for (DB_LIST_ENT* n = camhost::CurrentPart().Head(); n; n = n->next) {
        const ent& e = *n->eptr;
        if (!Visible(e)) continue;
        // Selected entities are drawn in colour 14, whatever their own colour.
        const Rgb c = ColorOf((e.sel & SEL_SELECTED) ? kHighlight : e.color);
        switch (e.kind) {
        case ENT_POINT: points.Add(P3D(e.u.pt), c); addDepth(P3D(e.u.pt)); break;
        case ENT_LINE:
            curves.Add(P3D(e.u.li.ep1), c);
            curves.Add(P3D(e.u.li.ep2), c);
            addDepth(P3D(e.u.li.ep1));
            addDepth(P3D(e.u.li.ep2));
            break;
        case ENT_ARC:
        case ENT_SPLINE: {
            // Arcs use the default step of 0.05 radians and splines 128 segments. A spline without
            // a curve adds nothing.
            const std::vector<P3D> line = e.kind == ENT_ARC ? camhost::ArcPolyline(e.u.ar)
                                                            : (e.u.sp.curve ? camhost::SplinePolyline(*e.u.sp.curve, 128)
                                                                            : std::vector<P3D>());
            curves.Polyline(line, c);
            for (const P3D& p : line) addDepth(p);
            break;
        }
        case ENT_MESH:
            if (e.u.mesh.mesh && !e.u.mesh.mesh->triangles.empty()) {
                // Buffers makes GL calls, and MakeCurrent above has made the context current.
                const MeshBuffers* b = Buffers(*e.u.mesh.mesh);
                meshes.emplace_back(b, c);
                // The mesh box is aligned to the world axes, so all eight corners are mapped to
                // view coordinates for the depth range.
                if (!b->box.empty())
                    for (int i = 0; i < 8; ++i)
                        addDepth(P3D(i & 1 ? b->box.hi.x : b->box.lo.x, i & 2 ? b->box.hi.y : b->box.lo.y,
                                     i & 4 ? b->box.hi.z : b->box.lo.z));
            }
            break;
        default: break;
        }
    }

    DrawGrid(v);
    SetProjection(v, depth);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Meshes are skipped when the shader program could not be built.
    if (!meshes.empty() && g.meshProgram) {
        // Faces sit a little behind the curves that lie on them.
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.0f, 1.0f);
        glUseProgram(g.meshProgram);
        glEnableClientState(GL_VERTEX_ARRAY);
        for (const auto& [b, c] : meshes) {
            glUniform3f(g.colorUniform, c.r, c.g, c.b);
            glBindBuffer(GL_ARRAY_BUFFER, b->vertices);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b->indices);
            // With a buffer bound, the null pointer means offset 0 within it.
            glVertexPointer(3, GL_FLOAT, 0, nullptr);
            glDrawElements(GL_TRIANGLES, b->count, GL_UNSIGNED_INT, nullptr);
        }
        glDisableClientState(GL_VERTEX_ARRAY);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glUseProgram(0);
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
    // Curves and points are drawn after the faces. The face offset and GL_LEQUAL let lines that
    // lie on a face pass the depth test.
    glLineWidth(2.0f);
    curves.Draw(GL_LINES);
    glPointSize(5.0f);
    points.Draw(GL_POINTS);
    DrawTemporary();
    // glFinish makes sure the buffer is complete before ReadView reads it.
    glFinish();
    // The sweep comes only after Buffers has marked every mesh of this frame.
    SweepMeshCache();
    return true;
}

// Draws the view and reads it into pixels (0xAARRGGBB, top row first); false, with why, when the view
// cannot be drawn.
bool ReadView(std::vector<std::uint32_t>& pixels, std::string& why) {
    // The pixels are zeroed first, so a failed render still leaves width * height of them.
    pixels.assign(static_cast<size_t>(Port().width) * Port().height, 0);
    if (!Render(why)) return false;
    std::vector<unsigned char> row(static_cast<size_t>(Port().width) * 4);
    GLint alignment = 4;
    // The caller's pack alignment is saved and restored. Rows of width * 4 bytes meet alignment 4
    // for any width.
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    for (int y = 0; y < Port().height; ++y) {
        // GL rows count from the bottom, so output row y reads GL row height - 1 - y. At height
        // 800, row 0 reads row 799.
        glReadPixels(0, Port().height - 1 - y, Port().width, 1, GL_BGRA, GL_UNSIGNED_BYTE, row.data());
        for (int x = 0; x < Port().width; ++x) {
            std::uint32_t value;
            std::memcpy(&value, row.data() + 4 * x, 4);  // B, G, R, A: 0xAARRGGBB little-endian
            pixels[static_cast<size_t>(y) * Port().width + x] = value;
        }
    }
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    return true;
}

constexpr const char* kCannotDraw = "the graphics view cannot be drawn: ";

}  // namespace

// ---- background, grid ----

bool UseGradientBkgnd() { return Current().gradient; }
void SetUseGradientBkgnd(bool use) { Current().gradient = use; }
void ShowGridOn(int) { sel_grid.shown = 1; }
void ShowGridOff(int) { sel_grid.shown = 0; }

// ---- view setup ----

void GetCurrentViewSetup(matrix_33& matrix, p_2d& centre, double& height) {
    matrix = Current().matrix;
    centre = Port().centre;
    height = Port().viewHeight;
}

void set_parms(const p_2d& centre, double height) {
    // A non-positive or non-finite height, or a non-finite centre, leaves the view unchanged.
    if (!(height > 0) || !std::isfinite(height) || !std::isfinite(centre.x) || !std::isfinite(centre.y)) return;
    Port().centre = centre;
    Port().viewHeight = height;
}

void SetGrView(const matrix_33& matrix) {
    // This uses Current rather than Raw, so a pending part change is applied first and cannot
    // replace this matrix later. Non-orthonormal matrices are ignored.
    if (Matrix33(matrix).IsOrthonormal()) Current().matrix = matrix;
}

double get_wk_height() { return Port().viewHeight; }

CRect GetCurrentViewCRect() {
    return CRect(0, 0, Port().width, Port().height);
}

void RepaintGraphicsHidden() {
    std::string why;
    if (!Render(why)) camhost::Transcript("host", kCannotDraw + why);
}

// The box is in the construction plane's axes when in_cplane is set and that plane exists, and in
// world axes otherwise. It is written as x min, x max, y min, y max, z min, z max. Returns false
// when no point was counted.
bool MakeBoundingBoxRectangular(const BBOX_PARAMS& params, double box[6], CncGaf::UtArray<DB_LIST_ENT*>& created,
                                bool, bool) {
    MastercamPlanes& planes = camhost::CurrentPart().Planes();
    Matrix33 orientation;
    if (params.in_cplane)
        if (const Plane* p = planes.GetPlanePtrByID(planes.GetActivePlaneID(PlaneType::Construction)))
            orientation = p->GetMatrix33();
    Box b = EntityBox(orientation, params.selected_only, params.visible_only);
    if (b.empty()) return false;
    for (int i = 0; i < 3; ++i) {
        // Each axis grows by its expand value on both sides; non-finite values count as 0.
        const double grow = std::isfinite(params.expand[i]) ? params.expand[i] : 0.0;
        b.lo[i] -= grow;
        b.hi[i] += grow;
    }
    const double values[6] = {b.lo.x, b.hi.x, b.lo.y, b.hi.y, b.lo.z, b.hi.z};
    std::copy(values, values + 6, box);
    // Four lines go around the box's bottom face at its lowest z, mapped back to world. Only
    // entities that AddEntity returns go into created.
    if (params.create_geometry) {
        // The outline at the box's bottom, in the plane's orientation.
        const P3D corners[4] = {P3D(b.lo.x, b.lo.y, b.lo.z), P3D(b.hi.x, b.lo.y, b.lo.z), P3D(b.hi.x, b.hi.y, b.lo.z),
                                P3D(b.lo.x, b.hi.y, b.lo.z)};
        ent e{};
        e.kind = ENT_LINE;
        e.level = main_level > 0 ? main_level : 1;
        e.color = static_cast<unsigned char>(main_color);
        e.attrib = main_attrib;
        for (int i = 0; i < 4; ++i) {
            e.u.li.ep1 = orientation.ViewToWorld(corners[i]);
            e.u.li.ep2 = orientation.ViewToWorld(corners[(i + 1) % 4]);
            if (DB_LIST_ENT* node = camhost::CurrentPart().AddEntity(e, false)) created.Add(node);
        }
        if (params.center_point) {
            // The centre point copies the lines' level, colour and attribute. It sits at the
            // middle of the whole box, z included.
            ent c = e;
            c.kind = ENT_POINT;
            c.u.pt = orientation.ViewToWorld((b.lo + b.hi) * 0.5);
            if (DB_LIST_ENT* node = camhost::CurrentPart().AddEntity(c, false)) created.Add(node);
        }
    }
    return true;
}

namespace camhost {

// Sets the orientation without the part check. If the current part changed since the view last
// looked, the next Current call replaces this matrix with that part's graphics view plane.
void ShowGraphicsViewPlane(const Matrix33& matrix) { Raw().matrix = matrix; }

bool SetGraphicsViewSize(int width, int height) {
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return false;
    Port().width = width;
    Port().height = height;
    return true;
}

void FitGraphicsView() {
    const Box b = EntityBox(Current().matrix, false, true);
    if (b.empty()) return;
    // The box holds the visible entities, in the view's axes.
    const double w = b.hi.x - b.lo.x, h = b.hi.y - b.lo.y;
    // The larger extent fills 80 % of its direction; a single point keeps the height.
    const double byHeight = h / 0.8, byWidth = w / 0.8 * Port().height / Port().width;
    // A box 100 wide and 40 tall in a 1001 x 800 window gives 50 by height and 125 * 800 / 1001 ≈
    // 99.9 by width, so the view height becomes 99.9.
    const double height = std::max(byHeight, byWidth);
    Port().centre = p_2d{(b.lo.x + b.hi.x) / 2, (b.lo.y + b.hi.y) / 2};
    if (height > 0 && std::isfinite(height)) Port().viewHeight = height;
}

// The reason for a failure is dropped, and the pixels are then all zero.
std::vector<std::uint32_t> GraphicsViewPixels() {
    std::vector<std::uint32_t> pixels;
    std::string why;
    ReadView(pixels, why);
    return pixels;
}

bool SaveGraphicsView(const std::string& path, std::string* why) {
    std::vector<std::uint32_t> pixels;
    std::string cause;
    if (!ReadView(pixels, cause)) {
        if (why) *why = kCannotDraw + cause;
        return false;
    }
    CImage image;
    // A negative height makes a top-down 32-bit image, so image row y is ReadView's row y.
    if (!image.Create(Port().width, -Port().height, 32)) {
        if (why) *why = "the picture cannot be made";
        return false;
    }
    for (int y = 0; y < Port().height; ++y)
        std::memcpy(image.GetPixelAddress(0, y), pixels.data() + static_cast<size_t>(y) * Port().width, Port().width * 4u);
    // The path arrives as UTF-8 and is converted to UTF-16 for the save.
    const std::u16string wide = KelvoUtf8ToUtf16(path);
    if (FAILED(image.Save(wide.c_str()))) {
        if (why) *why = "cannot write " + path;
        return false;
    }
    return true;
}

void ResetGraphicsView() {
    ViewState& v = Raw();
    // The viewport returns to its defaults: 1001 x 800 pixels, centre (0, 0) and height 80.
    Port() = camhost::GraphicsViewport{};
    v.matrix = Matrix33();
    v.gradient = true;
    // Serial 0 makes the next Current call load the part's graphics view plane, unless the current
    // serial is also 0.
    v.partSerial = 0;
    gr_back_color = 146;
    gr_gradient_end_color = 15;
    gradient_direction = 0;
    sel_grid = GridSettings{0, {}, 10.0};
}

}  // namespace camhost

// Mesa keeps a few small allocations of its own for the life of the process; the leak checker of
// the sanitizer builds is told so (the symbol is only read when that checker runs).
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libOSMesa.so\n";
}
