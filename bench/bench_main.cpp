// Runs the benchmarks and ends with the table of figures beside their floors: BM_<Name> pairs with
// BM_<Name>_Floor (same arguments), both measured in this run; the ratio is figure / floor, by the
// median of the repetitions (the mean when a benchmark ran once).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr const char* kFloorSuffix = "_Floor";

class PairReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool aggregate = run.run_type == Run::RT_Aggregate;
            if (aggregate && run.aggregate_name != "median") continue;
            std::string name = run.run_name.str();
            bool floor = false;
            if (const size_t at = name.find(kFloorSuffix); at != std::string::npos) {
                name.erase(at, std::char_traits<char>::length(kFloorSuffix));
                floor = true;
            }
            if (const size_t at = name.find("/real_time"); at != std::string::npos) name.erase(at, 10);
            Figure& f = m_figures[name];
            const double ms = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
            // A median outranks the single runs that came before it.
            double& slot = floor ? f.floor : f.figure;
            bool& fromMedian = floor ? f.floorMedian : f.figureMedian;
            if (aggregate || !fromMedian) slot = ms;
            if (aggregate) fromMedian = true;
            if (m_order.empty() || m_order.back() != name) m_order.push_back(name);
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-44s %14s %14s %8s\n", "figure (median, ms)", "figure", "floor", "ratio");
        std::map<std::string, bool> done;
        for (const std::string& name : m_order) {
            if (done[name]) continue;
            done[name] = true;
            const Figure& f = m_figures[name];
            if (f.figure < 0) continue;
            if (f.floor < 0)
                std::printf("%-44s %14.3f %14s %8s\n", name.c_str(), f.figure, "-", "-");
            else
                std::printf("%-44s %14.3f %14.3f %7.2fx\n", name.c_str(), f.figure, f.floor, f.figure / f.floor);
        }
    }

private:
    struct Figure {
        double figure = -1, floor = -1;
        bool figureMedian = false, floorMedian = false;
    };
    std::map<std::string, Figure> m_figures;
    std::vector<std::string> m_order;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    PairReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
