// Tiltavo: the toolpath tilt operation's command and the operation callbacks the host calls.
#include "addin_shell.h"

#include "TiltOperation.h"
#include "TiltRegen.h"

KELVO_ADDIN_SHELL(_T("zezivo\\Kelvo\\TiltavoRes.dll"))

CHOOK_EXPORT int TiltavoEntry(void* param) {
    (void)param;
    ResourceHandleSwitch resources;
    // The three steps run in order and stop at the first failure: a false create or a nonzero edit
    // returns 3 without regenerating, and any nonzero regenerate result also becomes 3.
    if (!CreateTiltOperation()) return 3;
    if (EditTiltOperation() != 0) return 3;
    return RegenerateTiltToolpath() == 0 ? 0 : 3;
}

CHOOK_EXPORT int m_main(void* param) {
    (void)param;
    ResourceHandleSwitch resources;
    return TiltavoEntry(nullptr);
}

CHOOK_EXPORT int ChookOp_geom(void* param) {
    (void)param;
    ResourceHandleSwitch resources;
    return EditTiltOperation();
}

CHOOK_EXPORT int ChookOp_prm(void* param) {
    (void)param;
    ResourceHandleSwitch resources;
    // Parameter edits open the same edit as ChookOp_geom and pass its result back unchanged.
    return EditTiltOperation();
}

CHOOK_EXPORT int ChookOp_tool(void* param) {
    (void)param;
    return 0;
}

CHOOK_EXPORT int ChookOp_regen_nci(void* param) {
    (void)param;
    ResourceHandleSwitch resources;
    return RegenerateTiltToolpath();
}

CHOOK_EXPORT int IsNoTool(void* param) {
    (void)param;
    // Both queries answer 1 for any argument, without a resource switch.
    return 1;
}

CHOOK_EXPORT int IsMultiThreadable(void* param) {
    (void)param;
    return 1;
}
