// The main operation list, the operation manager codes, operation entities and the selection.
#include <algorithm>
#include <climits>
#include <functional>
#include <vector>
#include <utility>

#include "cam_tools.h"
#include "cam_undo.h"
#include "machining_fixture.h"
#include "part/part_file.h"

using namespace machtest;

namespace {

using OperationsTest = MachinePartTest;
using NoMachineTest = parttest::NewPartTest;

TpOpList& MainList() { return Cnc::Globals::Database::MainOpMgr().GetMainOpList(); }

TEST_F(NoMachineTest, ANewOperationNeedsAMachineGroup) {
    operation op{};
    op.opcode = OP_ADDIN;
    bool ok = true;
    operation_manager(&op, 10, nullptr, &ok);
    EXPECT_FALSE(ok);
    op.group = 1;
    operation_manager(&op, 1, nullptr, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(MainList().GetSize(), 0);
}

TEST_F(OperationsTest, PreparingANewOperationResetsItToTheHostDefaults) {
    camhost::CurrentPart().Planes().SetActivePlane(PlaneType::Tool, 2);  // front
    operation op;
    std::memset(&op, 0xAB, sizeof op);
    op.opcode = OP_ADDIN;
    bool ok = false;
    DB_LIST_ENT* node = reinterpret_cast<DB_LIST_ENT*>(&op);
    operation_manager(&op, 10, &node, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(node, nullptr);
    EXPECT_EQ(op.opcode, OP_ADDIN);
    EXPECT_EQ(op.op_idn, 0);
    EXPECT_EQ(op.nci_start, -1);
    EXPECT_EQ(op.nci_end, -1);
    EXPECT_EQ(op.dirty, 1);
    EXPECT_EQ(op.tool.tool_number, 0);
    EXPECT_EQ(op.tpln_view, 2);
    EXPECT_DOUBLE_EQ(op.tpln.m[2][1], -1.0);  // front: Z axis is world -Y
    const op_group* group = Cnc::Globals::Database::MainGrpMgr().GetMainGrpList().GetGroupPtr(op.group);
    ASSERT_NE(group, nullptr);
    EXPECT_FALSE(group->machine);
    EXPECT_EQ(GroupsMachineGroup(const_cast<op_group*>(group)), machine);
}

TEST_F(OperationsTest, ANewContourOperationGetsASmallToleranceInThePartsUnits) {
    struct Case {
        bool metric;
        double tolerance;
    };
    for (const Case& c : {Case{true, 0.025}, Case{false, 0.001}}) {
        SCOPED_TRACE(c.metric);
        camhost::CurrentPart().SetMetric(c.metric);
        operation op;
        std::memset(&op, 0, sizeof op);
        op.opcode = OP_CONTOUR;
        bool ok = false;
        operation_manager(&op, 10, nullptr, &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(op.u.contour.tolerance, c.tolerance);
        // Other types keep their kind area empty.
        op.opcode = OP_ADDIN;
        operation_manager(&op, 10, nullptr, &ok);
        EXPECT_TRUE(std::all_of(std::begin(op.u.raw), std::end(op.u.raw), [](std::uint8_t b) { return b == 0; }));
    }
}

TEST_F(OperationsTest, AddedOperationsGetIdsInListOrderAndAreFoundByThem) {
    const operation a = AddOperation(OP_CONTOUR, u"first");
    const operation b = AddOperation(OP_ADDIN, u"second");
    EXPECT_EQ(a.op_idn, 1);
    EXPECT_EQ(b.op_idn, 2);
    ASSERT_EQ(MainList().GetSize(), 2);
    EXPECT_EQ(MainList().GetAt(1)->opcode, OP_ADDIN);
    EXPECT_EQ(MainList().GetAt(2), nullptr);
    EXPECT_EQ(MainList().IndexByID(2), 1);
    EXPECT_EQ(MainList().IndexByID(9), -1);
    EXPECT_EQ(MainList().OpByID(1), MainList().GetAt(0));
    EXPECT_EQ(MainList().OpByID(9), nullptr);
    EXPECT_EQ(std::u16string(MainList().GetAt(0)->comment), u"first");
    // Both land in the one operation group made for the machine group.
    EXPECT_EQ(a.group, b.group);
}

template <class List, class IdOf>
std::vector<int> IdsOf(const List& items, IdOf idOf) {
    std::vector<int> ids;
    for (const auto& item : items) ids.push_back(idOf(*item));
    return ids;
}

// A part file may hold the largest id there is; nothing lies above it for a new item, which takes
// the lowest free one.
TEST_F(OperationsTest, NewIdsOfOperationsGroupsAndToolsAreNeverTakenOnes) {
    camhost::Machining& m = camhost::CurrentMachining();
    const int machineId = machine->id;
    struct Kind {
        const char* name;
        std::function<int(int id)> add;  // id 0: a new id; answers the item's id, 0 when refused
        std::function<std::vector<int>()> ids;
    } kinds[] = {
        {"operation",
         [&](int id) {
             operation op{};
             op.op_idn = id;
             op.group = m.OperationGroupForNewOperations()->id;
             return m.AddOperation(op) ? op.op_idn : 0;
         },
         [&] { return IdsOf(m.Operations(), [](const operation& op) { return op.op_idn; }); }},
        {"group",
         [&](int id) {
             const op_group* g = m.AddOperationGroup(machineId, CString(u"Group"), id);
             return g ? g->id : 0;
         },
         [&] { return IdsOf(m.Groups(), [](const op_group& g) { return g.id; }); }},
        {"tool",
         [&](int id) {
             const auto a = m.AddAssembly(Cnc::Tool::CreateITlAssemblyItemFactory()->CreateTool(10, true), id);
             return a ? a->GetID() : 0;
         },
         [&] { return IdsOf(m.Assemblies(), [](const Cnc::Tool::TlAssembly& a) { return a.GetID(); }); }},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        const std::vector<int> before = k.ids();
        ASSERT_EQ(k.add(INT_MAX - 1), INT_MAX - 1);
        ASSERT_EQ(k.add(INT_MAX), INT_MAX);
        const int fresh = k.add(0);
        ASSERT_GT(fresh, 0);
        EXPECT_EQ(std::count(before.begin(), before.end(), fresh), 0) << fresh;
        // The lowest id that is free: one above the ids made before the largest.
        EXPECT_EQ(fresh, before.empty() ? 1 : *std::max_element(before.begin(), before.end()) + 1);
        const std::vector<int> after = k.ids();
        EXPECT_EQ(std::count(after.begin(), after.end(), fresh), 1);
        EXPECT_EQ(k.add(0), fresh + 1);
    }
}

// Once the largest id is taken the lowest free one is given, but never an id whose chains are
// still stored: the operation that held it was written over (or given another id), and a new one
// would start with chains it was never given.
TEST_F(OperationsTest, ANewOperationNeverTakesAnIdUnderWhichChainsAreStored) {
    struct History {
        const char* what;
        std::function<void()> leaveChainsBehind;  // on operations 1 to 3, chains stored under 1 and 2
    } histories[] = {
        {"operation 1 written over", [] { *MainList().GetAt(0) = *MainList().GetAt(2); }},
        {"operations 1 and 2 given other ids", [] {
             MainList().GetAt(0)->op_idn = 5;
             MainList().GetAt(1)->op_idn = 6;
         }},
    };
    for (const History& h : histories) {
        SCOPED_TRACE(h.what);
        camhost::NewPart();
        camhost::CurrentMachining().AddMachineGroup(CString(u"Machine Group-1"), MACHINE_MILL);
        camhost::CurrentPart().AddEntity(parttest::Line(0, 0, 10, 0), false);
        for (int i = 0; i < 3; ++i) AddOperation();
        StoreChain(1, {1});
        StoreChain(2, {1});
        AddOperation(OP_CONTOUR, u"", [](operation& op) { op.op_idn = INT_MAX; });
        h.leaveChainsBehind();
        camhost::Machining& m = camhost::CurrentMachining();
        const std::vector<int> withChains = m.OperationsWithChains();
        for (int i = 0; i < 3; ++i) {
            const operation added = AddOperation();
            EXPECT_EQ(std::count(withChains.begin(), withChains.end(), added.op_idn), 0) << added.op_idn;
            EXPECT_EQ(m.ChainsOf(added.op_idn), nullptr) << added.op_idn;
            EXPECT_EQ(MainList().IndexByID(added.op_idn), static_cast<std::int64_t>(m.Operations().size()) - 1);
        }
    }
}

TEST_F(OperationsTest, StoreRefreshAndTheRegenerationMarksWorkOnTheListRecord) {
    operation op = AddOperation();
    bool ok = false;
    op.op_num = 42;
    operation_manager(&op, 2, nullptr, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(MainList().OpByID(op.op_idn)->op_num, 42);

    operation_manager(&op, 7, nullptr, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(MainList().OpByID(op.op_idn)->dirty, 0);
    EXPECT_EQ(MainList().OpByID(op.op_idn)->updated, 1);
    operation_manager(&op, 4, nullptr, &ok);
    EXPECT_EQ(MainList().OpByID(op.op_idn)->dirty, 1);
    EXPECT_EQ(op.dirty, 1);

    MainList().OpByID(op.op_idn)->op_num = 7;
    operation_manager(&op, 5, nullptr, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(op.op_num, 7);

    operation missing = op;
    missing.op_idn = 99;
    for (int code : {2, 4, 5, 7, 3, 6, -1}) {
        ok = true;
        operation_manager(&missing, code, nullptr, &ok);
        EXPECT_FALSE(ok) << "code " << code;
    }
    EXPECT_EQ(MainList().GetSize(), 1);
}

TEST_F(OperationsTest, AStoredNameThatFillsTheWholeFieldIsCutAtItsLastCharacter) {
    operation op = AddOperation();
    for (WCHAR& c : op.nci_name) c = u'x';
    bool ok = false;
    operation_manager(&op, 2, nullptr, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(std::u16string(MainList().OpByID(op.op_idn)->nci_name).size(), 259u);
}

TEST_F(OperationsTest, AnOperationEntityChangesTheListOnlyWhenHandedBack) {
    const operation op = AddOperation();
    ent e{};
    ASSERT_TRUE(Cnc::Globals::Database::MainOpMgr().GetMainOpList().DatabaseRetrieve(op.op_idn, &e, false, true));
    EXPECT_EQ(e.kind, ENT_OPERATION);
    EXPECT_EQ(e.id, op.op_idn);
    e.u.op->dirty = 0;
    e.u.op->u.addin.flags = 4;
    EXPECT_EQ(MainList().OpByID(op.op_idn)->dirty, 1);
    ASSERT_TRUE(Cnc::Globals::Database::MainOpMgr().GetMainOpList().UpdateListAndDB(&e, true, true, nullptr));
    EXPECT_EQ(MainList().OpByID(op.op_idn)->dirty, 0);
    EXPECT_EQ(MainList().OpByID(op.op_idn)->u.addin.flags, 4);

    ent none{};
    none.id = -3;
    EXPECT_FALSE(Cnc::Globals::Database::MainOpMgr().GetMainOpList().DatabaseRetrieve(99, &none, false, true));
    EXPECT_EQ(none.id, -3);
    EXPECT_FALSE(Cnc::Globals::Database::MainOpMgr().GetMainOpList().UpdateListAndDB(&none, true, true, nullptr));
}

TEST_F(OperationsTest, TheSelectionIsSavedAndAppliedAgainById) {
    for (int i = 0; i < 4; ++i) AddOperation();
    MainList().GetAt(1)->sel = 1;
    MainList().GetAt(3)->sel = 1;
    IDArray saved(true, 0);
    EXPECT_EQ(OMgetSelectedOpIds(saved), 2);
    ASSERT_EQ(saved.GetSize(), 2);
    EXPECT_EQ(saved.GetAt(0), 2);
    EXPECT_EQ(saved.GetAt(1), 4);

    MainList().GetAt(0)->sel = 1;
    MainList().GetAt(3)->sel = 0;
    OMselectOpIds(saved, false);
    IDArray now;
    OMgetSelectedOpIds(now);
    ASSERT_EQ(now.GetSize(), 2);
    EXPECT_EQ(now.GetAt(0), 2);
    EXPECT_EQ(now.GetAt(1), 4);

    IDArray more;
    more.Add(1);
    more.Add(77);  // names no operation
    OMselectOpIds(more, true);
    EXPECT_EQ(OMgetSelectedOpIds(now), 3);
}

// The same saved selection put back again and again (as the renamer does after each operation)
// stays exact whatever happened to the records in between through the calls that hand them out.
TEST_F(OperationsTest, ASelectionPutBackAgainUndoesWhatWasDoneToTheRecordsInBetween) {
    for (int i = 0; i < 5; ++i) AddOperation();
    auto selected = [] {
        IDArray now;
        OMgetSelectedOpIds(now);
        std::vector<int> ids;
        for (int i = 0; i < now.GetSize(); ++i) ids.push_back(now.GetAt(i));
        return ids;
    };
    auto flags = [] {
        std::vector<int> sel;
        for (std::int64_t i = 0; i < MainList().GetSize(); ++i) sel.push_back(MainList().GetAt(i)->sel);
        return sel;
    };
    IDArray saved;
    saved.Add(2);
    saved.Add(4);
    OMselectOpIds(saved, false);
    operation* kept = MainList().GetAt(1);  // id 2, held across the calls below

    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<int> flagsAfter;  // by position, once the saved selection is back
    };
    const std::vector<Step> steps = {
        {"flags written through the list", [] { MainList().GetAt(0)->sel = 1; MainList().GetAt(3)->sel = 0; },
         {0, 1, 0, 1, 0}},
        {"a flag written through a lookup by id", [] { MainList().OpByID(5)->sel = 7; }, {0, 1, 0, 1, 0}},
        {"a stored copy that is selected", [] {
             operation copy = *MainList().GetAt(2);
             copy.sel = 1;
             bool ok = false;
             operation_manager(&copy, 2, nullptr, &ok);
         },
         {0, 1, 0, 1, 0}},
        {"two records swapped", [] { std::swap(*MainList().GetAt(0), *MainList().GetAt(3)); }, {1, 1, 0, 0, 0}},
        // Id 4 twice: the first record of an id is the one selected by it.
        {"a record copied over another", [] { *MainList().GetAt(4) = *MainList().GetAt(0); }, {1, 1, 0, 0, 0}},
        {"an operation added", [] { operation op = *MainList().GetAt(2); op.op_idn = 0; op.sel = 1; camhost::CurrentMachining().AddOperation(op); },
         {1, 1, 0, 0, 0, 0}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        OMselectOpIds(saved, false);
        EXPECT_EQ(flags(), step.flagsAfter);
        EXPECT_EQ(kept->sel, 1);
    }
    // What a record kept from before holds is read back when the selection is asked for.
    kept->sel = 0;
    EXPECT_EQ(selected(), (std::vector<int>{4}));
    OMselectOpIds(saved, false);
    EXPECT_EQ(kept->sel, 1);

    // Adding to the selection keeps what is selected, whatever its flag holds.
    MainList().GetAt(2)->sel = 3;
    IDArray more;
    more.Add(6);
    OMselectOpIds(more, true);
    EXPECT_EQ(flags(), (std::vector<int>{1, 1, 3, 0, 0, 1}));
}

// Every operation of the list is found by its id at its place, and no other id is found.
void ExpectLookupsMatchTheList(const std::vector<int>& ids) {
    ASSERT_EQ(MainList().GetSize(), static_cast<std::int64_t>(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(ids[i]);
        EXPECT_EQ(MainList().GetAt(static_cast<std::int64_t>(i))->op_idn, ids[i]);
        EXPECT_EQ(MainList().IndexByID(ids[i]), static_cast<std::int64_t>(i));
        EXPECT_EQ(MainList().OpByID(ids[i]), MainList().GetAt(static_cast<std::int64_t>(i)));
    }
    for (int absent : {0, -1, 2, 4, 6, 99}) {
        if (std::find(ids.begin(), ids.end(), absent) != ids.end()) continue;
        EXPECT_EQ(MainList().IndexByID(absent), -1) << absent;
        EXPECT_EQ(MainList().OpByID(absent), nullptr) << absent;
    }
}

// Ids out of order in the file, a failed open, operations added afterwards, an undo and a new
// part: the lookups by id follow the list through each.
TEST_F(OperationsTest, LookupsByIdFollowTheListThroughOpenAddUndoAndANewPart) {
    for (int i = 0; i < 3; ++i) AddOperation();
    ExpectLookupsMatchTheList({1, 2, 3});

    const std::string dir = kelvotest::TempDir("operation_lookups");
    auto part = [](const std::string& ids) {
        std::string ops;
        for (char id : ids)
            ops += std::string(ops.empty() ? "" : ",") + R"({"id": )" + id + R"(, "type": 14, "group": 2})";
        return R"({"format": "kelvo-part", "version": 1, "units": "mm", "machining": {"groups": [)"
               R"({"id": 1, "name": "M", "machine_kind": 0, "stock": {"shape": 0, "size": [1, 1, 1]},)"
               R"( "stock_plane": {"matrix": [[1, 0, 0], [0, 1, 0], [0, 0, 1]], "view": 1}},)"
               R"({"id": 2, "name": "G", "machine_group": 1}], "operations": [)" + ops + "]}}";
    };
    kelvotest::WriteText(dir + "/shuffled.kpart", part("735"));
    kelvotest::WriteText(dir + "/twice.kpart", part("818"));
    kelvotest::WriteText(dir + "/damaged.kpart", part("708"));

    ASSERT_TRUE(camhost::LoadPartFile(dir + "/shuffled.kpart"));
    ExpectLookupsMatchTheList({7, 3, 5});
    // A part that fails to open leaves the open one as it was.
    EXPECT_FALSE(camhost::LoadPartFile(dir + "/damaged.kpart"));
    ExpectLookupsMatchTheList({7, 3, 5});

    EXPECT_EQ(AddOperation().op_idn, 8);
    ExpectLookupsMatchTheList({7, 3, 5, 8});

    // Undo takes back entities only: the operations added meanwhile stay and are found.
    UndoTransStart();
    camhost::CurrentPart().AddEntity(parttest::Line(0, 0, 1, 0), false);
    EXPECT_EQ(AddOperation().op_idn, 9);
    UndoTransTerminate();
    EXPECT_EQ(camhost::CurrentPart().EntityCount(), 0);
    ExpectLookupsMatchTheList({7, 3, 5, 8, 9});

    camhost::NewPart();
    ExpectLookupsMatchTheList({});
    camhost::CurrentMachining().AddMachineGroup(CString(u"Machine Group-1"), MACHINE_MILL);
    EXPECT_EQ(AddOperation().op_idn, 1);
    ExpectLookupsMatchTheList({1});

    // Two records of one id, as records written over in place leave them: the first answers.
    ASSERT_TRUE(camhost::LoadPartFile(dir + "/twice.kpart"));
    EXPECT_EQ(MainList().IndexByID(8), 0);
    EXPECT_EQ(MainList().IndexByID(1), 1);
    EXPECT_EQ(AddOperation().op_idn, 9);
}

// The list hands out its records, and a caller may write whole records over them: two swapped
// (the list reordered), one copied over another (that one's id gone from the list). The lookups
// and the selection by id follow the records, whatever was looked up before.
TEST_F(OperationsTest, LookupsByIdFollowRecordsWrittenOverInPlace) {
    for (int i = 0; i < 4; ++i) AddOperation();
    ExpectLookupsMatchTheList({1, 2, 3, 4});

    std::swap(*MainList().GetAt(0), *MainList().GetAt(2));
    ExpectLookupsMatchTheList({3, 2, 1, 4});
    IDArray one;
    one.Add(1);
    OMselectOpIds(one, false);
    EXPECT_EQ(MainList().GetAt(2)->sel, 1);
    IDArray selected;
    EXPECT_EQ(OMgetSelectedOpIds(selected), 1);
    EXPECT_EQ(selected.GetAt(0), 1);

    *MainList().GetAt(3) = *MainList().GetAt(1);  // 2 twice, 4 gone
    EXPECT_EQ(MainList().IndexByID(4), -1);
    EXPECT_EQ(MainList().OpByID(4), nullptr);
    EXPECT_EQ(MainList().IndexByID(2), 1);
}

// An id's answer is the first record of the list, in list order, that holds the id now; whether the
// ids were looked up before the records were written, and in which order they are looked up after,
// changes nothing. Ids 1 to 5 to begin with.
TEST_F(OperationsTest, AnIdIsFoundAtTheFirstRecordThatHoldsItWhateverCameBefore) {
    struct History {
        const char* what;
        std::function<void()> steps;
        std::vector<int> ids;  // the list's ids afterwards
    };
    auto add = [](int id) {
        operation op = *MainList().GetAt(2);
        op.op_idn = id;
        return camhost::CurrentMachining().AddOperation(op);
    };
    const std::vector<History> histories = {
        {"the last copied over the first", [] { *MainList().GetAt(0) = *MainList().GetAt(4); }, {5, 2, 3, 4, 5}},
        {"an id written alone", [] { MainList().GetAt(1)->op_idn = 4; }, {1, 4, 3, 4, 5}},
        {"an id written that no record held", [] { MainList().GetAt(2)->op_idn = 9; }, {1, 2, 9, 4, 5}},
        {"two swapped, then one copied over another", [] {
             std::swap(*MainList().GetAt(0), *MainList().GetAt(3));
             *MainList().GetAt(4) = *MainList().GetAt(0);
         },
         {4, 2, 3, 1, 4}},
        {"copied over through records found by id", [] { *MainList().OpByID(2) = *MainList().OpByID(5); },
         {1, 5, 3, 4, 5}},
        {"an operation added after a copy", [&] {
             *MainList().GetAt(0) = *MainList().GetAt(1);
             EXPECT_TRUE(add(0));
         },
         {2, 2, 3, 4, 5, 6}},
        // A new id lies above every id the records hold, and an id a record was given is taken.
        {"ids written, then operations added", [&] {
             MainList().GetAt(1)->op_idn = 50;
             MainList().GetAt(3)->op_idn = 7;
             EXPECT_FALSE(add(7));
             EXPECT_FALSE(add(50));
             EXPECT_TRUE(add(0));
         },
         {1, 50, 3, 7, 5, 51}},
    };
    auto answersMatchTheList = [](std::vector<int> order) {
        const auto& ops = camhost::CurrentMachining().Operations();
        for (int id : order) {
            std::int64_t first = -1;
            for (size_t i = 0; i < ops.size() && first < 0; ++i)
                if (ops[i]->op_idn == id) first = static_cast<std::int64_t>(i);
            EXPECT_EQ(MainList().IndexByID(id), first) << "id " << id;
            const operation* record = first < 0 ? nullptr : ops[static_cast<size_t>(first)].get();
            EXPECT_EQ(MainList().OpByID(id), record) << "id " << id;
        }
    };
    const std::vector<int> ascending = {1, 2, 3, 4, 5, 6, 7, 9, 50, 51};
    const std::vector<int> descending(ascending.rbegin(), ascending.rend());
    for (const History& h : histories) {
        for (bool lookedUpBefore : {false, true}) {
            for (const auto& order : {ascending, descending}) {
                SCOPED_TRACE(testing::Message() << h.what << (lookedUpBefore ? ", ids looked up before" : "")
                                                << (order == ascending ? ", ascending" : ", descending"));
                camhost::NewPart();
                ASSERT_NE(camhost::CurrentMachining().AddMachineGroup(CString(u"M"), MACHINE_MILL), nullptr);
                for (int i = 0; i < 5; ++i) AddOperation();
                if (lookedUpBefore) answersMatchTheList(ascending);
                h.steps();
                auto idOf = [](const operation& op) { return op.op_idn; };
                EXPECT_EQ(IdsOf(camhost::CurrentMachining().Operations(), idOf), h.ids);
                answersMatchTheList(order);
                answersMatchTheList(order == ascending ? descending : ascending);
            }
        }
    }
}

// A record written through a pointer kept across a lookup is read back when a lookup of the id it
// held finds it, or when the selection reads every record.
TEST_F(OperationsTest, ARecordWrittenThroughAPointerKeptAcrossALookupIsReadBackLater) {
    struct Reading {
        const char* what;
        std::function<void()> read;
    };
    const std::vector<Reading> readings = {
        {"its old id looked up", [] { EXPECT_EQ(MainList().IndexByID(1), -1); }},
        {"the selection read", [] {
             IDArray selected;
             OMgetSelectedOpIds(selected);
         }},
    };
    for (const Reading& r : readings) {
        SCOPED_TRACE(r.what);
        camhost::NewPart();
        ASSERT_NE(camhost::CurrentMachining().AddMachineGroup(CString(u"M"), MACHINE_MILL), nullptr);
        for (int i = 0; i < 3; ++i) AddOperation();
        operation* kept = MainList().GetAt(0);
        EXPECT_EQ(MainList().IndexByID(3), 2);
        kept->op_idn = 3;
        r.read();
        EXPECT_EQ(MainList().IndexByID(3), 0);
        EXPECT_EQ(MainList().OpByID(1), nullptr);
    }
}

// Storing a record keeps the stored operation's id, whatever id the record handed in carries.
TEST_F(OperationsTest, StoringARecordKeepsTheOperationsId) {
    const int first = AddOperation().op_idn;
    const int second = AddOperation().op_idn;
    ent e{};
    ASSERT_TRUE(Cnc::Globals::Database::MainOpMgr().GetMainOpList().DatabaseRetrieve(second, &e, false, true));
    e.u.op->op_idn = first;
    ASSERT_TRUE(Cnc::Globals::Database::MainOpMgr().GetMainOpList().UpdateListAndDB(&e, true, true, nullptr));
    ExpectLookupsMatchTheList({first, second});

    operation op = *MainList().OpByID(first);
    bool ok = false;
    operation_manager(&op, 2, nullptr, &ok);
    ASSERT_TRUE(ok);
    ExpectLookupsMatchTheList({first, second});
}

TEST(IdArray, UniqueArraysTakeAnIdOnceUntilEmptiedAndSortedOnesKeepItsPlace) {
    IDArray unique(true, 0);
    for (int id : {5, 2, 5, 9, 2}) unique.Add(id);
    ASSERT_EQ(unique.GetSize(), 3);
    EXPECT_EQ(unique.GetAt(0), 5);
    EXPECT_EQ(unique.GetAt(2), 9);
    unique.RemoveAll();
    unique.Add(5);
    ASSERT_EQ(unique.GetSize(), 1);

    IDArray sorted(false, 1);
    for (int id : {5, 2, 5, 9, 2}) sorted.Add(id);
    std::vector<int> ids;
    for (int i = 0; i < sorted.GetSize(); ++i) ids.push_back(sorted.GetAt(i));
    EXPECT_EQ(ids, (std::vector<int>{2, 2, 5, 5, 9}));
}

}  // namespace
