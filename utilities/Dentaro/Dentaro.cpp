// Dentaro: the indexing-head plane finder command.
#include "addin_shell.h"

KELVO_ADDIN_SHELL(_T("zezivo\\Kelvo\\DentaroRes.dll"))

CHOOK_EXPORT int m_main(void* param) {
    (void)param;
    ResourceHandleSwitch resources;
    return static_cast<int>(0x80000000u);
}
