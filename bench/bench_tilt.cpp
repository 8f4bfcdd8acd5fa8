// Regenerating the tilt operation over a source section of 1,000,000 linear moves against 10,000
// guide elements, beside the floor: reading the same section and writing it unchanged. The
// plain scan is measured on a fixed sample of the moves (every 997th; the scan over all of them
// would take minutes a run) and scaled to the whole section, beside the indexed regeneration of the
// whole section as its floor; the moves that both convert are compared byte for byte, and the run
// stops loudly when they differ.
//
// The part: a raster toolpath of 1000 rows of 1000 moves over 100 x 100 units on a wavy surface
// (z 0 to 10), each row starting with a rapid; the guide elements scattered through the same
// volume: 4000 lines (1 to 3 units long), 4000 arcs (radius 0.5 to 2, in the top, front and right
// views in turn) and 2000 points, chained in a shuffled order.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "TiltRegen.h"
#include "cam_chains.h"
#include "cam_db.h"
#include "cam_input.h"
#include "machining/machining.h"
#include "part/part_db.h"
#include "part/part_file.h"

namespace {

constexpr int kRows = 1000, kColumns = 1000;
constexpr int kSampleStep = 997;  // the plain scan converts every 997th move (not a row's length)
constexpr int kSampleMoves = (kRows * kColumns + kSampleStep - 1) / kSampleStep;
constexpr const char16_t* kMarker = u"tilt benchmark source";

struct TiltPart {
    int source = 0, tilt = 0;              // the whole section
    int sampleSource = 0, sampleTilt = 0;  // every kSampleStep-th move of it
};

bool Manage(operation& op, int code) {
    bool ok = false;
    DB_LIST_ENT* node = nullptr;
    operation_manager(&op, code, &node, &ok);
    return ok;
}

// A contour operation that can be tilted, or a tilt operation, added as the add-ins add them.
int AddOperation(std::int16_t type, const char16_t* text) {
    operation op{};
    op.opcode = type;
    Manage(op, 10);
    std::char_traits<char16_t>::copy(op.comment, text, std::char_traits<char16_t>::length(text) + 1);
    if (type == OP_CONTOUR) {
        op.dirty = 0;
        op.tool.tool_type = 11;
        op.tool.tool_number = 1;
        op.tool.tip_offset = 3.0;
        op.u.contour.tolerance = 0.01;
    } else {
        op.u.addin.flags = 4;
    }
    if (!Manage(op, 1)) std::fprintf(stderr, "bench_tilt: the operation was not added\n");
    return op.op_idn;
}

void WriteSection(int opId, const std::vector<nci_bin>& records) {
    CBnciReadWrite writer(opId);
    for (nci_bin r : records) {
        r.op_idn = opId;
        writer.Add(r);
    }
    if (writer.WriteSection(opId, false, false) != static_cast<std::int64_t>(records.size()))
        std::fprintf(stderr, "bench_tilt: the source section was not written\n");
}

std::vector<nci_bin> SourceRecords() {
    std::vector<nci_bin> records;
    records.reserve(size_t(kRows) * kColumns + 1);
    nci_bin header{};
    header.gcode = NCI_HEADER;
    header.u.hdr.opcode = OP_CONTOUR;
    header.u.hdr.tpln_view = 1;
    records.push_back(header);
    for (int j = 0; j < kRows; ++j)
        for (int i = 0; i < kColumns; ++i) {
            nci_bin move{};
            move.gcode = i == 0 ? NCI_RAPID : NCI_FEED;
            move.prm = 1;
            const double x = (j % 2 ? kColumns - 1 - i : i) * 0.1, y = j * 0.1;
            move.u.lin.ep = {x, y, 5.0 + 5.0 * std::sin(x * 0.11) * std::cos(y * 0.07)};
            move.u.lin.feed = 800.0 + i % 7;
            records.push_back(move);
        }
    return records;
}

// The guide entities, in a shuffled chain order.
std::vector<DB_LIST_ENT*> StoreGuides() {
    std::mt19937_64 rng(20261216);
    std::uniform_real_distribution<double> across(0.0, 100.0), up(0.0, 10.0), unit(0.0, 1.0);
    std::vector<DB_LIST_ENT*> nodes;
    auto store = [&](ent e) {
        e.level = 1;
        DB_LIST_ENT* node = nullptr;
        bool ok = false;
        store_ent(&e, &node, 0, 0, 1, 0, &ok, false);
        if (ok) nodes.push_back(node);
    };
    for (int i = 0; i < 4000; ++i) {
        const P3D a(across(rng), across(rng), up(rng));
        const P3D dir = P3D(unit(rng) - 0.5, unit(rng) - 0.5, (unit(rng) - 0.5) * 0.3).Normalized();
        ent e{};
        e.kind = ENT_LINE;
        e.u.li = {a, a + dir * (1.0 + 2.0 * unit(rng))};
        store(e);
    }
    const short views[] = {1, 2, 5};
    for (int i = 0; i < 4000; ++i) {
        const short view = views[i % 3];
        ent e{};
        e.kind = ENT_ARC;
        e.u.ar.view = view;
        e.u.ar.c = Matrix33(get_view_matrix(view)).WorldToView(P3D(across(rng), across(rng), up(rng)));
        e.u.ar.r = 0.5 + 1.5 * unit(rng);
        e.u.ar.sa = unit(rng) * 6.283185307179586;
        e.u.ar.sw = (0.3 + 4.0 * unit(rng)) * (i % 2 ? 1 : -1);
        store(e);
    }
    for (int i = 0; i < 2000; ++i) {
        ent e{};
        e.kind = ENT_POINT;
        e.u.pt = {across(rng), across(rng), up(rng)};
        store(e);
    }
    std::shuffle(nodes.begin(), nodes.end(), rng);
    return nodes;
}

// One chain of the guide entities, straight into the operation's chain store.
void StoreChain(int opId, const std::vector<DB_LIST_ENT*>& guides) {
    CHAIN* chain = nullptr;
    RecordBoundaries_Add_Chain(__FILE__, "StoreChain", __LINE__, &chain, true);
    for (DB_LIST_ENT* node : guides) camhost::AppendChainEntry(chain, node, false);
    camhost::CurrentMachining().StoreChains(opId, chain);
    free_chains(&chain);
}

// The part, made when the current part is not it yet.
const TiltPart& Part() {
    static TiltPart part;
    const auto& ops = camhost::CurrentMachining().Operations();
    if (ops.size() == 4 && std::u16string(ops[0]->comment) == kMarker) return part;
    camhost::NewPart();
    camhost::CurrentMachining().AddMachineGroup(u"Machine Group-1", MACHINE_MILL);
    const std::vector<nci_bin> records = SourceRecords();
    std::vector<nci_bin> sample{records.front()};
    for (size_t i = 1; i < records.size(); i += kSampleStep) sample.push_back(records[i]);
    const std::vector<DB_LIST_ENT*> guides = StoreGuides();

    part.source = AddOperation(OP_CONTOUR, kMarker);
    WriteSection(part.source, records);
    part.tilt = AddOperation(OP_ADDIN, u"tilt");
    StoreChain(part.tilt, guides);
    part.sampleSource = AddOperation(OP_CONTOUR, u"sample source");
    WriteSection(part.sampleSource, sample);
    part.sampleTilt = AddOperation(OP_ADDIN, u"sample tilt");
    StoreChain(part.sampleTilt, guides);
    // One regeneration beforehand writes the tilt operation's first section and warms the heap, so
    // that every figure measures a section rewritten in its place.
    cur_op = *camhost::CurrentMachining().FindOperation(part.tilt);
    if (RegenerateTiltToolpath() != 0) std::fprintf(stderr, "bench_tilt: the first regeneration failed\n");
    return part;
}

void Regenerate(benchmark::State& state, int tiltId, GuideSearch search) {
    cur_op = *camhost::CurrentMachining().FindOperation(tiltId);
    if (RegenerateTiltToolpath(search) != 0) state.SkipWithError("the regeneration failed");
}

std::vector<nci_bin> Section(int opId) {
    CBnciReadWrite reader;
    std::vector<nci_bin> records;
    if (reader.ReadSection(opId, false, 0) > 0)
        for (const auto& r : reader.GetData()) records.push_back(*r);
    return records;
}

// The moves that the plain scan converted against the same moves of the indexed regeneration:
// every byte but the operation id (the two tilt operations differ).
void CompareWithScan(benchmark::State& state, const TiltPart& part) {
    if (camhost::CurrentMachining().FindOperation(part.sampleTilt)->nci_start < 0)
        Regenerate(state, part.sampleTilt, GuideSearch::PlainScan);
    const std::vector<nci_bin> scanned = Section(part.sampleTilt);
    const std::vector<nci_bin> indexed = Section(part.tilt);
    size_t differ = scanned.size() == size_t(kSampleMoves) + 1 ? 0 : 1;
    for (size_t k = 1; k < scanned.size(); ++k) {
        nci_bin a = scanned[k], b = indexed.at(1 + (k - 1) * kSampleStep);
        a.op_idn = b.op_idn = 0;
        if (std::memcmp(&a, &b, sizeof a) != 0) ++differ;
    }
    if (differ) {
        std::fprintf(stderr, "\nbench_tilt: FAILED: %zu of %zu moves differ between the plain scan and the index\n",
                     differ, scanned.size() - 1);
        std::exit(1);
    }
}

void BM_TiltRegen(benchmark::State& state) {
    const TiltPart& part = Part();
    for (auto _ : state) Regenerate(state, part.tilt, GuideSearch::Indexed);
}

void BM_TiltRegen_Floor(benchmark::State& state) {
    const TiltPart& part = Part();
    for (auto _ : state) {
        CBnciReadWrite reader;
        if (reader.ReadSection(part.source, false, 0) < 1) state.SkipWithError("cannot read");
        CBnciReadWrite writer(part.tilt);
        for (const auto& r : reader.GetData()) writer.Add(*r);
        const bool had = camhost::CurrentMachining().FindOperation(part.tilt)->nci_start >= 0;
        if (writer.WriteSection(part.tilt, had, had) <= 0) state.SkipWithError("cannot write");
    }
}

// Regenerations timed by hand, each time multiplied by scale.
void TimedRegenerations(benchmark::State& state, int tiltId, GuideSearch search, double scale) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Regenerate(state, tiltId, search);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count() * scale);
    }
}

// The plain scan's regeneration of the sample, scaled to the whole section.
void BM_TiltRegenVsScan(benchmark::State& state) {
    TimedRegenerations(state, Part().sampleTilt, GuideSearch::PlainScan, double(kRows) * kColumns / kSampleMoves);
}

// The indexed regeneration of the whole section, and the comparison with the plain scan's moves.
void BM_TiltRegenVsScan_Floor(benchmark::State& state) {
    TimedRegenerations(state, Part().tilt, GuideSearch::Indexed, 1.0);
    CompareWithScan(state, Part());
}

BENCHMARK(BM_TiltRegen)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TiltRegen_Floor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TiltRegenVsScan)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_TiltRegenVsScan_Floor)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
