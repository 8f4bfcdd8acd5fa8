// Gripanta: the tool holder builder command.
#include <gdiplus.h>

#include "ModelessDialog.h"
#include "cam_groups.h"

KELVO_ADDIN_SHELL(_T("zezivo\\Kelvo\\KelvoRes.dll"))

int RunHolderDialog() {
    ModelessDialog dialog;
    ModelessRunSettings run;
    run.templateId = IDD_HOLDER;
    run.prompt = nullptr;
    run.eventMask = MC_EVENT_THREADMSG;
    // RunHolderDialog answers 3 when the host's event call, not a button, ends the wait.
    run.eventFailureResult = 3;
    // OK and Cancel destroy the window themselves right after posting.
    run.destroyAfterWait = false;
    return RunModelessDialog(dialog, run);
}

CHOOK_EXPORT int m_main(void* param) {
    (void)param;
    if (!GroupsMachineGroup(nullptr)) {
        AfxMessageBox(_T("No machine group!"), MB_OK);
        return static_cast<int>(0x80000000u);
    }
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    // GDI+ runs for as long as the dialog is open because DrawPreview paints with it; it is shut
    // down only after the dialog has closed.
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    ResourceHandleSwitch resources;
    RunHolderDialog();
    Gdiplus::GdiplusShutdown(token);
    resources.RestoreResourceHandle();
    return static_cast<int>(0x80000000u);
}
