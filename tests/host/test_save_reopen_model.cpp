// A model test of the part's lists: seeded random sequences of every write the interface allows
// (add, copy over, swap, renumber, store, delete, undo, merge, chains stored and dropped, writes
// through record pointers handed out and kept), held against plain lists after each step; after
// each sequence the part is saved and opened again, and must hold the same records in the same
// order and answer the same lookups.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "cam_planes.h"
#include "cam_tools.h"
#include "list_picture.h"
#include "machining_fixture.h"

using namespace machtest;

namespace {

using Chain = std::vector<std::pair<int, bool>>;  // entity id, reversed

// The fields of a tool assembly that Check compares, filled by ToolOf: the id is the assembly's
// own, every other field comes from its main tool.
struct ToolRec {
    int id;
    int kind;
    bool metric;
    std::u16string name;
    int number;
    double diameter;
};

// One view as the model holds it; SortedViews orders these by view number and then by stamp, which
// is the order the host's GetViews list is expected to have.
struct ViewRec {
    int stamp;  // the order the view was added in: views of one number answer in that order
    View view;
};

// The lists as plain values. Additions whose records the host makes (a plane and its view, a
// merge, an undo, entities) are taken from the host; every write to records is done to both.
struct Model {
    // Operations in the host's list order; Check compares each one byte for byte with the host's
    // record at the same position.
    std::vector<operation> ops;
    std::vector<op_group> groups;
    int currentMachine = 0;
    std::vector<ToolRec> tools;
    // Chains kept under each operation id; the map iterates in ascending id order, so the host's
    // OperationsWithChains must list the ids ascending to match.
    std::map<int, std::vector<Chain>> chains;
    // Planes in the order GetPlanePtrs(false) gives them, built-in ones included.
    std::vector<Plane> planes;
    // Views in the order they were taken, not sorted; SortedViews gives the order to compare with.
    std::vector<ViewRec> views;
    // Source of stamps: it only grows, so every view taken gets a stamp no other view has.
    int nextStamp = 0;
    // Active plane id for each of the four plane types, indexed by the type's value; it starts at
    // 1 for each and changes only when SetActivePlane answers true.
    int active[4] = {1, 1, 1, 1};
    // Entity ids in the order of the part's entity list, rebuilt by TakeEntities.
    std::vector<int> entities;
    std::vector<std::string> geometry;  // of each entity, as its record holds it
};

// An entity's record as far as the tests make them (lines and arcs), every bit of each number.
std::string Geometry(const ent& e) {
    // The id and kind lead the text, so two entities with equal points still give different
    // strings.
    std::string text = std::to_string(e.id) + " kind " + std::to_string(e.kind);
    auto add = [&text](const p_3d& p) {
        char buffer[80];
        // %a prints the exact binary value of each double, so a change in any bit changes the
        // text; three values of at most about 24 characters each fit in the 80-byte buffer.
        std::snprintf(buffer, sizeof buffer, " %a %a %a", p.x, p.y, p.z);
        text += buffer;
    };
    if (e.kind == ENT_LINE) {
        add(e.u.li.ep1);
        add(e.u.li.ep2);
    } else if (e.kind == ENT_ARC) {
        const a_3d& a = e.u.ar;
        add(a.c);
        // Radius, start angle and sweep packed into one point so the same printer handles them.
        add({a.r, a.sa, a.sw});
        add(a.ep1);
        add(a.ep2);
        // The arc's view number is part of its record, so a change to it shows in the compared
        // text.
        text += " view " + std::to_string(a.view);
    }
    return text;
}

// Index of the first element whose id is the one asked for, or -1 when none holds it; lookups by
// id are expected to answer this first holder.
template <class List, class Id>
std::int64_t FirstOf(const List& list, int id, Id idOf) {
    for (size_t i = 0; i < list.size(); ++i)
        if (idOf(list[i]) == id) return static_cast<std::int64_t>(i);
    return -1;
}

// Id readers passed to FirstOf, one for each kind of record the model keeps.
int OpId(const operation& op) { return op.op_idn; }
int GroupId(const op_group& g) { return g.id; }
int ToolId(const ToolRec& t) { return t.id; }
int PlaneId(const Plane& p) { return p.GetID(); }

// Views by number, then by stamp within a number: views numbered 8 (stamp 3), 2 (stamp 0) and 8
// (stamp 1) sort as 2, then 8 with stamp 1, then 8 with stamp 3.
std::vector<ViewRec> SortedViews(const Model& model) {
    std::vector<ViewRec> sorted = model.views;
    std::stable_sort(sorted.begin(), sorted.end(), [](const ViewRec& a, const ViewRec& b) {
        return a.view.GetID() != b.view.GetID() ? a.view.GetID() < b.view.GetID() : a.stamp < b.stamp;
    });
    return sorted;
}

// Exact byte equality: a copy must carry the same bits, so even a rounding difference counts as a
// mismatch.
bool SameMatrix(const Matrix33& a, const Matrix33& b) { return std::memcmp(a.m, b.m, sizeof a.m) == 0; }

ToolRec ToolOf(const Cnc::Tool::TlAssembly& a) {
    const auto t = a.GetMainToolCPtr();
    return {a.GetID(), t->GetToolType(), t->IsMetric(), t->GetName().Str(), t->GetToolNumber(), t->GetOverallDiameter()};
}

// Walks the chain's entries until next is null; a nonzero rev is recorded as reversed.
Chain EntriesOf(const CHAIN* c) {
    Chain entries;
    for (const CHAIN_ENT* e = c->start; e; e = e->next) entries.emplace_back(e->id, e->rev != 0);
    return entries;
}

// Record j copied over record i, or the two swapped: in the host's list, through the records it
// handed out, and in the model.
template <class Record, class Plain>
void CopyOrSwap(bool swap, Record* host, Record* other, Plain& plain, Plain& plainOther) {
    // Host and model records are changed the same way, so the model keeps matching the host at
    // both positions.
    if (swap) {
        std::swap(*host, *other);
        std::swap(plain, plainOther);
    } else {
        *host = *other;
        plain = plainOther;
    }
}

using listpicture::Probes;

class SaveReopenModelTest : public parttest::NewPartTest {
protected:
    // Each test gets a fresh part from the base fixture; the merge file is written once here and
    // merged by WriteEntities as often as it is picked.
    void SetUp() override {
        NewPartTest::SetUp();
        dir = kelvotest::TempDir("save_reopen_model");
        // A file to merge: a line, and a plane in a view of its own.
        kelvotest::WriteText(dir + "/merge.kpart", R"({"format": "kelvo-part", "version": 1, "units": "mm",
            "views": [{"number": 8, "name": "Turned", "matrix": [[0, 1, 0], [-1, 0, 0], [0, 0, 1]]}],
            "planes": [{"id": 8, "name": "Turned", "view": 8, "origin": [1, 2, 3]}],
            "entities": [{"id": 1, "kind": "line", "level": 1, "start": [0, 0, 0], "end": [5, 5, 0]}]})");
    }

    // These accessors look the lists up on every call rather than keeping a reference, so they
    // reach whatever part is current after NewPart or LoadPartFile.
    camhost::Machining& M() { return camhost::CurrentMachining(); }
    MastercamPlanes& P() { return Cnc::Globals::Planes::GetPlanes(); }
    TpOpList& Ops() { return Cnc::Globals::Database::MainOpMgr().GetMainOpList(); }
    TpGrpList& Groups() { return Cnc::Globals::Database::MainGrpMgr().GetMainGrpList(); }

    // A uniform index from 0 to count - 1.
    int Pick(size_t count) { return static_cast<int>(std::uniform_int_distribution<size_t>(0, count - 1)(rng)); }
    // Pick(100) gives 0 to 99, so Chance(75) is true for 75 of the 100 values.
    bool Chance(int percent) { return Pick(100) < percent; }
    // Mostly the part's own planes and views, past the seven built-in ones.
    int PickPastBuiltIn(size_t count) { return count > 7 && Chance(75) ? 7 + Pick(count - 7) : Pick(count); }

    // --- taking what the host made ---

    void TakeEntities() {
        // Rebuilt from the host's list each time, so deletions and undos at any position are
        // followed.
        model.entities.clear();
        model.geometry.clear();
        for (DB_LIST_ENT* n = camhost::CurrentPart().Head(); n; n = n->next) {
            model.entities.push_back(n->eptr->id);
            model.geometry.push_back(Geometry(*n->eptr));
        }
    }

    // Groups are only appended, so host entries past the model's count are the new ones; the first
    // machine group taken becomes the current machine if none is set yet.
    void TakeGroupsAdded() {
        for (size_t i = model.groups.size(); i < M().Groups().size(); ++i) {
            model.groups.push_back(*M().Groups()[i]);
            if (model.currentMachine == 0 && model.groups.back().machine) model.currentMachine = model.groups.back().id;
        }
    }

    // Planes and views the host added (at the end) or took back (every record of an id).
    void TakePlanesAndViews() {
        // Model planes whose id no host plane holds any more are dropped, then the host's planes
        // past the model's count are appended as new.
        const std::vector<Plane*> planes = P().GetPlanePtrs(false);
        std::set<int> held;
        for (const Plane* p : planes) held.insert(p->GetID());
        std::erase_if(model.planes, [&](const Plane& p) { return !held.count(p.GetID()); });
        for (size_t i = model.planes.size(); i < planes.size(); ++i) model.planes.push_back(*planes[i]);

        // Same for views, by number: numbers the host no longer has are dropped, and each host
        // view whose number the model does not know yet is added with the next stamp.
        std::set<int> numbers, known;
        for (const View* v : P().GetViews()) numbers.insert(v->GetID());
        std::erase_if(model.views, [&](const ViewRec& v) { return !numbers.count(v.view.GetID()); });
        for (const ViewRec& v : model.views) known.insert(v.view.GetID());
        for (const View* v : P().GetViews())
            if (!known.count(v->GetID())) model.views.push_back({model.nextStamp++, *v});
    }

    // --- the check: the host's lists hold the model's records and answer lookups as they do ---

    void Check(const std::string& when) {
        // Labels every failure below with the moment of the check.
        SCOPED_TRACE(when);
        camhost::Machining& m = M();
        // Asserted so that indexing both lists by the same position below stays in range.
        ASSERT_EQ(m.Operations().size(), model.ops.size());
        std::set<int> ids;
        for (size_t i = 0; i < model.ops.size(); ++i) {
            EXPECT_EQ(std::memcmp(m.Operations()[i].get(), &model.ops[i], sizeof(operation)), 0) << "operation " << i;
            ids.insert(model.ops[i].op_idn);
        }
        // Ids that only chains are kept under are probed as well, where IndexByID must answer -1
        // like FirstOf.
        for (const auto& entry : model.chains) ids.insert(entry.first);
        for (const int id : Probes(ids)) EXPECT_EQ(Ops().IndexByID(id), FirstOf(model.ops, id, OpId)) << "operation id " << id;

        std::vector<int> withChains;
        for (const auto& entry : model.chains) withChains.push_back(entry.first);
        // Both lists are ascending: the map's order on the model side.
        EXPECT_EQ(m.OperationsWithChains(), withChains);
        for (const auto& [id, chains] : model.chains) {
            std::vector<Chain> held;
            // The host's chains of one operation, followed through next.
            for (const CHAIN* c = m.ChainsOf(id); c; c = c->next) held.push_back(EntriesOf(c));
            EXPECT_EQ(held, chains) << "chains of " << id;
        }

        ASSERT_EQ(m.Groups().size(), model.groups.size());
        ids.clear();
        for (size_t i = 0; i < model.groups.size(); ++i) {
            const op_group &g = *m.Groups()[i], &want = model.groups[i];
            // Groups are compared field by field; stock and stock plane are compared as bytes, and
            // only for machine groups.
            EXPECT_TRUE(g.id == want.id && g.parent == want.parent && g.machine == want.machine && g.name == want.name)
                << "group " << i;
            if (want.machine) {
                EXPECT_TRUE(g.machine_kind == want.machine_kind && !std::memcmp(&g.stock, &want.stock, sizeof g.stock) &&
                            !std::memcmp(&g.stock_plane, &want.stock_plane, sizeof g.stock_plane))
                    << "group " << i;
            }
            ids.insert(want.id);
        }
        for (const int id : Probes(ids)) {
            const std::int64_t at = FirstOf(model.groups, id, GroupId);
            // The pointer expected is the host's record at the position of the first model group
            // with that id.
            EXPECT_EQ(Groups().GetGroupPtr(id), at < 0 ? nullptr : m.Groups()[static_cast<size_t>(at)].get()) << "group id " << id;
        }
        EXPECT_EQ(m.CurrentMachineGroupId(), model.currentMachine);

        ASSERT_EQ(m.Assemblies().size(), model.tools.size());
        ids.clear();
        for (size_t i = 0; i < model.tools.size(); ++i) {
            // Diameters are compared with ==, so the value must come back unchanged.
            const ToolRec t = ToolOf(*m.Assemblies()[i]), &want = model.tools[i];
            EXPECT_TRUE(t.id == want.id && t.kind == want.kind && t.metric == want.metric && t.name == want.name &&
                        t.number == want.number && t.diameter == want.diameter)
                << "tool " << i;
            ids.insert(want.id);
        }
        for (const int id : Probes(ids)) {
            const std::int64_t at = FirstOf(model.tools, id, ToolId);
            // The assembly expected is the host's one at the position of the first model tool with
            // that id.
            EXPECT_EQ(m.FindAssembly(id), at < 0 ? nullptr : m.Assemblies()[static_cast<size_t>(at)]) << "tool id " << id;
        }

        const std::vector<Plane*> planes = P().GetPlanePtrs(false);
        ASSERT_EQ(planes.size(), model.planes.size());
        ids.clear();
        for (size_t i = 0; i < planes.size(); ++i) {
            const Plane &p = *planes[i], &want = model.planes[i];
            const P3D o = p.GetOriginPoint(), wo = want.GetOriginPoint();
            // The origin is compared as bytes and the matrix by SameMatrix, so both must be exact.
            EXPECT_TRUE(p.GetID() == want.GetID() && p.GetViewNo() == want.GetViewNo() && p.GetName() == want.GetName() &&
                        p.GetType() == want.GetType() && p.GetComment() == want.GetComment() &&
                        SameMatrix(p.GetMatrix33(), want.GetMatrix33()) && !std::memcmp(&o, &wo, sizeof o))
                << "plane " << i;
            ids.insert(want.GetID());
        }
        // Four plane types, 0 to 3; each active id is also probed below.
        for (int t = 0; t < 4; ++t) {
            EXPECT_EQ(P().GetActivePlaneID(static_cast<PlaneType>(t)), model.active[t]) << "active plane " << t;
            ids.insert(model.active[t]);
        }
        for (const int id : Probes(ids)) {
            const std::int64_t at = FirstOf(model.planes, id, PlaneId);
            EXPECT_EQ(P().GetPlanePtrByID(id), at < 0 ? nullptr : planes[static_cast<size_t>(at)]) << "plane id " << id;
        }

        const std::vector<View*> views = P().GetViews();
        // The host's views must come in the order SortedViews gives the model's.
        const std::vector<ViewRec> sorted = SortedViews(model);
        ASSERT_EQ(views.size(), sorted.size());
        ids.clear();
        for (size_t i = 0; i < views.size(); ++i) {
            const View &v = *views[i], &want = sorted[i].view;
            EXPECT_TRUE(v.GetID() == want.GetID() && v.GetName() == want.GetName() &&
                        SameMatrix(v.GetMatrix33(), want.GetMatrix33()))
                << "view " << i;
            ids.insert(want.GetID());
        }
        for (const int number : Probes(ids)) {
            // GetView must answer the first view of the number in sorted order.
            const std::int64_t at = FirstOf(sorted, number, [](const ViewRec& v) { return v.view.GetID(); });
            EXPECT_EQ(P().GetView(number), at < 0 ? nullptr : views[static_cast<size_t>(at)]) << "view " << number;
        }

        std::vector<std::string> geometry;
        // The whole entity list is compared, so a write elsewhere that changed an entity record
        // shows up here.
        for (DB_LIST_ENT* n = camhost::CurrentPart().Head(); n; n = n->next) geometry.push_back(Geometry(*n->eptr));
        EXPECT_EQ(geometry, model.geometry);
    }

    // --- the writes ---

    void AddOperation(bool ownId) {
        // Starts zeroed, with only the opcode set to one of two kinds.
        operation op{};
        op.opcode = Chance(50) ? OP_CONTOUR : OP_SKETCH;
        bool ok = false;
        // The call with code 10 runs first and may add groups, which are taken whether or not it
        // succeeds; if it fails, the step ends with nothing added.
        operation_manager(&op, 10, nullptr, &ok);
        TakeGroupsAdded();
        if (!ok) return;
        // 0 leaves the id to the host; otherwise INT_MAX or INT_MAX - 1, or 1 to 12, which often
        // collides with ids already held.
        const int wanted = !ownId ? 0 : Chance(50) ? INT_MAX - Pick(2) : 1 + Pick(12);
        op.op_idn = wanted;
        // Six characters: the five of the word and its terminating zero.
        std::char_traits<char16_t>::copy(op.comment, u"added", 6);
        operation_manager(&op, 1, nullptr, &ok);
        if (!ok) return;
        // A new id is one no operation holds and no chains are kept under.
        EXPECT_EQ(FirstOf(model.ops, op.op_idn, OpId), -1) << "new id " << op.op_idn;
        EXPECT_EQ(model.chains.count(op.op_idn), 0u) << "new id " << op.op_idn;
        // A requested id must be kept; together with the checks above, an add asking for an id
        // already held can only pass by failing.
        if (wanted) {
            EXPECT_EQ(op.op_idn, wanted);
        }
        model.ops.push_back(op);
    }

    // Mostly the small ids operations tend to hold, sometimes the two largest ints.
    int SomeOpId() { return Chance(80) ? 1 + Pick(12) : INT_MAX - Pick(2); }

    // Record j copied over record i, the two swapped, or i given another id: through the records
    // the host's list hands out by position, and in the model.
    template <class Record, class HandOut, class IdOf>
    void WriteOver(std::vector<Record>& plain, HandOut handOut, IdOf idOf, int newId) {
        // i and j may be equal, giving a copy onto itself or a swap with itself.
        const int i = Pick(plain.size()), j = Pick(plain.size());
        if (Chance(70))
            CopyOrSwap(Chance(50), handOut(i), handOut(j), plain[i], plain[j]);
        else
            idOf(plain[i]) = idOf(*handOut(i)) = newId;
    }

    void WriteOperations() {
        const size_t n = model.ops.size();
        // Nothing to write over in an empty list.
        if (n == 0) return;
        if (Chance(75)) {
            // Half the time the new id is one an operation already holds, making a duplicate.
            WriteOver(model.ops, [this](int at) { return Ops().GetAt(at); }, [](operation& op) -> int& { return op.op_idn; },
                      Chance(50) ? model.ops[Pick(n)].op_idn : SomeOpId());
            return;
        }
        // Stored (code 2): the first record of the id takes the fields, and keeps its id.
        operation op = model.ops[Pick(n)];
        // A new op_num from 0 to 999 and a comment of seven characters, its terminating zero
        // included.
        op.op_num = Pick(1000);
        std::char_traits<char16_t>::copy(op.comment, u"stored", 7);
        bool ok = false;
        operation_manager(&op, 2, nullptr, &ok);
        ASSERT_TRUE(ok);
        // The model updates the first record of the id, as the host does for code 2.
        model.ops[static_cast<size_t>(FirstOf(model.ops, op.op_idn, OpId))] = op;
    }

    // A record pointer handed out and kept across lookups; written through later, after which the
    // selection is read (which reads every record, as the list promises).
    void KeptOperationPointer() {
        // The first call only picks a position and keeps the host's pointer to it; the next call
        // writes through that pointer.
        if (!keptOp && !model.ops.empty()) {
            keptAt = Pick(model.ops.size());
            keptOp = Ops().GetAt(keptAt);
            return;
        }
        if (!keptOp) return;
        const int j = Pick(model.ops.size());
        if (Chance(50)) {
            *keptOp = *Ops().GetAt(j);
            model.ops[keptAt] = model.ops[j];
        } else {
            // Or the kept record is renumbered, perhaps to an id already held.
            model.ops[keptAt].op_idn = keptOp->op_idn = SomeOpId();
        }
        IDArray selected;
        // Reading the selection reads every record after the write made through the kept pointer;
        // the pointer is then dropped so it is never used across further steps.
        OMgetSelectedOpIds(selected);
        keptOp = nullptr;
    }

    void WriteGroups() {
        // Group ids 1 to 6, so copies, swaps and renumbering collide often.
        if (Chance(60)) {
            WriteOver(model.groups, [this](int at) { return Groups().GetAt(at); }, [](op_group& g) -> int& { return g.id; },
                      1 + Pick(6));
        } else if (Chance(40)) {
            const int i = Pick(model.groups.size());
            // The same name goes into the host's record at position i and the model's.
            model.groups[i].name = Groups().GetAt(i)->name = CString(u"Renamed");
        } else {
            if (Chance(30))
                M().AddMachineGroup(CString(u"Machine"), static_cast<std::uint8_t>(Pick(3)));
            else
                M().AddOperationGroup(model.groups[Pick(model.groups.size())].id, CString(u"Group"));
            TakeGroupsAdded();
        }
    }

    void WriteTools() {
        const size_t n = model.tools.size();
        if (n == 0 || Chance(40)) {
            // Tool kinds 10 to 18, each named, numbered 0 to 19 and given a diameter from 0.5 to
            // 4.
            auto tool = Cnc::Tool::CreateITlAssemblyItemFactory()->CreateTool(10 + Pick(9), Chance(50));
            tool->SetName(CString(u"Tool"));
            tool->SetToolNumber(Pick(20));
            std::static_pointer_cast<Cnc::Tool::TlToolMill>(tool)->SetOverallDiameter(0.5 * (1 + Pick(8)));
            ASSERT_TRUE(Cnc::Tool::GetToolSystem().AddTool(tool, 0, nullptr, Chance(50), true, true, false, false));
            // The added assembly is the last in the host's list, and its id must be one no model
            // tool holds.
            const ToolRec added = ToolOf(*M().Assemblies().back());
            EXPECT_EQ(FirstOf(model.tools, added.id, ToolId), -1) << "new tool id " << added.id;
            model.tools.push_back(added);
            return;
        }
        // Assemblies are handed out by id: the first of each id is written over.
        const int a = model.tools[Pick(n)].id, b = model.tools[Pick(n)].id;
        *M().FindAssembly(a) = *M().FindAssembly(b);
        model.tools[static_cast<size_t>(FirstOf(model.tools, a, ToolId))] =
            model.tools[static_cast<size_t>(FirstOf(model.tools, b, ToolId))];
    }

    void WriteChains() {
        if (model.ops.empty()) return;
        // Chains are stored under the id of an existing operation, which may be held by several
        // records.
        const int id = model.ops[Pick(model.ops.size())].op_idn;
        chain_manager_info info{};
        info.op_idn = id;
        bool ok = false;
        // One time in four all chains of the id are dropped.
        if (Chance(25)) {
            info.mode = CHNMGR_DROP;
            chain_manager(&info, 0, &ok, 0);
            ASSERT_TRUE(ok);
            model.chains.erase(id);
            return;
        }
        std::vector<int> ids;
        // One to three entity ids, possibly repeated, picked from the part's live entities.
        for (int k = 1 + Pick(3); k > 0 && !model.entities.empty(); --k) ids.push_back(model.entities[Pick(model.entities.size())]);
        if (ids.empty()) return;
        CHAIN* chain = ChainOf(ids);
        info.mode = CHNMGR_STORE;
        info.chns = chain;
        chain_manager(&info, 0, &ok, 0);
        ASSERT_TRUE(ok);
        // The entries are read from the chain before free_chains releases it.
        model.chains[id].push_back(EntriesOf(chain));
        free_chains(&chain);
    }

    Plane SomePlane() {
        // Five directions, none of them zero.
        static const P3D kDirections[] = {{0, 1, 1}, {1, 0, 1}, {1, 1, 1}, {0, 0, -1}, {2, 1, 0}};
        int result = 0;
        // A plane of any of the four types, with its origin's x from 0 to 4.
        Plane plane(kDirections[Pick(5)], static_cast<PlaneType>(Pick(4)), result, true);
        plane.SetName(CString(u"Plane"));
        plane.SetOriginPoint(P3D(Pick(5), 0, -1.5));
        return plane;
    }

    void WriteEntities() {
        camhost::Part& part = camhost::CurrentPart();
        keptPlane = nullptr;  // an undo may take its plane away
        switch (Pick(4)) {
        case 0:
            if (Chance(50)) {
                part.AddEntity(parttest::Line(Pick(10), 0, Pick(10), 10), false);
            } else {
                // An arc in one of the part's views, which may be written over later.
                const std::vector<View*> views = P().GetViews();
                ent arc{};
                arc.kind = ENT_ARC;
                arc.level = 1;
                arc.u.ar.c = {double(Pick(5)), 1, 0.5};
                arc.u.ar.r = 1 + Pick(3);
                arc.u.ar.sa = 0.25;
                arc.u.ar.sw = 1.5;
                // The arc stores the short id of a view picked mostly from the part's own views.
                arc.u.ar.view = views[PickPastBuiltIn(views.size())]->GetShortID();
                part.AddEntity(arc, false);
            }
            break;
        case 1: {
            // Line, maybe a plane and its view, maybe the deletion of the first entity, all
            // committed as one undo step.
            part.UndoStart();
            part.AddEntity(parttest::Line(0, Pick(10), 10, 10), false);
            if (Chance(60)) P().Add(SomePlane(), true);
            if (Chance(30) && part.Head()) part.DeleteEntity(part.Head(), true);
            part.UndoCommit();
            break;
        }
        case 2:
            // May take back the entities, planes and views of the last step; what it took is found
            // by the Take calls below.
            part.UndoLastStep();
            break;
        default:
            if (part.Head() && Chance(50)) {
                DB_LIST_ENT* node = part.Head();
                // Walks up to Pick(count) nodes along the list, stopping at its last node.
                for (int k = Pick(model.entities.size()); k > 0 && node->next; --k) node = node->next;
                part.DeleteEntity(node, false);
            } else {
                // Merging adds the file's line, view and plane to the part.
                EXPECT_TRUE(camhost::MergePartFile(dir + "/merge.kpart"));
            }
            break;
        }
        // Whatever case ran, entities, planes and views are taken from the host again.
        TakeEntities();
        TakePlanesAndViews();
    }

    void WritePlanes() {
        const std::vector<Plane*> planes = P().GetPlanePtrs(false);
        const std::vector<View*> views = P().GetViews();
        // Indices come from the host's lists, which the last check showed to match the model's at
        // each position.
        const int i = PickPastBuiltIn(planes.size()), j = PickPastBuiltIn(planes.size());
        const int v = PickPastBuiltIn(views.size()), w = PickPastBuiltIn(views.size());
        // A snapshot taken before any write; modelView maps a position in the host's views list to
        // the model view with the stamp found at that sorted position.
        std::vector<ViewRec> sorted = SortedViews(model);
        auto modelView = [&](int at) -> View& {
            for (ViewRec& rec : model.views)
                if (rec.stamp == sorted[static_cast<size_t>(at)].stamp) return rec.view;
            throw std::logic_error("no such view");
        };
        switch (Pick(7)) {
        case 0:
        case 1:
            // The model's planes are in the host's order, so the same indices name the same
            // records.
            CopyOrSwap(Chance(50), planes[i], planes[j], model.planes[i], model.planes[j]);
            break;
        case 2:
        case 3:
            // Stamps are not copied, so a view written over keeps its add order among the views of
            // whatever number it then holds.
            CopyOrSwap(Chance(50), views[v], views[w], modelView(v), modelView(w));
            break;
        case 4:
            planes[i]->SetComment(CString(u"noted"));
            model.planes[i].SetComment(CString(u"noted"));
            views[v]->SetName(CString(u"Named"));
            modelView(v).SetName(CString(u"Named"));
            break;
        case 5: {
            const PlaneType type = static_cast<PlaneType>(Pick(4));
            const int id = Chance(80) ? model.planes[j].GetID() : 1 + Pick(12);
            // The model's active id changes only when the host accepts; acceptance is expected
            // exactly when some plane holds the id.
            if (P().SetActivePlane(type, id)) model.active[static_cast<int>(type)] = id;
            EXPECT_EQ(FirstOf(model.planes, id, PlaneId) >= 0, model.active[static_cast<int>(type)] == id);
            break;
        }
        default:
            // Written through a pointer kept from before the lookups of the last check; handed
            // out again after, as the list asks.
            if (keptPlane) {
                *keptPlane = *planes[j];
                model.planes[keptPlaneAt] = model.planes[j];
                P().GetPlanePtrs(false);
                keptPlane = nullptr;
            } else {
                keptPlaneAt = i;
                keptPlane = planes[i];
            }
            break;
        }
    }

    // Nine cases, with WritePlanes taking the ninth value, 8.
    void Step() {
        switch (Pick(9)) {
        case 0: AddOperation(false); break;
        case 1: AddOperation(true); break;
        case 2: WriteOperations(); break;
        case 3: KeptOperationPointer(); break;
        case 4: WriteGroups(); break;
        case 5: WriteTools(); break;
        case 6: WriteChains(); break;
        case 7: WriteEntities(); break;
        default: WritePlanes(); break;
        }
    }

    // What the saved part holds of the chains: entries of entities the part no longer holds are
    // left out, and a chain left without entries.
    void SaveAndReopen() {
        // The file is saved before the model's chains are pruned to what a saved part keeps; the
        // current tool id is recorded before NewPart so the reopened one can be compared.
        const std::string path = dir + "/model.kpart";
        const camhost::PartFileResult saved = camhost::SavePartFile(path);
        ASSERT_TRUE(saved) << saved.description;
        const int currentTool = M().CurrentAssemblyId();
        const std::set<int> live(model.entities.begin(), model.entities.end());
        for (auto it = model.chains.begin(); it != model.chains.end();) {
            std::vector<Chain>& chains = it->second;
            // Entries of entities the part no longer holds are removed, then the chains left
            // empty, then operation ids with no chains left.
            for (Chain& c : chains) std::erase_if(c, [&](const auto& e) { return !live.count(e.first); });
            std::erase_if(chains, [](const Chain& c) { return c.empty(); });
            it = chains.empty() ? model.chains.erase(it) : std::next(it);
        }
        // A new part comes before loading, and the kept pointers are dropped because they point
        // into the part's lists from before the load.
        camhost::NewPart();
        keptOp = nullptr;
        keptPlane = nullptr;
        const camhost::PartFileResult opened = camhost::LoadPartFile(path);
        ASSERT_TRUE(opened) << opened.description;
        EXPECT_EQ(M().CurrentAssemblyId(), currentTool);
        Check("opened again");
    }

    // A new part with a fresh model, one mill machine group and four lines; taking planes and
    // views here puts the built-in ones into the model.
    void StartPart() {
        camhost::NewPart();
        model = Model{};
        M().AddMachineGroup(CString(u"Machine Group-1"), MACHINE_MILL);
        TakeGroupsAdded();
        // Lines from (i, 0) to (i + 1, 0) for i from 0 to 3.
        for (int i = 0; i < 4; ++i) camhost::CurrentPart().AddEntity(parttest::Line(i, 0, i + 1, 0), false);
        TakeEntities();
        TakePlanesAndViews();
        keptOp = nullptr;
        keptPlane = nullptr;
    }

    std::string dir;
    // Seeded again for each seed in the test, so every sequence can be repeated.
    std::mt19937 rng;
    Model model;
    // Operation pointer handed out and kept between two KeptOperationPointer calls, with its
    // position in keptAt.
    operation* keptOp = nullptr;
    size_t keptAt = 0;
    // Plane pointer kept between WritePlanes calls; WriteEntities, SaveAndReopen and StartPart
    // clear it.
    Plane* keptPlane = nullptr;
    size_t keptPlaneAt = 0;
};

// Twelve seeds, each one part run through five sequences of 25 steps, checked after every step and
// saved and opened again after each sequence; the first failure ends the test so that later
// failures do not pile up on it.
TEST_F(SaveReopenModelTest, RandomWritesSaveAndOpenAgainAsTheModelHoldsThem) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        rng.seed(seed);
        // The part and model carry over from one sequence to the next, so each sequence continues
        // to write to the part opened again after the last one.
        StartPart();
        for (int sequence = 0; sequence < 5; ++sequence) {
            for (int step = 0; step < 25; ++step) {
                SCOPED_TRACE(testing::Message() << "seed " << seed << ", sequence " << sequence << ", step " << step);
                Step();
                Check("after the step");
                if (HasFailure()) return;
            }
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", sequence " << sequence << ", saved");
            SaveAndReopen();
            if (HasFailure()) return;
        }
    }
}

}  // namespace
