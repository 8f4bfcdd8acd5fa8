// Parts of many operations: the NCI renamer's sample part (two operation groups, five operations,
// three of them selected) with its operations copied to 4,000 and 20,000, opened; and the rename
// run over every operation (by group name, two digits, the number restarting at each group), which
// puts the saved selection back after each operation of the list. Floors: reading and parsing the
// same file; the run's store calls and a read of the whole saved selection after each operation,
// on a list left unchanged. And lookups by id in lists whose ids follow a pattern: ids 1 to n,
// multiples of 65536 (which share all their low bits), and the negatives of those, which no
// operation holds; floor: one pass over the list reading each record's id.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "CMyDialog.h"
#include "RenameRun.h"
#include "cam_operations.h"
#include "machining/machining.h"
#include "part/part_db.h"
#include "part/part_file.h"
#include "read_whole.h"

namespace {

// The part of that many operations, written once per run into the bench folder.
const std::string& OperationsPart(int count) {
    static std::map<int, std::string> paths;
    std::string& path = paths[count];
    if (!path.empty()) return path;
    const camhost::PartFileResult sample = camhost::LoadPartFile(KELVO_EXAMPLE_PARTS "/nci-rename.kpart");
    if (!sample) std::fprintf(stderr, "bench_operations: %s\n", sample.description.c_str());
    camhost::Machining& m = camhost::CurrentMachining();
    std::vector<operation> originals;
    for (const auto& op : m.Operations()) originals.push_back(*op);
    for (size_t i = originals.size(); !originals.empty() && i < static_cast<size_t>(count); ++i) {
        operation copy = originals[i % originals.size()];
        copy.op_idn = 0;
        if (!m.AddOperation(copy)) std::fprintf(stderr, "bench_operations: operation %zu was not added\n", i);
    }
    path = KELVO_BENCH_DIR "/operations-" + std::to_string(count) + ".kpart";
    if (!camhost::SavePartFile(path)) std::fprintf(stderr, "bench_operations: cannot write %s\n", path.c_str());
    camhost::NewPart();
    return path;
}

void LoadOrSkip(benchmark::State& state, const std::string& path) {
    const camhost::PartFileResult r = camhost::LoadPartFile(path);
    if (!r) state.SkipWithError(r.description.c_str());
}

void BM_OperationsOpen(benchmark::State& state) {
    const std::string& path = OperationsPart(static_cast<int>(state.range(0)));
    for (auto _ : state) LoadOrSkip(state, path);
    if (camhost::CurrentMachining().Operations().size() != static_cast<size_t>(state.range(0)))
        state.SkipWithError("the part does not hold its operations");
    camhost::NewPart();
}

void BM_OperationsOpen_Floor(benchmark::State& state) {
    const std::string& path = OperationsPart(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::string text = ReadWhole(path);
        rapidjson::Document doc;
        doc.ParseInsitu(text.data());
        if (doc.HasParseError() || !doc["machining"]["operations"].IsArray())
            state.SkipWithError("the part file does not parse");
        benchmark::DoNotOptimize(doc.MemberCount());
    }
}

void BM_OperationsRename(benchmark::State& state) {
    LoadOrSkip(state, OperationsPart(static_cast<int>(state.range(0))));
    for (auto _ : state)
        RenameOperationNci(IDC_MODE_GROUP_NAME, CString(), 1, 1, 2, 1, 0, 0, 1);
    // The copies keep the sample's order: the last but one is a selected drilling operation.
    const auto& ops = camhost::CurrentMachining().Operations();
    if (std::u16string(ops[ops.size() - 2]->nci_name).find(u"Drill") == std::u16string::npos)
        state.SkipWithError("not renamed");
    camhost::NewPart();
}

// The run's own work on a list it leaves as it is: each selected operation stored back unchanged,
// and after every operation each id of the saved selection read once.
void BM_OperationsRename_Floor(benchmark::State& state) {
    LoadOrSkip(state, OperationsPart(static_cast<int>(state.range(0))));
    IDArray saved(true, 0);
    OMgetSelectedOpIds(saved);
    for (auto _ : state) {
        const auto& ops = camhost::CurrentMachining().Operations();
        long long sum = 0;
        for (const auto& op : ops) {
            if (op->sel) {
                DB_LIST_ENT* node = nullptr;
                bool stored = false;
                operation_manager(op.get(), 2, &node, &stored);
                if (!stored) state.SkipWithError("not stored");
            }
            for (int i = 0; i < saved.GetSize(); ++i) sum += saved.GetAt(i);
            benchmark::DoNotOptimize(sum);
        }
    }
    camhost::NewPart();
}

// Ids of the pattern for a list of that many operations: what the list holds and what is looked up.
struct IdPattern {
    std::vector<int> held, looked;
};

IdPattern Pattern(int count, int pattern) {
    IdPattern ids;
    for (int k = 1; k <= count; ++k) {
        const int id = pattern == 0 ? k : k * 65536;
        ids.held.push_back(id);
        ids.looked.push_back(pattern == 2 ? -id : id);
    }
    return ids;
}

// A new part holding operations of those ids, in that order.
void OperationsWithIds(benchmark::State& state, const std::vector<int>& ids) {
    camhost::NewPart();
    camhost::Machining& m = camhost::CurrentMachining();
    m.AddMachineGroup(CString(u"Machine Group-1"), MACHINE_MILL);
    const op_group* group = m.OperationGroupForNewOperations();
    operation op{};
    op.opcode = OP_CONTOUR;
    op.group = group ? group->id : 0;
    for (int id : ids) {
        op.op_idn = id;
        if (!m.AddOperation(op)) return state.SkipWithError("an operation was not added");
    }
}

void BM_OperationsLookup(benchmark::State& state) {
    const IdPattern ids = Pattern(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    OperationsWithIds(state, ids.held);
    TpOpList& list = Cnc::Globals::Database::MainOpMgr().GetMainOpList();
    std::int64_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (int id : ids.looked)
            if (const operation* op = list.OpByID(id); op && op->op_idn == id) ++found;
        benchmark::DoNotOptimize(found);
    }
    if (found != (state.range(1) == 2 ? 0 : state.range(0))) state.SkipWithError("the lookups missed");
    camhost::NewPart();
}

void BM_OperationsLookup_Floor(benchmark::State& state) {
    const IdPattern ids = Pattern(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    OperationsWithIds(state, ids.held);
    for (auto _ : state) {
        long long sum = 0;
        for (const auto& op : camhost::CurrentMachining().Operations()) sum += op->op_idn;
        benchmark::DoNotOptimize(sum);
    }
    camhost::NewPart();
}

BENCHMARK(BM_OperationsOpen)->Arg(4000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OperationsOpen_Floor)->Arg(4000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OperationsRename)->Arg(4000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OperationsRename_Floor)->Arg(4000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
// Second argument: 0 ids 1 to n, 1 multiples of 65536, 2 their negatives (none held).
BENCHMARK(BM_OperationsLookup)
    ->ArgsProduct({{4000, 20000}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_OperationsLookup_Floor)
    ->ArgsProduct({{4000, 20000}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
