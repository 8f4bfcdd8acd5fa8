// Sparvel: the electrode report command.
#include <memory>

#include "ModelessDialog.h"
#include "cam_graphics.h"
#include "res/resource.h"

KELVO_ADDIN_SHELL(_T("zezivo\\Kelvo\\SparvelRes.dll"))

CHOOK_EXPORT int SparvelEntry(void* param) {
    (void)param;
    ResourceHandleSwitch resources;

    std::unique_ptr<ModelessDialog> dialog(new ModelessDialog);
    ModelessRunSettings run;
    run.templateId = IDD_ELECTRODE_REPORT;
    run.prompt = _T("");
    run.eventMask = MC_EVENT_THREADMSG | MC_EVENT_NOTIFY;
    // The dialog stays until the user closes it, whatever the host's event call answers.
    run.waitOnEventFailure = true;
    ModelessDialog* dlg = dialog.get();
    run.onOtherEvent = [dlg](const MCEvent& event) {
        if (event.kind == MC_EVENT_NOTIFY && event.code == MC_NOTIFY_LEVELS_CHANGED) dlg->RefreshLevelList();
    };
    RunModelessDialog(*dialog, run);
    dialog.reset();

    // The axes at the last reference point go with the dialog.
    GrTempRemoveAll();
    RepaintGraphics(false);
    return static_cast<int>(0x80000000u);
}

CHOOK_EXPORT int m_main(void* param) {
    (void)param;
    return SparvelEntry(nullptr);
}
