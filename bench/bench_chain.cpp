// The person's chaining (pick-chain) of a connected guide polyline of 4,000 and of 20,000 lines, beside
// the floor: building the same chain from the same entities walked once in order, with no search.
//
// The part: the tilt sample's shape, a contour of 8 lines around 60 x 40 at z 0 and, 30 above it,
// the guide polyline along the same three sides cut into N lines, picked from its first line.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cam_chains.h"
#include "cam_part.h"
#include "machining/machining.h"
#include "part/part_db.h"
#include "part/part_file.h"
#include "session/session.h"
#include "session/transcript.h"

namespace {

struct ChainPart {
    unsigned serial = 0;
    int lines = 0;
    std::vector<DB_LIST_ENT*> guides;  // in chain order
};

ent Line(const p_3d& a, const p_3d& b, int level) {
    ent e{};
    e.kind = ENT_LINE;
    e.level = level;
    e.u.li.ep1 = a;
    e.u.li.ep2 = b;
    return e;
}

// The point at length s along the path (0,0) (60,0) (60,40) (0,40) at height z.
p_3d AlongPath(double s, double z) {
    if (s <= 60) return {s, 0, z};
    if (s <= 100) return {60, s - 60, z};
    return {160 - s, 40, z};
}

// The part with that many guide lines, made when the current part is not it yet.
const ChainPart& Part(int lines) {
    static ChainPart part;
    if (part.lines == lines && part.serial == camhost::CurrentPartSerial()) return part;
    camhost::NewPart();
    tol = 0.0001;
    camhost::Part& p = camhost::CurrentPart();
    for (int i = 0; i < 8; ++i) p.AddEntity(Line(AlongPath(20.0 * i, 0), AlongPath(20.0 * (i + 1), 0), 1), false);
    part.guides.clear();
    for (int i = 0; i < lines; ++i)
        part.guides.push_back(p.AddEntity(Line(AlongPath(160.0 * i / lines, 30), AlongPath(160.0 * (i + 1) / lines, 30), 2), false));
    part.lines = lines;
    part.serial = camhost::CurrentPartSerial();
    return part;
}

void BM_ChainPick(benchmark::State& state) {
    const ChainPart& part = Part(static_cast<int>(state.range(0)));
    const std::string first = std::to_string(part.guides.front()->eptr->id);
    for (auto _ : state) {
        camhost::ClearTranscript();
        camhost::Session::Current().Queue("pick-chain", {first});
        CHAIN* chains = nullptr;
        if (chain_it_point(u"", &chains) != 0 || !chains || chains->num_ents != state.range(0))
            state.SkipWithError("the chain does not hold every guide line");
        free_chains(&chains);
    }
    camhost::ClearTranscript();
}

void BM_ChainPick_Floor(benchmark::State& state) {
    const ChainPart& part = Part(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CHAIN* chain = nullptr;
        RecordBoundaries_Add_Chain(__FILE__, "BM_ChainPick_Floor", __LINE__, &chain, false);
        for (DB_LIST_ENT* node : part.guides) camhost::AppendChainEntry(chain, node, false);
        benchmark::DoNotOptimize(chain->num_ents);
        free_chains(&chain);
    }
}

BENCHMARK(BM_ChainPick)->Arg(4000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChainPick_Floor)->Arg(4000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
