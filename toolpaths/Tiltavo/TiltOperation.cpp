// Creating the tilt operation and editing its guide chain and direction.
#include "TiltOperation.h"

#include <cstring>
#include <memory>

#include "Dialog.h"
#include "TiltGeometry.h"
#include "cam_chains.h"
#include "cam_operations.h"
#include "cam_tools.h"

namespace {

constexpr std::int16_t kTiltOperationType = 16;
constexpr std::uint8_t kTiltAddinFlags = 4;

// Copies a name into a fixed wide field, cut to fit with its terminator.
template <size_t N>
void CopyName(WCHAR (&field)[N], LPCTSTR text) {
    // The loop stops one short of N, so the terminator always fits: with N of 8, "Tiltavo" copies
    // its 7 characters and field[7] gets the 0, while a longer name is cut after N - 1 characters.
    size_t i = 0;
    for (; i + 1 < N && text[i]; ++i) field[i] = text[i];
    field[i] = 0;
}

// Sends one chain-manager request built on a zeroed record; the host's success flag is filled but
// nobody reads it, so a drop or store that fails is not reported to the caller.
void ChainCall(int opId, short mode, CHAIN* chains, short option) {
    chain_manager_info info;
    std::memset(&info, 0, sizeof info);
    info.op_idn = opId;
    info.mode = mode;
    info.chns = chains;
    bool ok = false;
    chain_manager(&info, option, &ok, 0);
}

}  // namespace

bool CreateTiltOperation() {
    // Every field the host does not fill starts at zero, with only the operation type set before
    // the first operation_manager call.
    std::memset(&cur_op, 0, sizeof cur_op);
    cur_op.opcode = kTiltOperationType;
    DB_LIST_ENT* node = nullptr;
    bool ok = false;
    operation_manager(&cur_op, 10, &node, &ok);
    if (!ok) return false;

    std::shared_ptr<Cnc::Tool::TlAssembly> assembly;
    // Returning false here does not undo the operation_manager call above.
    if (!Cnc::Tool::GetToolSystem().GetCurrentAssembly(1, assembly) || !assembly) return false;

    // Held until the function returns, so its destructor runs on every way out below, the early
    // false returns included.
    OpMgrDisable holdDisplay;
    std::shared_ptr<const Cnc::Tool::TlTool> tool = assembly->GetMainToolCPtr();
    tool_record record;
    std::memset(&record, 0, sizeof record);
    if (!tool || !tool->GetToolRecord(record)) return false;
    // The zeroed record is filled by the tool and copied byte for byte into the operation.
    std::memcpy(&cur_op.tool, &record, sizeof record);

    op_addin_fields& addin = cur_op.u.addin;
    // Fixed wide fields: CopyName cuts each name to fit.
    CopyName(addin.dll_name, _T("Tiltavo"));
    CopyName(addin.addin_name, _T("Tiltavo"));
    CopyName(addin.prm_fn, _T("ChookOp_prm"));
    CopyName(addin.tool_fn, _T("ChookOp_tool"));
    CopyName(addin.geom_fn, _T("ChookOp_geom"));
    CopyName(addin.regen_fn, _T("ChookOp_regen_nci"));
    CopyName(addin.multithread_fn, _T("IsMultiThreadable"));
    CopyName(addin.notool_fn, _T("IsNoTool"));

    ok = false;
    operation_manager(&cur_op, 1, &node, &ok);
    if (!ok) return false;

    ent entity;
    std::memset(&entity, 0, sizeof entity);
    Cnc::Tool::TpPartOpList& list = Cnc::Globals::Database::MainOpMgr().GetMainOpList();
    // The record the host stored under the new op_idn is fetched, marked here and written back;
    // the write's result is the function's result.
    if (!list.DatabaseRetrieve(cur_op.op_idn, &entity, false, true)) return false;
    operation* op = entity.u.op;
    op->dirty = 1;
    op->visible = 1;
    op->post = 1;
    op->u.addin.flags = kTiltAddinFlags;
    return list.UpdateListAndDB(&entity, true, true, nullptr);
}

int EditTiltOperation() {
    const int opId = cur_op.op_idn;
    // The stored guide chains, when there are any, are shown selected before the dialog opens.
    if (CHAIN* shown = ReadGuideChains(opId)) draw_chains_sel(shown);

    // On the heap for the one edit; freed on every way out, also when the dialog's run is left by
    // an exception.
    std::unique_ptr<Dialog> dialog(new Dialog);
    if (dialog->DoModal() != IDOK) return 3;

    bool changed = false;
    if (dialog->m_chain) {
        // Storing appends to what the operation has: the old guide chains go first.
        if (ReadGuideChains(opId)) ChainCall(opId, CHNMGR_DROP, nullptr, 255);
        ChainCall(opId, CHNMGR_STORE, dialog->m_chain, 1);
        DB_LIST_ENT* node = nullptr;
        bool refreshed = false;
        // The refresh's outcome is not checked; the chain counts as changed either way.
        operation_manager(&cur_op, 5, &node, &refreshed);
        changed = true;
    }
    if (dialog->m_direction != cur_op.u.addin.direction) {
        // The dialog's direction is narrowed to the field's one byte.
        cur_op.u.addin.direction = static_cast<std::uint8_t>(dialog->m_direction);
        changed = true;
    }

    int result = 0;
    // The operation is written back only when the chain or the direction changed; otherwise 0
    // comes back without a host call.
    if (changed) {
        cur_op.dirty = 1;
        DB_LIST_ENT* node = nullptr;
        bool ok = false;
        operation_manager(&cur_op, 2, &node, &ok);
        result = ok ? 0 : 3;
    }
    return result;
}
