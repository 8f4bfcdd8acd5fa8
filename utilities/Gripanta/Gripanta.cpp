// Gripanta: the tool holder builder command.
#include "addin_shell.h"

KELVO_ADDIN_SHELL(_T("zezivo\\Kelvo\\KelvoRes.dll"))

CHOOK_EXPORT int m_main(void* param) {
    (void)param;
    ResourceHandleSwitch resources;
    return static_cast<int>(0x80000000u);
}
