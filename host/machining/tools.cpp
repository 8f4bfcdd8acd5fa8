// Tools and tool assemblies of the part, the item factory and the tool system.
#include "cam_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "machining/machining.h"
#include "part/part_db.h"
#include "session/transcript.h"

namespace camhost {

// An assembly handed out may be written over whole (its id and main tool with it): both indexes
// read it back.
std::shared_ptr<Cnc::Tool::TlAssembly> Machining::HandOutAssembly(std::int64_t position) const {
    // Any position outside the list, negative or past its end, gives nullptr, and neither index is
    // told of a hand-out.
    if (position < 0 || position >= static_cast<std::int64_t>(m_assemblies.size())) return nullptr;
    const size_t at = static_cast<size_t>(position);
    // Both indexes are told of this one slot before the shared pointer leaves, so neither of them
    // trusts its old key for it afterwards.
    m_assemblyById.HandedOut(at);
    m_assemblyByTool.HandedOut(at);
    return m_assemblies[at];
}

std::shared_ptr<Cnc::Tool::TlAssembly> Machining::FindAssembly(int id) const {
    // The index gets the list size and a reader of the live id at each slot, so it can check its
    // slots against the list; its answer goes through HandOutAssembly, which range-checks it.
    return HandOutAssembly(
        m_assemblyById.Find(id, m_assemblies.size(), [this](size_t i) { return m_assemblies[i]->GetID(); }));
}

std::shared_ptr<Cnc::Tool::TlAssembly> Machining::AssemblyOf(const Cnc::Tool::TlTool* tool) const {
    if (!tool) return nullptr;
    // The key is the address of the assembly's main tool, so the lookup goes by identity: another
    // tool object with the same number does not match.
    auto toolAt = [this](size_t i) -> const Cnc::Tool::TlTool* { return m_assemblies[i]->GetMainToolCPtr().get(); };
    return HandOutAssembly(m_assemblyByTool.Find(tool, m_assemblies.size(), toolAt));
}

std::shared_ptr<Cnc::Tool::TlAssembly> Machining::AddAssembly(std::shared_ptr<Cnc::Tool::TlTool> tool, int id) {
    // A tool that is already the main tool of an assembly is refused, so each tool heads at most
    // one assembly.
    if (!tool || AssemblyOf(tool.get())) return nullptr;
    // A negative id is refused, a positive one only if no assembly holds it (asking for 5 while
    // assembly 5 exists gives nullptr), and 0 asks for a new id.
    if (id < 0 || (id > 0 && FindAssembly(id))) return nullptr;
    if (id == 0) {
        std::vector<int> ids;
        ids.reserve(m_assemblies.size());
        for (const auto& a : m_assemblies) ids.push_back(a->GetID());
        // Every id in use goes to NewItemId with the range 1 to INT_MAX; a 0 from it means no id
        // was found, and nothing is added.
        id = NewItemId(std::move(ids), 1, INT_MAX, "tool");
        if (id == 0) return nullptr;
    }
    return RestoreAssembly(std::move(tool), id);
}

// No checks here: both indexes record the new slot as the current size (3 when three assemblies
// exist), which is where push_back puts it and what size() - 1 hands out.
std::shared_ptr<Cnc::Tool::TlAssembly> Machining::RestoreAssembly(std::shared_ptr<Cnc::Tool::TlTool> tool, int id) {
    m_assemblyById.Appended(id, m_assemblies.size());
    m_assemblyByTool.Appended(tool.get(), m_assemblies.size());
    m_assemblies.push_back(std::make_shared<Cnc::Tool::TlAssembly>(id, std::move(tool)));
    return HandOutAssembly(static_cast<std::int64_t>(m_assemblies.size()) - 1);
}

int Machining::CurrentAssemblyId() const {
    // A stale current id falls back to the first assembly's id, and to 0 when there is none.
    if (FindAssembly(m_currentAssembly)) return m_currentAssembly;
    return m_assemblies.empty() ? 0 : m_assemblies.front()->GetID();
}

bool Machining::SetCurrentAssembly(int id) {
    // An unknown id leaves the current assembly as it was.
    if (!FindAssembly(id)) return false;
    m_currentAssembly = id;
    return true;
}

bool Machining::AddHolder(std::shared_ptr<Cnc::Tool::TlHolder> holder) {
    // Holders are compared by pointer, so the same holder object is refused twice, while a
    // separate holder with equal stages is taken.
    if (!holder || std::find(m_holders.begin(), m_holders.end(), holder) != m_holders.end()) return false;
    m_holders.push_back(std::move(holder));
    return true;
}

}  // namespace camhost

namespace Cnc { namespace Tool {

TlObject::~TlObject() = default;
ITlAssemblyItemFactory::~ITlAssemblyItemFactory() = default;
IToolSystem::~IToolSystem() = default;

bool TlHolder::AddStage(double firstDiameter, double secondDiameter, double height) {
    // One negative, infinite or NaN value rejects the whole stage, and nothing is appended.
    for (double v : {firstDiameter, secondDiameter, height})
        if (!std::isfinite(v) || v < 0.0) return false;
    m_stages.push_back(HolderStage{firstDiameter, secondDiameter, height});
    return true;
}

bool TlTool::GetToolRecord(tool_record& record) const {
    // Zeroing first keeps assembly_id at 0 for a tool in no assembly and leaves zeros after a
    // short name.
    std::memset(&record, 0, sizeof record);
    record.tool_number = m_number;
    record.tool_type = static_cast<std::int16_t>(m_kind);
    record.metric = m_metric ? 1 : 0;
    record.tip_offset = m_tipOffset;
    record.diameter = GetOverallDiameter();
    if (const auto assembly = camhost::CurrentMachining().AssemblyOf(this)) record.assembly_id = assembly->GetID();
    const CString name = GetName();
    // At most 63 characters of the name are copied; the rest of the field keeps the zeros from the
    // memset.
    const int length = std::min(name.GetLength(), 63);
    std::memcpy(record.name, name.GetString(), sizeof(WCHAR) * static_cast<size_t>(length));
    return true;
}

namespace {

class ItemFactory final : public ITlAssemblyItemFactory {
public:
    std::shared_ptr<TlTool> CreateTool(int kind, bool metric) override {
        // Only kinds in the mill range are built; any other kind gives nullptr.
        if (kind < TOOL_KIND_FIRST_MILL || kind > TOOL_KIND_LAST_MILL) return nullptr;
        return std::make_shared<TlToolMill>(kind, metric);
    }
    std::shared_ptr<TlHolder> CreateHolder(bool metric) override { return std::make_shared<TlHolder>(metric); }
};

class PartToolSystem final : public IToolSystem {
public:
    bool AddTool(const std::shared_ptr<TlTool>& tool, int, bool* numberInUse, bool makeCurrent, bool, bool, bool,
                 bool) override {
        camhost::Machining& m = camhost::CurrentMachining();
        // The flag only reports whether an assembly's main tool already has this tool number; a
        // duplicate number does not stop the add.
        bool inUse = false;
        if (tool)
            for (const auto& a : m.Assemblies())
                if (a->GetMainToolCPtr()->GetToolNumber() == tool->GetToolNumber()) inUse = true;
        if (numberInUse) *numberInUse = inUse;
        const std::shared_ptr<TlAssembly> added = m.AddAssembly(tool);
        // When AddAssembly refuses the tool, the part is not marked changed and the current
        // assembly stays.
        if (!added) return false;
        if (makeCurrent) m.SetCurrentAssembly(added->GetID());
        camhost::CurrentPart().SetChanged(true);
        return true;
    }

    bool GetCurrentAssembly(int which, std::shared_ptr<TlAssembly>& assembly) override {
        // Only which == 1 is served.
        if (which != 1) return false;
        camhost::Machining& m = camhost::CurrentMachining();
        std::shared_ptr<TlAssembly> current = m.FindAssembly(m.CurrentAssemblyId());
        // With no assemblies at all the call fails and leaves the caller's pointer untouched.
        if (!current) return false;
        assembly = std::move(current);
        return true;
    }

    bool SetOperationTool(const std::shared_ptr<TlTool>& tool, operation* op, bool, bool, bool, int, bool) override {
        if (!tool || !op) return false;
        tool->GetToolRecord(op->tool);
        return true;
    }

    bool AddHolder(const std::shared_ptr<TlObject>& object, int, int) override {
        // An object that is not a holder fails the cast, and a holder without stages is refused
        // before the machining sees it.
        std::shared_ptr<TlHolder> holder = std::dynamic_pointer_cast<TlHolder>(object);
        if (!holder || holder->GetStages().empty()) return false;
        // A holder already taken is refused here, so nothing is written to the transcript for it.
        if (!camhost::CurrentMachining().AddHolder(holder)) return false;
        camhost::Transcript("host", "tool system: holder " + camhost::Quote(holder->GetName().ToUtf8()) + " with " +
                                        std::to_string(holder->GetStages().size()) + " stages taken");
        int number = 0;
        for (const HolderStage& s : holder->GetStages()) {
            char line[160];
            // Each stage line fits the 160-character buffer or is cut short by snprintf.
            std::snprintf(line, sizeof line, "  stage %d: diameters %g and %g, height %g", ++number, s.firstDiameter,
                          s.secondDiameter, s.height);
            camhost::Transcript("host", line);
        }
        return true;
    }
};

}  // namespace

// Each call builds a new factory.
std::shared_ptr<ITlAssemblyItemFactory> CreateITlAssemblyItemFactory() { return std::make_shared<ItemFactory>(); }

IToolSystem& GetToolSystem() {
    // A single tool system is built on the first call and serves every later one.
    static PartToolSystem system;
    return system;
}

}}  // namespace Cnc::Tool
