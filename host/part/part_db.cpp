// The part's entity list with its id index, levels, selection bits and the undo journal.
#include "part/part_db.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <set>

#include "session/transcript.h"

namespace camhost {

// A record holds the list node, the entity it points to, and the owners of the curve or mesh the
// entity's raw pointers lead into. Records are owned by m_records and are never freed by Unlink.
// Their address stays fixed, so the nodes and journal entries that point at them stay valid.
struct Part::Record {
    DB_LIST_ENT node{};
    ent e{};
    std::shared_ptr<const SplineCurve> spline;
    std::shared_ptr<const MeshSurface> mesh;
};

// One journaled change. Deleted keeps the node that preceded the entity, to put it back there.
struct Part::Change {
    // For Changed, before, spline and mesh keep the old entity and its shared data alive until the
    // change is rolled back or the journal is dropped.
    enum Kind { Added, Deleted, Changed } kind;
    Record* rec;
    DB_LIST_ENT* prev;
    ent before;
    std::shared_ptr<const SplineCurve> spline;
    std::shared_ptr<const MeshSurface> mesh;
};

// The levels, views and planes of the part when a transaction begins.
struct Part::Layout {
    std::map<int, PartLevel> levels;
    std::set<int> views;
    std::set<int> planes;
};

// What a transaction did to them: brought new ones, changed levels that were there.
struct Part::LayoutChange {
    struct LevelChange {
        int number;
        PartLevel before, after;
    };
    // Level numbers that did not exist at the mark.
    std::vector<int> levels;
    std::vector<LevelChange> changedLevels;
    std::vector<int> views;
    std::vector<int> planes;  // in the order added
};

struct Part::Mark {
    size_t journal;  // where the transaction's entity changes begin
    Layout layout;
};

struct Part::Step {
    std::vector<Change> changes;
    LayoutChange layout;
};

// What a trial restores beyond its undo mark.
struct Part::Trial {
    size_t marks;    // open marks with the trial's own
    size_t records;  // records the part held
    int nextId;
    bool changed;
    std::vector<std::pair<std::string, std::string>> said;  // transcript lines held until it is kept
};

namespace {

// Always returns false, so a check can fail with one line; why may be null.
bool Fail(std::string* why, const char* text) {
    if (why) *why = text;
    return false;
}

}  // namespace

// Entries 0 to 15 come from the fixed table, 16 to 231 from a 6 by 6 by 6 grid and 232 to 255 from
// a grey ramp.
std::array<COLORREF, 256> DefaultColorTable() {
    static const BYTE kClassic[16][3] = {
        {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},   {170, 0, 0},     {170, 0, 170},
        {170, 85, 0},    {170, 170, 170}, {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
        {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255}};
    std::array<COLORREF, 256> table{};
    for (int i = 0; i < 16; ++i) table[i] = RGB(kClassic[i][0], kClassic[i][1], kClassic[i][2]);
    // Index 16 + 36r + 6g + b gets channel levels 51 times r, g and b: i = 37 gives RGB(51, 0,
    // 51).
    for (int i = 0; i < 216; ++i) table[16 + i] = RGB(51 * (i / 36), 51 * (i / 6 % 6), 51 * (i % 6));
    // The greys run from 8 to 238 in steps of 10.
    for (int i = 0; i < 24; ++i) table[232 + i] = RGB(8 + 10 * i, 8 + 10 * i, 8 + 10 * i);
    return table;
}

PartData::~PartData() = default;
// The base data uses no view; ViewInUse asks each data entry in turn.
bool PartData::UsesView(int) const { return false; }

// A new part starts with level 1 and the default colours, and the planes get a pointer back to the
// part.
Part::Part() : m_colors(DefaultColorTable()) {
    m_levels[1] = PartLevel{};
    m_planes.m_owner = this;
}

Part::~Part() = default;

// Unlink erases a record from m_byId, so deleted entities are not found.
DB_LIST_ENT* Part::Find(int id) const {
    auto it = m_byId.find(id);
    return it == m_byId.end() ? nullptr : &it->second->node;
}

// Inserts rec after after, or at the head when after is null; Link(rec, m_tail) appends. It also
// registers the id and makes sure the entity's level exists.
void Part::Link(Record* rec, DB_LIST_ENT* after) {
    DB_LIST_ENT* node = &rec->node;
    node->prev = after;
    node->next = after ? after->next : m_head;
    if (node->next)
        node->next->prev = node;
    else
        m_tail = node;
    if (after)
        after->next = node;
    else
        m_head = node;
    node->deleted = 0;
    m_byId[rec->e.id] = rec;
    EnsureLevel(rec->e.level);
}

// The unlinked node keeps its next and prev pointers; they only serve to find its place again.
void Part::Unlink(Record* rec) {
    DB_LIST_ENT* node = &rec->node;
    if (node->prev)
        node->prev->next = node->next;
    else
        m_head = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        m_tail = node->prev;
    // The deleted flag is what Rollback and DeleteEntity test to tell a linked record from an
    // unlinked one.
    node->deleted = 1;
    m_byId.erase(rec->e.id);
}

// Checks the record and copies its curve or mesh data into rec; fixes the arc's end points.
bool Part::Prepare(ent& record, Record& rec, std::string* why, std::shared_ptr<const MeshSurface> shared) {
    if (record.level < 1) return Fail(why, "level below 1");
    switch (record.kind) {
    case ENT_POINT:
        if (!IsFinite(record.u.pt)) return Fail(why, "point is not finite");
        break;
    case ENT_LINE:
        if (!IsFinite(record.u.li.ep1) || !IsFinite(record.u.li.ep2)) return Fail(why, "line end point is not finite");
        break;
    case ENT_ARC: {
        a_3d& a = record.u.ar;
        if (!IsFinite(a.c) || !std::isfinite(a.r) || !std::isfinite(a.sa) || !std::isfinite(a.sw))
            return Fail(why, "arc value is not finite");
        if (!(a.r > 0.0)) return Fail(why, "arc radius must be above 0");
        // Computes the arc's ends from its view, and fails when that view is not in the part.
        if (!ComputeArcEndPoints(m_planes, a)) return Fail(why, "arc view does not exist in the part");
        break;
    }
    case ENT_SPLINE: {
        const SplineCurve* c = record.u.sp.curve;
        if (!c) return Fail(why, "spline without curve data");
        // Degree 3 needs at least 4 points; with 4 points a knot list, if given, must hold 4 + 3 +
        // 1 = 8 knots.
        if (c->degree < 1 || c->points.size() < static_cast<size_t>(c->degree) + 1)
            return Fail(why, "spline needs degree 1 or more and at least degree + 1 points");
        if (!c->knots.empty() && c->knots.size() != c->points.size() + c->degree + 1)
            return Fail(why, "spline needs points + degree + 1 knots");
        if (!c->weights.empty() && c->weights.size() != c->points.size())
            return Fail(why, "spline needs one weight per point");
        if (!std::all_of(c->points.begin(), c->points.end(), IsFinite)) return Fail(why, "spline point is not finite");
        if (!std::all_of(c->knots.begin(), c->knots.end(), [](double k) { return std::isfinite(k); }) ||
            !std::all_of(c->weights.begin(), c->weights.end(), [](double w) { return std::isfinite(w); }))
            return Fail(why, "spline knot or weight is not finite");
        // The part owns a copy of the curve and the entity is pointed at it, so the caller's curve
        // need not outlive the call.
        rec.spline = std::make_shared<const SplineCurve>(*c);
        record.u.sp.curve = rec.spline.get();
        break;
    }
    case ENT_MESH: {
        const MeshSurface* m = record.u.mesh.mesh;
        if (!m) return Fail(why, "mesh without data");
        if (m->triangles.size() % 3 != 0) return Fail(why, "mesh triangle list is not a multiple of 3");
        const size_t vertices = m->vertices.size();
        for (std::uint32_t index : m->triangles)
            if (index >= vertices) return Fail(why, "mesh triangle names a missing vertex");
        // A shared mesh that is passed in is taken only when it is the very object the entity
        // names; otherwise a mesh already registered at that address is reused.
        if (!shared || shared.get() != m) {
            auto known = m_meshes.find(m);
            shared = known != m_meshes.end() ? known->second.lock() : nullptr;
        }
        // A mesh the part or the file reader already holds was checked when it came in.
        if (!shared) {
            if (!std::all_of(m->vertices.begin(), m->vertices.end(), IsFinite)) return Fail(why, "mesh vertex is not finite");
            shared = std::make_shared<const MeshSurface>(*m);
        }
        // Entries of meshes no longer held go now and then; their addresses may serve other meshes.
        if (m_meshes.size() >= m_meshPrune) {
            std::erase_if(m_meshes, [](const auto& entry) { return entry.second.expired(); });
            // With 10 live entries left, the next prune comes when the map reaches 84.
            m_meshPrune = 2 * m_meshes.size() + 64;
        }
        // Registering by address lets later entities naming the same mesh share one copy.
        m_meshes[shared.get()] = shared;
        rec.mesh = std::move(shared);
        record.u.mesh.mesh = rec.mesh.get();
        break;
    }
    default:
        return Fail(why, "unknown entity kind");
    }
    return true;
}

// Null for a missing node, for a kind other than mesh, or for a mesh the part no longer holds.
std::shared_ptr<const MeshSurface> Part::SharedMesh(const DB_LIST_ENT* node) const {
    if (!node || !node->eptr || node->eptr->kind != ENT_MESH) return nullptr;
    auto known = m_meshes.find(node->eptr->u.mesh.mesh);
    return known != m_meshes.end() ? known->second.lock() : nullptr;
}

// The new entity's selection bits are always cleared. With keepId its own id must be above 0 and
// unused; otherwise it gets m_nextId.
DB_LIST_ENT* Part::AddEntity(const ent& record, bool keepId, std::string* why, std::shared_ptr<const MeshSurface> mesh) {
    auto rec = std::make_unique<Record>();
    ent e = record;
    e.sel = 0;
    if (keepId) {
        if (e.id <= 0 || m_byId.count(e.id)) {
            Fail(why, "entity id is not free");
            return nullptr;
        }
    } else {
        if (m_nextId <= 0) {
            Fail(why, "no entity id is free");
            return nullptr;
        }
        e.id = m_nextId;
    }
    if (!Prepare(e, *rec, why, std::move(mesh))) return nullptr;
    // 0 once an entity holds the largest id: later ids would wrap around onto used ones.
    if (m_nextId > 0 && e.id >= m_nextId) m_nextId = e.id < INT_MAX ? e.id + 1 : 0;
    rec->e = e;
    rec->node.eptr = &rec->e;
    Record* r = rec.get();
    // m_records keeps the record, even after a later delete, so journal entries and nodes pointing
    // at it stay valid.
    m_records.push_back(std::move(rec));
    Link(r, m_tail);
    // Changes are journaled only while a transaction is open.
    if (!m_marks.empty()) m_journal.push_back(Change{Change::Added, r, nullptr, {}, nullptr, nullptr});
    m_changed = true;
    return &r->node;
}

// Refuses nodes that are deleted, or that are not the node indexed under their id.
bool Part::DeleteEntity(DB_LIST_ENT* node, bool undoable) {
    if (!node || node->deleted || !node->eptr) return false;
    auto it = m_byId.find(node->eptr->id);
    if (it == m_byId.end() || &it->second->node != node) return false;
    Record* rec = it->second;
    // The predecessor is saved before Unlink overwrites the neighbours' links.
    DB_LIST_ENT* prev = node->prev;
    Unlink(rec);
    // With undoable false the delete is left out of the journal, so no rollback restores it.
    if (undoable && !m_marks.empty()) m_journal.push_back(Change{Change::Deleted, rec, prev, {}, nullptr, nullptr});
    m_changed = true;
    return true;
}

bool Part::ChangeEntity(DB_LIST_ENT* node, const ent& record, std::string* why) {
    if (!node || node->deleted || !node->eptr) return Fail(why, "no such entity");
    auto it = m_byId.find(node->eptr->id);
    if (it == m_byId.end() || &it->second->node != node) return Fail(why, "no such entity");
    Record* rec = it->second;
    // The new values are checked in a scratch record first, so a refused change leaves the entity
    // as it was.
    Record fresh;
    ent e = record;
    e.id = rec->e.id;
    // Keeps the id and the selection bits; the caller's values for those two are ignored.
    e.sel = rec->e.sel;
    if (!Prepare(e, fresh, why, nullptr)) return false;
    // Saves the old entity with its spline and mesh owners, so the raw pointers in before stay
    // valid for Rollback.
    if (!m_marks.empty()) m_journal.push_back(Change{Change::Changed, rec, nullptr, rec->e, rec->spline, rec->mesh});
    rec->e = e;
    rec->spline = fresh.spline;
    rec->mesh = fresh.mesh;
    EnsureLevel(e.level);
    m_changed = true;
    return true;
}

int Part::SetClearSelectionBits(unsigned setBits, unsigned clrBits, unsigned scope, int kindMask,
                                const sel_mask_type* mask, bool visibleOnly) {
    // A non-zero scopeBits limits the change to entities that already carry one of those bits; the
    // bits in 0x81 never count toward it.
    const unsigned scopeBits = scope & ~0x81u;
    int count = 0;
    for (DB_LIST_ENT* node = m_head; node; node = node->next) {
        ent& e = *node->eptr;
        if (!(e.kind & kindMask)) continue;
        if (scopeBits && !(e.sel & scopeBits)) continue;
        if (mask && !mask->Passes(e)) continue;
        if (visibleOnly) {
            const PartLevel* level = FindLevel(e.level);
            if (!level || !level->visible) continue;
        }
        // Clearing is applied after setting, so a bit in both ends up clear. Only entities whose
        // bits really change are counted: sel 1 with set 2 becomes 3 and counts, sel 3 with set 2
        // does not.
        const unsigned bits = (e.sel | setBits) & ~clrBits;
        if (bits != e.sel) {
            e.sel = bits;
            ++count;
        }
    }
    return count;
}

const PartLevel* Part::FindLevel(int number) const {
    auto it = m_levels.find(number);
    return it == m_levels.end() ? nullptr : &it->second;
}

PartLevel* Part::EnsureLevel(int number) {
    if (number < 1) return nullptr;
    // Creates a default level when the number is new.
    return &m_levels[number];
}

bool Part::SetLevelName(int number, const std::u16string& name) {
    PartLevel* level = EnsureLevel(number);
    if (!level) return false;
    level->name = name;
    m_changed = true;
    return true;
}

// Marks can nest. Each one records where its journal entries begin, and copies the levels together
// with the view and plane ids, for comparing later.
void Part::UndoStart() {
    Layout layout{m_levels, {}, {}};
    for (const View* v : m_planes.GetViews()) layout.views.insert(v->GetID());
    for (const Plane* p : m_planes.GetPlanePtrs(false)) layout.planes.insert(p->GetID());
    m_marks.push_back(Mark{m_journal.size(), std::move(layout)});
}

int Part::OpenTransactions() const { return static_cast<int>(m_marks.size()); }
int Part::UndoStepCount() const { return static_cast<int>(m_steps.size()); }

void Part::UndoCommit() {
    if (m_marks.empty()) return;
    const Mark mark = std::move(m_marks.back());
    m_marks.pop_back();
    // Inner commits only pop their mark and leave the journal to the enclosing transaction. Only
    // the outermost commit turns it into a step, compared against the outermost snapshot.
    if (!m_marks.empty()) return;
    Step step{std::move(m_journal), LayoutSince(mark.layout)};
    m_journal.clear();
    // A transaction that changed nothing (a command refused, or one that only looked) is no step:
    // the next Undo takes back what was done before it.
    const LayoutChange& layout = step.layout;
    if (step.changes.empty() && layout.levels.empty() && layout.changedLevels.empty() && layout.views.empty() &&
        layout.planes.empty())
        return;
    m_steps.push_back(std::move(step));
}

// Undoes just this mark's part of the journal and of the layout. Enclosing marks stay open, and no
// step is made.
void Part::UndoTerminate() {
    if (m_marks.empty()) return;
    const Mark mark = std::move(m_marks.back());
    m_marks.pop_back();
    Rollback(m_journal, mark.journal);
    TakeBack(LayoutSince(mark.layout), nullptr);
}

bool Part::UndoLastStep(std::vector<std::string>* kept) {
    // Refused while a transaction is open, or when there is no step. kept receives a line for each
    // plane, view or level that could not be removed.
    if (!m_marks.empty() || m_steps.empty()) return false;
    Step step = std::move(m_steps.back());
    m_steps.pop_back();
    Rollback(step.changes, 0);
    TakeBack(step.layout, kept);
    return true;
}

bool Part::NewestStepCounts(StepCounts& counts) const {
    // Counts are reset even when there is no step.
    counts = StepCounts{};
    if (m_steps.empty()) return false;
    const Step& step = m_steps.back();
    for (const Change& c : step.changes) {
        if (c.kind == Change::Added) ++counts.added;
        if (c.kind == Change::Deleted) ++counts.deleted;
        if (c.kind == Change::Changed) ++counts.changed;
    }
    counts.levelsAdded = static_cast<int>(step.layout.levels.size());
    counts.levelsChanged = static_cast<int>(step.layout.changedLevels.size());
    counts.views = static_cast<int>(step.layout.views.size());
    counts.planes = static_cast<int>(step.layout.planes.size());
    return true;
}

void Part::TrialStart() {
    UndoStart();
    // A trial is an undo mark plus what that mark alone does not restore. marks records the depth
    // including the trial's own mark.
    m_trials.push_back(Trial{m_marks.size(), m_records.size(), m_nextId, m_changed, {}});
}

void Part::Say(const std::string& category, const std::string& text) {
    // While a trial is open, text waits in the innermost trial. Ending it with keep passes the
    // text on to the enclosing trial or to the transcript.
    if (m_trials.empty())
        Transcript(category, text);
    else
        m_trials.back().said.emplace_back(category, text);
}

void Part::TrialEnd(bool keep) {
    if (m_trials.empty()) return;
    Trial trial = std::move(m_trials.back());
    m_trials.pop_back();
    // What the trial said stays said only with what it did.
    if (keep)
        for (const auto& [category, text] : trial.said) Say(category, text);
    if (m_marks.size() != trial.marks) return;  // its mark was ended by someone else
    const Mark mark = std::move(m_marks.back());
    m_marks.pop_back();
    if (keep) {
        // Outside a transaction nothing is journaled.
        if (m_marks.empty()) m_journal.clear();
        return;
    }
    Rollback(m_journal, mark.journal);
    TakeBack(LayoutSince(mark.layout), nullptr);
    // Records made since are in no list and no journal any more.
    if (m_records.size() > trial.records) m_records.resize(trial.records);
    m_nextId = trial.nextId;
    m_changed = trial.changed;
}

// A level counts as changed when its name or visibility differs. New views and planes are listed
// in the order the planes object yields them.
Part::LayoutChange Part::LayoutSince(const Layout& before) const {
    LayoutChange change;
    for (const auto& [number, level] : m_levels) {
        auto was = before.levels.find(number);
        if (was == before.levels.end())
            change.levels.push_back(number);
        else if (was->second.name != level.name || was->second.visible != level.visible)
            change.changedLevels.push_back({number, was->second, level});
    }
    for (const View* v : m_planes.GetViews())
        if (!before.views.count(v->GetID())) change.views.push_back(v->GetID());
    for (const Plane* p : m_planes.GetPlanePtrs(false))
        if (!before.planes.count(p->GetID())) change.planes.push_back(p->GetID());
    return change;
}

// A view is in use while a plane is based on it, an arc lies in it, or any part data says it uses
// it.
bool Part::ViewInUse(int number) const {
    for (const Plane* p : m_planes.GetPlanePtrs(false))
        if (p->GetViewNo() == number) return true;
    for (const DB_LIST_ENT* node = m_head; node; node = node->next)
        if (node->eptr->kind == ENT_ARC && node->eptr->u.ar.view == number) return true;
    for (const auto& entry : m_data)
        if (entry.second && entry.second->UsesView(number)) return true;
    return false;
}

// After the entities: planes first, as they hold views.
void Part::TakeBack(const LayoutChange& change, std::vector<std::string>* kept) {
    auto keep = [kept](std::string line) {
        if (kept) kept->push_back(std::move(line));
    };
    for (auto id = change.planes.rbegin(); id != change.planes.rend(); ++id) {
        bool active = false;
        // A plane that is active for any of the four plane types is left in place and reported.
        for (int type = 0; type < 4; ++type) active = active || m_planes.GetActivePlaneID(static_cast<PlaneType>(type)) == *id;
        if (active)
            keep("plane " + std::to_string(*id) + ": it is active");
        else
            m_planes.RemovePlane(*id);
    }
    for (auto number = change.views.rbegin(); number != change.views.rend(); ++number) {
        // Views are checked after the planes, because removing planes can leave a view unused.
        if (ViewInUse(*number))
            keep("view " + std::to_string(*number) + ": a plane or an arc is in it");
        else
            m_planes.RemoveView(*number);
    }
    std::set<int> used;
    // The set of used levels is built only when there are new levels to check.
    if (!change.levels.empty())
        for (const DB_LIST_ENT* node = m_head; node; node = node->next) used.insert(node->eptr->level);
    for (int number : change.levels) {
        if (used.count(number))
            keep("level " + std::to_string(number) + ": entities lie on it");
        else
            m_levels.erase(number);
    }
    for (const LayoutChange::LevelChange& c : change.changedLevels) {
        auto level = m_levels.find(c.number);
        if (level == m_levels.end()) continue;
        // Each field is reset only if it still holds the value the transaction gave it, so a later
        // change to that field is kept.
        if (level->second.name == c.after.name) level->second.name = c.before.name;
        if (level->second.visible == c.after.visible) level->second.visible = c.before.visible;
    }
    m_changed = true;
}

// Newest first, so that a deleted entity's predecessor is back in the list before it is.
void Part::Rollback(std::vector<Change>& changes, size_t from) {
    while (changes.size() > from) {
        Change c = std::move(changes.back());
        changes.pop_back();
        Record* rec = c.rec;
        switch (c.kind) {
        case Change::Added:
            // An added entity may already be unlinked by a delete left out of the journal; its
            // record stays in m_records.
            if (!rec->node.deleted) Unlink(rec);
            break;
        case Change::Deleted: {
            // Skips an entity already back in the list.
            if (!rec->node.deleted) break;
            // A predecessor deleted outside the journal: the nearest one still in the list.
            DB_LIST_ENT* prev = c.prev;
            while (prev && prev->deleted) prev = prev->prev;
            // A null predecessor puts the entity back at the head.
            Link(rec, prev);
            break;
        }
        case Change::Changed:
            // The old entity's raw curve or mesh pointer leads into the owners restored with it,
            // so the two match again.
            rec->e = c.before;
            rec->spline = std::move(c.spline);
            rec->mesh = std::move(c.mesh);
            EnsureLevel(rec->e.level);
            break;
        }
    }
    m_changed = true;
}

namespace {
// The part is created on first use by CurrentPart.
std::unique_ptr<Part>& CurrentSlot() {
    static std::unique_ptr<Part> part;
    return part;
}
}  // namespace

Part& CurrentPart() {
    std::unique_ptr<Part>& slot = CurrentSlot();
    if (!slot) slot = std::make_unique<Part>();
    return *slot;
}

namespace {
unsigned g_partSerial = 1;
}  // namespace

void SetCurrentPart(std::unique_ptr<Part> part) {
    // Passing null installs a fresh empty part. Every call bumps the serial, so holders of the old
    // serial can tell the part was replaced.
    CurrentSlot() = part ? std::move(part) : std::make_unique<Part>();
    ++g_partSerial;
}

unsigned CurrentPartSerial() { return g_partSerial; }

// Tries largest + 1 first, then the lowest gap; duplicates are skipped by the id < wanted test.
// With used {1,2,5}, first 1 and last 5, largest is 5, so the scan returns 3. With used {1,2,3},
// first 1 and last 3, it returns 0.
int NewId(std::vector<int> used, int first, int last) {
    std::erase_if(used, [&](int id) { return id < first || id > last; });
    if (used.empty()) return first;
    const int largest = *std::max_element(used.begin(), used.end());
    if (largest < last) return largest + 1;
    std::sort(used.begin(), used.end());
    int wanted = first;
    for (int id : used) {
        if (id < wanted) continue;
        if (id > wanted) return wanted;
        // The id equal to last is also taken, so no id in the range is free.
        if (wanted == last) return 0;
        ++wanted;
    }
    return wanted;
}

int NewItemId(std::vector<int> used, int first, int last, const char* item, const char* idName) {
    const int id = NewId(std::move(used), first, last);
    // 0 means the range is full; the line is logged and the 0 is still returned to the caller.
    if (id == 0) Transcript("host", TextFormat("no %s %s is free: the new %s is not added", item, idName, item));
    return id;
}

std::string GuidToText(const GUID& id) {
    char text[40];
    // 38 characters in uppercase hex inside braces, plus the terminator, fit in 40.
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", id.Data1, id.Data2,
                  id.Data3, id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6],
                  id.Data4[7]);
    return text;
}

bool GuidFromText(const std::string& text, GUID& id) {
    // {8-4-4-4-12} hexadecimal digits.
    static const char kShape[] = "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}";
    // The text must match the shape's 38 characters exactly; braces and dashes are checked in
    // place.
    if (text.size() != sizeof kShape - 1) return false;
    unsigned char bytes[16];
    int nibbles = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (kShape[i] != 'x') {
            if (c != kShape[i]) return false;
            continue;
        }
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            return false;
        // Two hex digits make one byte, high nibble first.
        if (nibbles % 2 == 0)
            bytes[nibbles / 2] = static_cast<unsigned char>(v << 4);
        else
            bytes[nibbles / 2] |= static_cast<unsigned char>(v);
        ++nibbles;
    }
    // The fields are rebuilt high byte first in text order, so GuidFromText(GuidToText(g)) gives g
    // back.
    id.Data1 = (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8) | bytes[3];
    id.Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
    id.Data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i) id.Data4[i] = bytes[8 + i];
    return true;
}

}  // namespace camhost
