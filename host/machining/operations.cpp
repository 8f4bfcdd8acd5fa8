// The main operation list, the operation manager codes and the selection of operations.
#include "cam_operations.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>

#include "cam_planes.h"
#include "machining/machining.h"
#include "part/part_db.h"

operation cur_op{};

namespace camhost {

namespace {
auto OpIdAt(const std::vector<std::unique_ptr<operation>>& ops) {
    return [&ops](size_t i) { return ops[i]->op_idn; };
}
}  // namespace

// A build read every record: what the host derives from the whole list is read again with it.
// The largest id only grows, so that an id no record holds any longer (written over) is not given
// to a new operation: chains and working copies are kept by operation id.
void Machining::AfterOperationsRead(unsigned builds) const {
    if (m_opIndex.Builds() == builds) return;
    for (size_t i = 0; i < m_ops.size(); ++i) {
        m_largestOpId = std::max(m_largestOpId, m_ops[i]->op_idn);
        m_selSeen[i] = m_ops[i]->sel;
    }
    m_lastSelectionValid = false;
}

void Machining::SyncOperations() const {
    const unsigned builds = m_opIndex.Builds();
    m_opIndex.Sync(m_ops.size(), OpIdAt(m_ops));
    AfterOperationsRead(builds);
}

// The ids are the host's: only AddOperation gives them, and StoreOperation keeps them. A caller
// may still write over a record it was handed (two records swapped, one copied over another, an
// id written in); the index reads such records back (RecordIndex).
std::int64_t Machining::OperationPosition(int id) const {
    const unsigned builds = m_opIndex.Builds();
    const std::int64_t at = m_opIndex.Find(id, m_ops.size(), OpIdAt(m_ops));
    AfterOperationsRead(builds);
    return at;
}

operation* Machining::FindOperation(int id) const { return HandOut(OperationPosition(id)); }

operation* Machining::HandOut(std::int64_t position) const {
    if (position < 0 || position >= static_cast<std::int64_t>(m_ops.size())) return nullptr;
    const size_t at = static_cast<size_t>(position);
    if (!m_isHandedOut[at]) {
        m_isHandedOut[at] = 1;
        m_handedOut.push_back(at);
    }
    m_opIndex.HandedOut(at);
    return m_ops[at].get();
}

void Machining::TakeUpHandedOut() const {
    for (const size_t at : m_handedOut) {
        m_isHandedOut[at] = 0;
        const operation& op = *m_ops[at];
        m_selSeen[at] = op.sel;
        m_opIndex.Observed(at, op.op_idn);
    }
    m_handedOut.clear();
}

// Called once per operation of a long list by modules (the renamer puts its saved selection
// back after each one): the same ids again resolve to the positions found last time.
void Machining::SelectOperations(const IDArray& ids, bool add) {
    TakeUpHandedOut();
    // A record whose id changed has the index built again, which drops what was resolved.
    SyncOperations();
    const size_t count = m_ops.size();
    bool same = m_lastSelectionValid && m_lastChosen.size() == count &&
                m_lastSelection.size() == static_cast<size_t>(ids.GetSize());
    for (size_t i = 0; same && i < m_lastSelection.size(); ++i) same = m_lastSelection[i] == ids.GetAt(static_cast<int>(i));
    if (!same) {
        m_lastChosen.assign(count, 0);
        m_lastSelection.resize(static_cast<size_t>(ids.GetSize()));
        for (int i = 0; i < ids.GetSize(); ++i) {
            m_lastSelection[static_cast<size_t>(i)] = ids.GetAt(i);
            if (const std::int64_t at = OperationPosition(ids.GetAt(i)); at >= 0) m_lastChosen[static_cast<size_t>(at)] = 1;
        }
        // Looking the ids up may have indexed the list again (which drops what was resolved),
        // but only after the positions it gives were checked against the records.
        m_lastSelectionValid = true;
    }
    for (size_t i = 0; i < count; ++i) {
        const std::uint8_t want = m_lastChosen[i] ? 1 : add ? m_selSeen[i] : 0;
        if (m_selSeen[i] != want) m_ops[i]->sel = m_selSeen[i] = want;
    }
}

int Machining::SelectedOperationIds(IDArray& ids) const {
    ids.RemoveAll();
    for (size_t i = 0; i < m_ops.size(); ++i) {
        const operation& op = *m_ops[i];
        m_selSeen[i] = op.sel;
        m_opIndex.Observed(i, op.op_idn);
        m_isHandedOut[i] = 0;
        if (op.sel) ids.Add(op.op_idn);
    }
    m_handedOut.clear();
    return ids.GetSize();
}

std::int64_t Machining::IndexOfOperation(int id) const { return OperationPosition(id); }

bool Machining::KeepsBesideOperations(int id) const { return m_chains.count(id) || m_workingCopies.count(id); }

// Chains and working copies stay under the id of an operation written over: a new operation must
// not start with them.
bool Machining::AddOperation(operation& op) {
    const op_group* group = FindGroup(op.group);
    if (!group || group->machine) return false;
    SyncOperations();
    int largest = m_largestOpId;
    if (!m_chains.empty()) largest = std::max(largest, m_chains.rbegin()->first);
    if (!m_workingCopies.empty()) largest = std::max(largest, m_workingCopies.rbegin()->first);
    if (op.op_idn != 0) {
        if (op.op_idn < 0 || OperationPosition(op.op_idn) >= 0 || KeepsBesideOperations(op.op_idn)) return false;
    } else if (largest < INT_MAX) {
        op.op_idn = largest + 1;
    } else {
        std::vector<int> ids;
        ids.reserve(m_ops.size() + m_chains.size() + m_workingCopies.size());
        for (const auto& o : m_ops) ids.push_back(o->op_idn);
        for (const auto& entry : m_chains) ids.push_back(entry.first);
        for (const auto& entry : m_workingCopies) ids.push_back(entry.first);
        op.op_idn = NewItemId(std::move(ids), 1, INT_MAX, "operation");
        if (op.op_idn == 0) return false;
    }
    TerminateTexts(op);
    RestoreOperation(op);
    return true;
}

void Machining::RestoreOperation(const operation& op) {
    m_ops.push_back(std::make_unique<operation>(op));
    m_selSeen.push_back(op.sel);
    m_isHandedOut.push_back(0);
    m_lastSelectionValid = false;
    m_opIndex.Appended(op.op_idn, m_ops.size() - 1);
    m_largestOpId = std::max(m_largestOpId, op.op_idn);
}

operation* Machining::WorkingCopy(int id) {
    const operation* op = FindOperation(id);
    if (!op) return nullptr;
    std::unique_ptr<operation>& copy = m_workingCopies[id];
    if (!copy) copy = std::make_unique<operation>();
    *copy = *op;
    return copy.get();
}

void TerminateTexts(operation& op) {
    op.comment[std::size(op.comment) - 1] = 0;
    op.nci_name[std::size(op.nci_name) - 1] = 0;
}

void StoreOperation(operation& stored, const operation& op) {
    const int id = stored.op_idn;
    stored = op;
    stored.op_idn = id;
    TerminateTexts(stored);
    CurrentPart().SetChanged(true);
}

}  // namespace camhost

using camhost::CurrentMachining;

// --- the main operation list ---

std::int64_t TpMemLookupList::GetSize() const {
    return static_cast<std::int64_t>(CurrentMachining().Operations().size());
}

operation* TpMemLookupList::GetAt(std::int64_t index) const { return CurrentMachining().HandOut(index); }

std::int64_t TpOpList::IndexByID(int id) const { return CurrentMachining().IndexOfOperation(id); }

operation* TpOpList::OpByID(int id) const { return CurrentMachining().FindOperation(id); }

namespace Cnc { namespace Tool {

bool TpPartOpList::DatabaseRetrieve(int id, ent* entity, bool, bool) {
    operation* copy = CurrentMachining().WorkingCopy(id);
    if (!copy || !entity) return false;
    std::memset(entity, 0, sizeof *entity);
    entity->kind = ENT_OPERATION;
    entity->id = id;
    entity->u.op = copy;
    return true;
}

bool TpPartOpList::DatabaseRetrieve(const operation& op, ent* entity, bool lock, bool refresh) {
    return DatabaseRetrieve(op.op_idn, entity, lock, refresh);
}

bool TpPartOpList::UpdateListAndDB(ent* entity, bool, bool, EntityMap*) {
    if (!entity || entity->kind != ENT_OPERATION || !entity->u.op) return false;
    operation* stored = CurrentMachining().FindOperation(entity->id);
    if (!stored) return false;
    camhost::StoreOperation(*stored, *entity->u.op);
    if (cur_op.op_idn == entity->id) cur_op = *stored;
    return true;
}

}}  // namespace Cnc::Tool

Cnc::Tool::TpPartOpList& TpOpMgr::GetMainOpList() { return CurrentMachining().OperationList(); }

TpOpMgr& Cnc::Globals::Database::MainOpMgr() { return CurrentMachining().OperationManager(); }

// --- operation manager ---

namespace camhost {
// Code 3 of the operation manager: the NCI side (nci.cpp) writes the section.
bool RegenerateHostOperation(operation& op);
// Code 2 on an add-in operation that needs regeneration: its callback (app/op_callbacks.cpp).
void RegenerateStoredAddinOperation(operation& op);
}

namespace {

bool PrepareNewOperation(operation& op) {
    camhost::Machining& m = CurrentMachining();
    const op_group* group = m.OperationGroupForNewOperations();
    if (!group) return false;
    const std::int16_t type = op.opcode;
    std::memset(&op, 0, sizeof op);
    op.opcode = type;
    op.group = group->id;
    op.nci_start = -1;
    op.nci_end = -1;
    op.dirty = 1;
    const MastercamPlanes& planes = camhost::CurrentPart().Planes();
    const Plane tool = planes.GetActivePlane(PlaneType::Tool, false);
    op.tpln = tool.GetMatrix33();
    op.tpln_view = tool.GetViewNo();
    const Matrix33 construction = planes.GetActivePlane(PlaneType::Construction, false).GetMatrix33();
    std::memcpy(op.cpln, construction.m, sizeof op.cpln);
    if (type == OP_CONTOUR)
        op.u.contour.tolerance = camhost::CurrentPart().IsMetric() ? kContourToleranceMetric : kContourToleranceInch;
    return true;
}

// Sets the marks of a regeneration's outcome on op and the list's operation.
bool MarkRegeneration(operation& op, bool succeeded) {
    operation* stored = CurrentMachining().FindOperation(op.op_idn);
    if (!stored) return false;
    for (operation* o : {&op, stored}) {
        o->dirty = succeeded ? 0 : 1;
        o->updated = succeeded ? 1 : 0;
    }
    camhost::CurrentPart().SetChanged(true);
    return true;
}

}  // namespace

void operation_manager(operation* op, int code, DB_LIST_ENT** node, bool* ok) {
    if (node) *node = nullptr;
    bool done = false;
    camhost::Machining& m = CurrentMachining();
    if (op) {
        switch (code) {
        case 10:
            done = PrepareNewOperation(*op);
            break;
        case 1:
            done = m.AddOperation(*op);
            if (done) camhost::CurrentPart().SetChanged(true);
            break;
        case 2:
            if (operation* stored = m.FindOperation(op->op_idn)) {
                camhost::StoreOperation(*stored, *op);
                done = true;
                if (stored->opcode == OP_ADDIN && stored->dirty) camhost::RegenerateStoredAddinOperation(*op);
            }
            break;
        case 3:
            done = m.FindOperation(op->op_idn) && camhost::RegenerateHostOperation(*op);
            break;
        case 4:
            done = MarkRegeneration(*op, false);
            break;
        case 5:
            if (const operation* stored = m.FindOperation(op->op_idn)) {
                *op = *stored;
                done = true;
            }
            break;
        case 7:
            done = MarkRegeneration(*op, true);
            break;
        default:
            break;
        }
    }
    if (ok) *ok = done;
}

// --- display guard ---

namespace {
int g_opMgrDisabled = 0;
}

OpMgrDisable::OpMgrDisable() { ++g_opMgrDisabled; }
OpMgrDisable::~OpMgrDisable() { --g_opMgrDisabled; }
int OpMgrDisable::Depth() { return g_opMgrDisabled; }

// --- selection ---

void IDArray::Add(int id) {
    if (m_unique && !m_present.insert(id).second) return;
    if (m_sort == 0)
        m_ids.push_back(id);
    else
        m_ids.insert(std::upper_bound(m_ids.begin(), m_ids.end(), id), id);
}

void IDArray::RemoveAll() {
    m_ids.clear();
    m_present.clear();
}

int OMgetSelectedOpIds(IDArray& ids) { return CurrentMachining().SelectedOperationIds(ids); }

void OMselectOpIds(const IDArray& ids, bool add) { CurrentMachining().SelectOperations(ids, add); }
