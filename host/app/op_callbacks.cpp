// The host calls an add-in operation back: its parameter, tool and geometry edits and its
// regeneration, through the exports its record names, with cur_op holding the operation.
#include "app/host_app.h"

#include <afxwin.h>

#include <cstring>
#include <set>

#include "cam_operations.h"
#include "cam_ui.h"
#include "machining/machining.h"
#include "session/transcript.h"

namespace camhost {

namespace {

const char* CallbackWord(OperationCallback which) {
    switch (which) {
    case OperationCallback::Parameters: return "parameters";
    case OperationCallback::Tool: return "tool";
    case OperationCallback::Geometry: return "geometry";
    case OperationCallback::Regeneration: return "regeneration";
    }
    return "?";
}

std::string ExportName(const op_addin_fields& addin, OperationCallback which) {
    switch (which) {
    case OperationCallback::Parameters: return KelvoUtf16ToUtf8(FieldView(addin.prm_fn));
    case OperationCallback::Tool: return KelvoUtf16ToUtf8(FieldView(addin.tool_fn));
    case OperationCallback::Geometry: return KelvoUtf16ToUtf8(FieldView(addin.geom_fn));
    case OperationCallback::Regeneration: return KelvoUtf16ToUtf8(FieldView(addin.regen_fn));
    }
    return std::string();
}

// The record's module name as the loader names modules: without a folder or a suffix.
std::string ModuleName(const op_addin_fields& addin) {
    std::string name = KelvoUtf16ToUtf8(FieldView(addin.dll_name));
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

// Operations whose regeneration callback runs now: a code 2 from inside it does not start another.
std::set<int>& Regenerating() {
    static auto* ids = new std::set<int>;
    return *ids;
}

class RegeneratingScope {
public:
    explicit RegeneratingScope(int id) : m_id(id), m_added(Regenerating().insert(id).second) {}
    ~RegeneratingScope() {
        if (m_added) Regenerating().erase(m_id);
    }
    RegeneratingScope(const RegeneratingScope&) = delete;
    RegeneratingScope& operator=(const RegeneratingScope&) = delete;

private:
    int m_id;
    bool m_added;
};

}  // namespace

std::optional<int> CallOperationCallback(int opId, OperationCallback which, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<int> {
        Transcript("host", why);
        if (error) *error = why;
        return std::nullopt;
    };
    Machining& machining = CurrentMachining();
    operation* stored = machining.FindOperation(opId);
    if (!stored) return fail("the part has no operation " + std::to_string(opId));
    if (stored->opcode != OP_ADDIN)
        return fail(TextFormat("operation %d is the host's own (type %d): it has no %s callback", opId, stored->opcode,
                               CallbackWord(which)));
    const std::string module = ModuleName(stored->u.addin);
    const std::string exportName = ExportName(stored->u.addin, which);
    const AddinLoad* addin = FindLoadedAddin(module);
    if (!addin) return fail("operation " + std::to_string(opId) + " names the add-in " + Quote(module) + ", which is not loaded");
    if (exportName.empty())
        return fail("operation " + std::to_string(opId) + " names no " + CallbackWord(which) + " callback of " + module);
    auto fn = reinterpret_cast<HostCommandFn>(GetProcAddress(addin->module, exportName.c_str()));
    if (!fn) return fail(module + " has no export " + exportName + " for the " + CallbackWord(which) + " of operation " +
                         std::to_string(opId));

    std::optional<RegeneratingScope> regenerating;
    if (which == OperationCallback::Regeneration) regenerating.emplace(opId);
    const operation before = *stored;
    cur_op = *stored;
    const std::string name = module + "." + exportName;
    Transcript("command", TextFormat("call %s for operation %d (%s)", name.c_str(), opId, CallbackWord(which)));
    const int answer = fn(nullptr);
    Transcript("command", TextFormat("%s answered 0x%X", name.c_str(), static_cast<unsigned>(answer)));

    // What the add-in stored itself (code 2, UpdateListAndDB) stands; otherwise a successful
    // callback's changes to cur_op are taken into the list.
    stored = machining.FindOperation(opId);
    if (stored && std::memcmp(stored, &before, sizeof before) == 0 && answer == 0 && cur_op.op_idn == opId &&
        std::memcmp(stored, &cur_op, sizeof cur_op) != 0) {
        StoreOperation(*stored, cur_op);
        Transcript("host", TextFormat("operation %d takes what the add-in left in the current operation", opId));
    }
    return answer;
}

std::optional<int> RegenerateOperation(int opId, std::string* error) {
    operation* stored = CurrentMachining().FindOperation(opId);
    if (!stored || stored->opcode == OP_ADDIN) return CallOperationCallback(opId, OperationCallback::Regeneration, error);
    operation op = *stored;
    DB_LIST_ENT* node = nullptr;
    bool ok = false;
    operation_manager(&op, 3, &node, &ok);
    bool marked = false;
    operation_manager(&op, ok ? 7 : 4, &node, &marked);
    Transcript("host", TextFormat("operation %d %s (type %d)", opId, ok ? "regenerated" : "could not be regenerated", op.opcode));
    return ok ? 0 : 3;
}

// Code 2 on an add-in operation that needs regeneration: the host regenerates it through its
// callback, with cur_op holding it, and op then shows the outcome. Within a command of the add-in
// itself the command regenerates it at its end: once, with one message for a refusal.
void RegenerateStoredAddinOperation(operation& op) {
    const int opId = op.op_idn;
    if (Regenerating().count(opId)) return;
    const operation* stored = CurrentMachining().FindOperation(opId);
    if (!stored || CommandOfModuleRuns(ModuleName(stored->u.addin))) return;
    const bool isCurrent = &op == &cur_op;
    const operation previous = cur_op;
    CallOperationCallback(opId, OperationCallback::Regeneration, nullptr);
    if (const operation* stored = CurrentMachining().FindOperation(opId)) op = *stored;
    if (!isCurrent) cur_op = previous;
}

}  // namespace camhost
