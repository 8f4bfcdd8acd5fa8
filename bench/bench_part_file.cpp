// Opening and saving a part with one mesh of 1,002,528 triangles (a 708 x 708 grid), beside the
// floors: reading the file and decoding its two base64 fields; one fwrite of the same bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "part/part_base64.h"
#include "floor_write.h"
#include "part/part_db.h"
#include "part/part_file.h"
#include "read_whole.h"
#include "wavy_sheet.h"

namespace {

// A 708 by 708 grid of cells at two triangles a cell gives 2 * 708 * 708 = 1,002,528 triangles.
constexpr int kCells = 708;

// The generated part, written once per run (and left in the bench folder for other measurements).
const std::string& BigPart() {
    // The static lambda runs once per process, so every benchmark here shares one file; the save
    // and the clearing NewPart both happen while the local mesh, whose address the entity holds,
    // is still alive.
    static const std::string path = [] {
        camhost::NewPart();
        MeshSurface mesh = WavySheet(kCells, kCells);
        ent e{};
        e.kind = ENT_MESH;
        e.level = 1;
        e.color = 10;
        e.u.mesh.mesh = &mesh;
        camhost::CurrentPart().AddEntity(e, false);
        const std::string file = KELVO_BENCH_DIR "/big-mesh.kpart";
        // A failed save is only printed and the path is still returned, so the failure shows up
        // later as an error reported by the load.
        if (!camhost::SavePartFile(file)) std::fprintf(stderr, "cannot write %s\n", file.c_str());
        camhost::NewPart();
        return file;
    }();
    return path;
}

// The base64 text of the field `key` in the file's text.
std::pair<const char*, size_t> Field(const std::string& text, const char* key) {
    // Matches only the exact spacing `"key": "`; for key vertices that is `"vertices": "`. The
    // first match wins, and a field with no closing quote comes back with length 0.
    const std::string opening = std::string("\"") + key + "\": \"";
    const size_t start = text.find(opening);
    if (start == std::string::npos) return {nullptr, 0};
    const char* begin = text.data() + start + opening.size();
    const char* end = static_cast<const char*>(std::memchr(begin, '"', text.data() + text.size() - begin));
    return {begin, end ? size_t(end - begin) : 0};
}

template <class T>
std::vector<T> Decode(std::pair<const char*, size_t> field) {
    const size_t size = camhost::partfile::Base64DecodedSize(field.first, field.second);
    // Rounds down to whole elements of T, using the decoded size that Base64DecodedSize reports.
    std::vector<T> out(size / sizeof(T));
    camhost::partfile::DecodeBase64(field.first, field.second, reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

void BM_PartOpen(benchmark::State& state) {
    const std::string& path = BigPart();
    for (auto _ : state) {
        const camhost::PartFileResult r = camhost::LoadPartFile(path);
        if (!r) state.SkipWithError(r.description.c_str());
    }
    camhost::NewPart();
}

void BM_PartOpen_Floor(benchmark::State& state) {
    const std::string& path = BigPart();
    for (auto _ : state) {
        const std::string text = ReadWhole(path);
        std::vector<p_3d> vertices = Decode<p_3d>(Field(text, "vertices"));
        std::vector<std::uint32_t> triangles = Decode<std::uint32_t>(Field(text, "triangles"));
        // Three uint32 indices per triangle: 708 * 708 * 2 * 3 = 3,007,584 values.
        if (triangles.size() != size_t(kCells) * kCells * 6) state.SkipWithError("the mesh was not found");
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(triangles.data());
    }
}

void BM_PartSave(benchmark::State& state) {
    // Loading stays outside the timed loop, so each iteration times only saving the same loaded
    // part over the same output file.
    const camhost::PartFileResult loaded = camhost::LoadPartFile(BigPart());
    if (!loaded) state.SkipWithError(loaded.description.c_str());
    const std::string out = KELVO_BENCH_DIR "/big-mesh-saved.kpart";
    for (auto _ : state) {
        const camhost::PartFileResult r = camhost::SavePartFile(out);
        if (!r) state.SkipWithError(r.description.c_str());
    }
    camhost::NewPart();
}

void BM_PartSave_Floor(benchmark::State& state) {
    // The floor writes the bytes of the file that BigPart generated.
    const std::string bytes = ReadWhole(BigPart());
    const std::string out = KELVO_BENCH_DIR "/big-mesh-saved.kpart";
    WriteOnceFloor(state, bytes.data(), bytes.size(), out);
}

BENCHMARK(BM_PartOpen)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PartOpen_Floor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PartSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PartSave_Floor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
