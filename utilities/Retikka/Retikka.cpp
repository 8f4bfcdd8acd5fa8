// Retikka: the NCI renamer command.
#include "addin_shell.h"

KELVO_ADDIN_SHELL(_T("zezivo\\Kelvo\\KelvoRes.dll"))

CHOOK_EXPORT int m_main(void* param) {
    (void)param;
    ResourceHandleSwitch resources;
    return 0;
}
