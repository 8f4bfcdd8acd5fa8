// Sparvel: the electrode report command.
#include "addin_shell.h"

KELVO_ADDIN_SHELL(_T("zezivo\\Kelvo\\SparvelRes.dll"))

CHOOK_EXPORT int m_main(void* param) {
    (void)param;
    ResourceHandleSwitch resources;
    return static_cast<int>(0x80000000u);
}

CHOOK_EXPORT int SparvelEntry(void* param) {
    (void)param;
    return static_cast<int>(0x80000000u);
}
