// The indexed plane search over fine head grids from a head file (0.25 and 0.1 degrees over plus and
// minus 180 on both axes: 2,076,481 and 12,967,201 directions), beside the floor: the plain scan of
// as many directions, each one sine and cosine and one angle to the target.
#include <benchmark/benchmark.h>

#include <cmath>

#include "PlaneSearch.h"

namespace {

// Argument: the step in hundredths of a degree.
HeadDef FineHead(const benchmark::State& state) {
    HeadDef head = ExampleHead();
    head.a.step = head.b.step = static_cast<double>(state.range(0)) / 100;
    return head;
}

const P3D kTarget = P3D(0.3, -0.2, 0.9).Normalized();

void BM_PlaneSearch(benchmark::State& state) {
    const HeadDef head = FineHead(state);
    if (CheckHead(head) != HeadCheck::Searchable) state.SkipWithError("the head is refused");
    long long candidates = 0;
    for (auto _ : state) {
        const SearchResult r = SearchNearest(kTarget, head);
        benchmark::DoNotOptimize(r.angle);
        candidates = r.candidates;
    }
    state.counters["directions"] = static_cast<double>(candidates);
}

void BM_PlaneSearch_Floor(benchmark::State& state) {
    const HeadDef head = FineHead(state);
    const long long angles = static_cast<long long>(std::floor(360 / head.a.step)) + 1;
    const long long n = angles * angles;
    for (auto _ : state) {
        double best = 4;
        for (long long i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) * 1e-7;
            const P3D w(std::sin(t), 0.0, std::cos(t));
            best = std::fmin(best, kTarget.v_angle_3D(w));
        }
        benchmark::DoNotOptimize(best);
    }
    state.counters["directions"] = static_cast<double>(n);
}

BENCHMARK(BM_PlaneSearch)->Arg(25)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlaneSearch_Floor)->Arg(25)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
