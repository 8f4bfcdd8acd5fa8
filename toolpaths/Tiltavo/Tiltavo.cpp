// Tiltavo: the toolpath tilt operation command.
#include "addin_shell.h"

KELVO_ADDIN_SHELL(_T("zezivo\\Kelvo\\TiltavoRes.dll"))

CHOOK_EXPORT int m_main(void* param) {
    (void)param;
    ResourceHandleSwitch resources;
    return 3;
}

CHOOK_EXPORT int TiltavoEntry(void* param) {
    (void)param;
    return 3;
}

CHOOK_EXPORT int ChookOp_geom(void* param) {
    (void)param;
    return 3;
}

CHOOK_EXPORT int ChookOp_prm(void* param) {
    (void)param;
    return 3;
}

CHOOK_EXPORT int ChookOp_tool(void* param) {
    (void)param;
    return 0;
}

CHOOK_EXPORT int ChookOp_regen_nci(void* param) {
    (void)param;
    return 3;
}

CHOOK_EXPORT int IsNoTool(void* param) {
    (void)param;
    return 1;
}

CHOOK_EXPORT int IsMultiThreadable(void* param) {
    (void)param;
    return 1;
}
