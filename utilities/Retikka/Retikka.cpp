// Retikka: the NCI renamer command.
#include "CMyDialog.h"
#include "RenameRun.h"
#include "addin_shell.h"

KELVO_ADDIN_SHELL(_T("zezivo\\Kelvo\\KelvoRes.dll"))

CHOOK_EXPORT int m_main(void* param) {
    (void)param;
    ResourceHandleSwitch resources;
    CMyDialog dialog;
    // OK has already saved the options to retikka.cfg before the dialog closes. Only then does the
    // run take its values; Cancel leaves every NCI name as it was.
    if (dialog.DoModal() == IDOK)
        RenameOperationNci(dialog.mode, dialog.text, dialog.start, dialog.step, dialog.digits, dialog.appendNumber,
                           dialog.setOpNumber, dialog.toolPrefixT, dialog.restartPerGroup);
    return 0;
}
