// Exporting one level that holds a mesh of 1,000,000 triangles as binary STL (the selection of the
// level, the file's open, wr_stl and the close, as the level exporter does them), beside the floor:
// one fwrite of the same 50 * n + 84 bytes into a file of the same folder.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cam_selection.h"
#include "cam_stl.h"
#include "floor_write.h"
#include "wavy_sheet.h"
#include "part/part_db.h"
#include "part/part_file.h"

namespace {

constexpr int kColumns = 1000, kRows = 500;  // 2 triangles a cell
constexpr size_t kTriangles = size_t(kColumns) * kRows * 2;

// A part whose level 1 holds the mesh; made once per run.
void MakePart() {
    static bool made = false;
    if (made) return;
    made = true;
    camhost::NewPart();
    MeshSurface mesh = WavySheet(kColumns, kRows);
    ent e{};
    e.kind = ENT_MESH;
    e.level = 1;
    e.u.mesh.mesh = &mesh;
    camhost::CurrentPart().AddEntity(e, false);
}

void BM_StlLevelExport(benchmark::State& state) {
    MakePart();
    const CString folder(KELVO_BENCH_DIR);
    for (auto _ : state) {
        set_clr_sel_bits_all(0, 4, 4, 129, 0x19058F, false, false);
        sel_mask_type mask;
        mask.Clear();
        mask.level_on = 1;
        mask.levels.Add(1);
        set_clr_sel_bits_all_sm(4, 0, 0, 0, mask, false, false);
        SysFile file;
        if (!file.Open(folder, u"level.stl", u"wb", 64)) state.SkipWithError("cannot open");
        if (!wr_stl(0.01, file, u"level.stl", -1, false, false)) state.SkipWithError("cannot write");
        if (!file.Close()) state.SkipWithError("cannot close");
    }
    state.counters["triangles"] = static_cast<double>(kTriangles);
}

void BM_StlLevelExport_Floor(benchmark::State& state) {
    const std::vector<char> bytes(50 * kTriangles + 84, 'x');
    const std::string out = KELVO_BENCH_DIR "/floor.stl";
    WriteOnceFloor(state, bytes.data(), bytes.size(), out);
}

BENCHMARK(BM_StlLevelExport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StlLevelExport_Floor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
