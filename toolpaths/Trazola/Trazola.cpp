// Trazola: the toolpath sketcher command.
#include "addin_shell.h"

#include "CTrazola.h"
#include "cam_graphics.h"

KELVO_ADDIN_SHELL(_T("zezivo\\Kelvo\\KelvoRes.dll"))

CHOOK_EXPORT int TrazolaFunc(void* param) {
    (void)param;
    ResourceHandleSwitch resources;
    {
        CTrazola sketch;
        if (true) {
            sketch.DoTpSketching();
            sketch.DoTpChaining();
            sketch.DoTpOperation();
        }
        GrTempRemoveAll();
        RepaintGraphics(false);
    }
    return static_cast<int>(0x80000000u);
}

CHOOK_EXPORT int m_main(void* param) {
    (void)param;
    return TrazolaFunc(nullptr);
}

CHOOK_EXPORT int m_notify(void* param) {
    // Every notification is ignored.
    (void)param;
    return 0;
}
