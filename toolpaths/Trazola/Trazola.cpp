// Trazola: the toolpath sketcher command.
#include "addin_shell.h"

#include "CTrazola.h"
#include "cam_chains.h"
#include "cam_graphics.h"
#include "cam_groups.h"

KELVO_ADDIN_SHELL(_T("zezivo\\Kelvo\\KelvoRes.dll"))

CHOOK_EXPORT int TrazolaFunc(void* param) {
    (void)param;
    ResourceHandleSwitch resources;
    {
        CTrazola sketch;
        // Only mill and router machines take a sketched toolpath.
        const op_group* machine = GroupsMachineGroup(nullptr);
        if (machine && (machine->machine_kind == 0 || machine->machine_kind == 5)) {
            sketch.DoTpSketching();
            sketch.DoTpChaining();
            sketch.DoTpOperation();
        }
        // Cleanup runs for every machine kind and also after a cancelled sketch, removing all
        // temporary graphics and repainting.
        GrTempRemoveAll();
        RepaintGraphics(false);
        // m_chains is set only through DoTpChaining, which skips chaining when no polyline was
        // finished, so cleanup runs only after chaining.
        if (sketch.m_chains) cleanup_chaining(&sketch.m_chains, &sketch.m_chainHash);
    }
    return static_cast<int>(0x80000000u);
}

CHOOK_EXPORT int m_main(void* param) {
    (void)param;
    // m_main ignores its argument and returns whatever TrazolaFunc returns.
    return TrazolaFunc(nullptr);
}

CHOOK_EXPORT int m_notify(void* param) {
    // Every notification is ignored.
    (void)param;
    return 0;
}
