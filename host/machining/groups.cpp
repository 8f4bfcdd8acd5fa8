// Machine groups and operation groups of the part, and the calls that reach them.
#include "cam_groups.h"

#include <algorithm>
#include <climits>

#include "machining/machining.h"
#include "part/part_db.h"
#include "session/transcript.h"

namespace camhost {

Machining::Machining() = default;
Machining::~Machining() {
    // m_chains owns each operation's chain list, so every list still stored when the part's
    // machining goes away is released here.
    for (auto& entry : m_chains) free_chains(&entry.second);
}

bool Machining::UsesView(int number) const {
    // Only machine groups count here: operation groups carry a stock plane from NewGroup too (view
    // 1), but it is skipped.
    for (const auto& g : m_groups)
        if (g->machine && g->stock_plane.view == number) return true;
    for (const auto& op : m_ops)
        if (op->tpln_view == number) return true;
    return false;
}

Machining& MachiningOf(Part& part) { return part.Data<Machining>(); }

Machining& CurrentMachining() { return MachiningOf(CurrentPart()); }

// Groups are only added; a caller may write over a group it was handed, as over an operation.
op_group* Machining::FindGroup(int id) const {
    // The lambda reads each group's id as it is now, so the index can check handed-out groups. A
    // miss gives -1, which GroupAt turns into null.
    return GroupAt(m_groupIndex.Find(id, m_groups.size(), [this](size_t i) { return m_groups[i]->id; }));
}

op_group* Machining::GroupAt(std::int64_t position) const {
    if (position < 0 || position >= static_cast<std::int64_t>(m_groups.size())) return nullptr;
    // Whoever receives the group may write its id, so the index reads that position again at the
    // next lookup.
    m_groupIndex.HandedOut(static_cast<size_t>(position));
    return m_groups[static_cast<size_t>(position)].get();
}

int Machining::FreeGroupId(int wanted) const {
    // A wanted id that is taken gives 0, and every caller treats a result of 0 or below as
    // failure.
    if (wanted > 0) return FindGroup(wanted) ? 0 : wanted;
    std::vector<int> ids;
    ids.reserve(m_groups.size());
    for (const auto& g : m_groups) ids.push_back(g->id);
    return NewItemId(std::move(ids), 1, INT_MAX, "group");
}

namespace {
std::unique_ptr<op_group> NewGroup(int id, int parent, bool machine, const CString& name) {
    auto g = std::make_unique<op_group>();
    g->id = id;
    g->parent = parent;
    g->machine = machine;
    g->name = name;
    g->machine_kind = MACHINE_MILL;
    g->stock = StockDefinition{};
    g->stock_plane = StockPlaneData{};
    // A default Matrix33 is used as the top view's matrix, paired with view 1 below.
    const Matrix33 top;
    g->stock_plane.matrix = top;
    g->stock_plane.view = 1;
    return g;
}
}  // namespace

// The first machine group of a part becomes the current one.
op_group* Machining::AppendGroup(std::unique_ptr<op_group> group) {
    // A current id that is already nonzero, such as one set by RestoreCurrentMachineGroup, is
    // kept.
    if (group->machine && m_currentMachine == 0) m_currentMachine = group->id;
    // This is told to the index before the push_back, so the position equals the indexed length.
    // If the index is stale, it only stays stale and builds at the next lookup.
    m_groupIndex.Appended(group->id, m_groups.size());
    m_groups.push_back(std::move(group));
    // The new group goes out through GroupAt, so it counts as handed out like any looked-up group.
    return GroupAt(static_cast<std::int64_t>(m_groups.size()) - 1);
}

op_group* Machining::AddMachineGroup(const CString& name, std::uint8_t kind, int id) {
    const int newId = FreeGroupId(id);
    if (newId <= 0) return nullptr;
    auto g = NewGroup(newId, 0, true, name);
    // Set after NewGroup, which defaults every group to MACHINE_MILL.
    g->machine_kind = kind;
    return AppendGroup(std::move(g));
}

op_group* Machining::AddOperationGroup(int machineId, const CString& name, int id) {
    const op_group* machine = FindGroup(machineId);
    // A machineId of 0, or one that names an operation group, gives null.
    if (!machine || !machine->machine) return nullptr;
    const int newId = FreeGroupId(id);
    if (newId <= 0) return nullptr;
    return AppendGroup(NewGroup(newId, machineId, false, name));
}

op_group* Machining::RestoreGroup(int id, int parent, bool machine, const CString& name) {
    // FreeGroupId is skipped, so ids come back as saved, duplicates included.
    return AppendGroup(NewGroup(id, parent, machine, name));
}

bool Machining::SetCurrentMachineGroup(int id) {
    const op_group* g = FindGroup(id);
    if (!g || !g->machine) return false;
    m_currentMachine = id;
    return true;
}

op_group* Machining::OperationGroupForNewOperations() {
    if (m_currentMachine == 0) return nullptr;
    std::int64_t last = -1;
    // The last match in creation order wins. For example, with groups [M1, O2 under 1, O3 under 1]
    // and current machine 1, the result is O3.
    for (size_t i = 0; i < m_groups.size(); ++i)
        if (!m_groups[i]->machine && m_groups[i]->parent == m_currentMachine) last = static_cast<std::int64_t>(i);
    // The made group takes a new id, so the result is null only when no id is free.
    return last >= 0 ? GroupAt(last) : AddOperationGroup(m_currentMachine, CString(u"Toolpath Group-1"));
}

}  // namespace camhost

using camhost::CurrentMachining;

std::int64_t TpGrpList::GetSize() const { return static_cast<std::int64_t>(CurrentMachining().Groups().size()); }

op_group* TpGrpList::GetAt(std::int64_t index) const { return CurrentMachining().GroupAt(index); }

op_group* TpGrpList::GetGroupPtr(int id) const { return CurrentMachining().FindGroup(id); }

TpGrpList& TpGrpMgr::GetMainGrpList() { return CurrentMachining().GroupList(); }

TpGrpMgr& Cnc::Globals::Database::MainGrpMgr() { return CurrentMachining().GroupManager(); }

op_group* Cnc::OpMgr::OpGroupsAPI::GetGroupPtr(TpGrpList& list, int id) { return list.GetGroupPtr(id); }

op_group* GroupsMachineGroup(op_group* group) {
    camhost::Machining& m = CurrentMachining();
    if (!group) return m.FindGroup(m.CurrentMachineGroupId());
    if (group->machine) return group;
    op_group* parent = m.FindGroup(group->parent);
    // Gives null for an operation group whose parent id names no group or names an operation
    // group.
    return parent && parent->machine ? parent : nullptr;
}
