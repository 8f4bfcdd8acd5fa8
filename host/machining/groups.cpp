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
    for (auto& entry : m_chains) free_chains(&entry.second);
}

bool Machining::UsesView(int number) const {
    for (const auto& g : m_groups)
        if (g->machine && g->stock_plane.view == number) return true;
    for (const auto& op : m_ops)
        if (op->tpln_view == number) return true;
    return false;
}

Machining& MachiningOf(Part& part) { return part.Data<Machining>(); }

Machining& CurrentMachining() { return MachiningOf(CurrentPart()); }

void Machining::IndexGroups() const {
    m_groupIndex.clear();
    for (const auto& g : m_groups) m_groupIndex.emplace(g->id, g.get());
}

// Groups are only added; a caller that wrote another id into a group it was handed has the index
// built again, as the operations' index is.
op_group* Machining::FindGroup(int id) const {
    auto it = m_groupIndex.find(id);
    if (it != m_groupIndex.end() && it->second->id != id) {
        IndexGroups();
        it = m_groupIndex.find(id);
    }
    return it == m_groupIndex.end() ? nullptr : it->second;
}

int Machining::FreeGroupId(int wanted) const {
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
    const Matrix33 top;
    g->stock_plane.matrix = top;
    g->stock_plane.view = 1;
    return g;
}
}  // namespace

op_group* Machining::AddMachineGroup(const CString& name, std::uint8_t kind, int id) {
    const int newId = FreeGroupId(id);
    if (newId <= 0) return nullptr;
    auto g = NewGroup(newId, 0, true, name);
    g->machine_kind = kind;
    m_groupIndex.emplace(newId, g.get());
    m_groups.push_back(std::move(g));
    if (m_currentMachine == 0) m_currentMachine = newId;
    return m_groups.back().get();
}

op_group* Machining::AddOperationGroup(int machineId, const CString& name, int id) {
    const op_group* machine = FindGroup(machineId);
    if (!machine || !machine->machine) return nullptr;
    const int newId = FreeGroupId(id);
    if (newId <= 0) return nullptr;
    m_groups.push_back(NewGroup(newId, machineId, false, name));
    m_groupIndex.emplace(newId, m_groups.back().get());
    return m_groups.back().get();
}

bool Machining::SetCurrentMachineGroup(int id) {
    const op_group* g = FindGroup(id);
    if (!g || !g->machine) return false;
    m_currentMachine = id;
    return true;
}

op_group* Machining::OperationGroupForNewOperations() {
    if (m_currentMachine == 0) return nullptr;
    op_group* last = nullptr;
    for (const auto& g : m_groups)
        if (!g->machine && g->parent == m_currentMachine) last = g.get();
    return last ? last : AddOperationGroup(m_currentMachine, CString(u"Toolpath Group-1"));
}

}  // namespace camhost

using camhost::CurrentMachining;

std::int64_t TpGrpList::GetSize() const { return static_cast<std::int64_t>(CurrentMachining().Groups().size()); }

op_group* TpGrpList::GetAt(std::int64_t index) const {
    const auto& groups = CurrentMachining().Groups();
    return index >= 0 && index < static_cast<std::int64_t>(groups.size()) ? groups[index].get() : nullptr;
}

op_group* TpGrpList::GetGroupPtr(int id) const { return CurrentMachining().FindGroup(id); }

TpGrpList& TpGrpMgr::GetMainGrpList() { return CurrentMachining().GroupList(); }

TpGrpMgr& Cnc::Globals::Database::MainGrpMgr() { return CurrentMachining().GroupManager(); }

op_group* Cnc::OpMgr::OpGroupsAPI::GetGroupPtr(TpGrpList& list, int id) { return list.GetGroupPtr(id); }

op_group* GroupsMachineGroup(op_group* group) {
    camhost::Machining& m = CurrentMachining();
    if (!group) return m.FindGroup(m.CurrentMachineGroupId());
    if (group->machine) return group;
    op_group* parent = m.FindGroup(group->parent);
    return parent && parent->machine ? parent : nullptr;
}
