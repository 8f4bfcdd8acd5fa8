// A snapshot of a part with one mesh of 1,002,528 triangles (render, capture of the 400-pixel
// square, PNG file), beside the floor: a bare OSMesa context drawing the same triangles from one
// vertex buffer into a viewport of the same size.
#define GL_GLEXT_PROTOTYPES 1
// The snapshot first: its Windows headers define what OpenGL's headers then take as given.
#include "SnapShot.h"

#include <benchmark/benchmark.h>

#include <GL/osmesa.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <vector>

#include "graphics/view.h"
#include "part/part_db.h"
#include "part/part_file.h"
#include "wavy_sheet.h"

namespace {

constexpr int kCells = 708;

// The same wavy sheet as the part file figures: (kCells + 1)^2 vertices, 2 kCells^2 triangles.
const MeshSurface& BigMesh() {
    static const MeshSurface mesh = WavySheet(kCells, kCells);
    return mesh;
}

void BM_Snapshot(benchmark::State& state) {
    camhost::NewPart();
    camhost::ResetGraphicsView();
    ent e{};
    e.kind = ENT_MESH;
    e.level = 1;
    e.color = 10;
    e.u.mesh.mesh = &BigMesh();
    camhost::CurrentPart().AddEntity(e, false);
    const int top = Cnc::Globals::Planes::GetPlanes().GetActivePlaneID(PlaneType::GraphicsView);
    const std::u16string path = KelvoUtf8ToUtf16(KELVO_BENCH_DIR "/snapshot.png");
    for (auto _ : state) {
        CSnapShotT<380, 400> shot;
        shot.TakeView(top);
        if (FAILED(shot.Save(path.c_str()))) state.SkipWithError("cannot write the picture");
        shot.RestoreGraphics();
    }
    camhost::NewPart();
    camhost::ResetGraphicsView();
}

void BM_Snapshot_Floor(benchmark::State& state) {
    const MeshSurface& mesh = BigMesh();
    const int width = 1001, height = 800;
    const int attribs[] = {OSMESA_FORMAT, OSMESA_RGBA, OSMESA_DEPTH_BITS, 24, OSMESA_PROFILE, OSMESA_COMPAT_PROFILE, 0};
    OSMesaContext context = OSMesaCreateContextAttribs(attribs, nullptr);
    std::vector<std::uint32_t> buffer(size_t(width) * height);
    if (!context || !OSMesaMakeCurrent(context, buffer.data(), GL_UNSIGNED_BYTE, width, height)) {
        state.SkipWithError("no OSMesa context");
        return;
    }
    std::vector<float> xyz;
    xyz.reserve(mesh.vertices.size() * 3);
    for (const p_3d& p : mesh.vertices) xyz.insert(xyz.end(), {float(p.x), float(p.y), float(p.z)});
    GLuint buffers[2];
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(xyz.size() * sizeof(float)), xyz.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.triangles.size() * 4), mesh.triangles.data(), GL_STATIC_DRAW);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The sheet spans 380 pixels of the view's height, as the snapshot zooms it.
    const double side = kCells * 0.1, h = height * side / 380, w = h * width / height, c = side / 2;
    glOrtho(c - w / 2, c + w / 2, c - h / 2, c + h / 2, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glColor3f(0.3f, 1.0f, 0.3f);
    for (auto _ : state) {
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawElements(GL_TRIANGLES, GLsizei(mesh.triangles.size()), GL_UNSIGNED_INT, nullptr);
        glFinish();
    }
    glDeleteBuffers(2, buffers);
    OSMesaDestroyContext(context);  // the host makes its own context current again when it draws
}

BENCHMARK(BM_Snapshot)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Snapshot_Floor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
