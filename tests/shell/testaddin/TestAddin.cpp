// A small add-in for the shell's tests: a modeless dialog run by the shell's loop, in the two ways
// the suite's modules run it, with what happened kept for the test to read.
#include "addin_shell.h"

#ifdef KELVO_TEST_MISSING_RESOURCES
KELVO_ADDIN_SHELL(_T("zezivo\\KelvoTest\\MissingRes.dll"))
#else
KELVO_ADDIN_SHELL(_T("zezivo\\KelvoTest\\KelvoTestRes.dll"))
#endif

static_assert(WM_DIALOG_RESULT == MC_DIALOG_RESULT_MESSAGE, "the shell posts what the host takes as the close event");

namespace {

struct Record {
    int okSteps = 0;
    int cancelSteps = 0;
    int otherEvents = 0;
    int result = 0;
    CString firstText;
    HBITMAP image = nullptr;
    HINSTANCE handleDuringRun = nullptr;
};
Record g_record;

// What the dialog does besides its usual steps (the argument of RunTrying).
enum Trouble { kNone, kThrowOnInit, kThrowOnButton, kPostOtherOnButton, kThrowMemoryOnButton };
Trouble g_trouble = kNone;

class TestDialog : public MCDialog {
public:
    explicit TestDialog(UINT templateId) : MCDialog(templateId, nullptr, -1, false, 1, true) {}
    CString m_first;

protected:
    BOOL OnInitDialog() override {
        MCDialog::OnInitDialog();
        SetButtonPng(this, 200, 1004);
        g_record.image = reinterpret_cast<HBITMAP>(GetDlgItem(1004)->SendMessage(BM_GETIMAGE, IMAGE_BITMAP, 0));
        g_record.handleDuringRun = AfxGetResourceHandle();
        if (g_trouble == kThrowOnInit) AfxThrowArchiveException(CArchiveException::endOfFile, _T("cut.cfg"));
        return TRUE;
    }
    afx_msg void OnButton() {
        if (g_trouble == kThrowOnButton) AfxThrowFileException(CFileException::accessDenied, -1, _T("locked.cfg"));
        if (g_trouble == kThrowMemoryOnButton) AfxThrowMemoryException();
        // A thread message of another kind, with the OK value as its wParam.
        if (g_trouble == kPostOtherOnButton) ::PostMessage(nullptr, WM_APP + 1, IDOK, 0);
    }
    void DoDataExchange(CDataExchange* dx) override {
        MCDialog::DoDataExchange(dx);
        DDX_Text(dx, 1001, m_first);
    }
    void OnOK() override {
        if (!FocusIsOnOk(*this)) return;
        UpdateData(TRUE);
        ++g_record.okSteps;
        g_record.firstText = m_first;
        PostDialogResult(IDOK);
    }
    void OnCancel() override {
        ++g_record.cancelSteps;
        PostDialogResult(IDCANCEL);
    }
    void PostNcDestroy() override { CWnd::PostNcDestroy(); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestDialog, MCDialog)
    ON_BN_CLICKED(1004, OnButton)
END_MESSAGE_MAP()

int Run(bool waitOnFailure, long mask, UINT templateId = 100, Trouble trouble = kNone) {
    ResourceHandleSwitch resources;
    g_record = Record();
    g_trouble = trouble;
    TestDialog dialog(templateId);
    ModelessRunSettings settings;
    settings.templateId = templateId;
    settings.prompt = waitOnFailure ? u"" : nullptr;
    settings.eventMask = mask;
    settings.waitOnEventFailure = waitOnFailure;
    settings.onOtherEvent = [](const MCEvent&) { ++g_record.otherEvents; };
    g_record.result = RunModelessDialog(dialog, settings);
    return g_record.result;
}

}  // namespace

// As the fixture modules run it: mask 0x200, a failed event call ends the wait.
CHOOK_EXPORT int m_main(void*) { return Run(false, 0x200); }
// As the electrode report runs it: mask 0x8200, a failed event call waits on.
CHOOK_EXPORT int RunWaiting(void*) { return Run(true, 0x8200); }
// The same with a template the resource library lacks.
CHOOK_EXPORT int RunWithoutTemplate(void*) { return Run(true, 0x8200, 999); }

// As m_main, with the trouble that *what names.
CHOOK_EXPORT int RunTrying(void* what) { return Run(false, 0x200, 100, static_cast<Trouble>(*static_cast<int*>(what))); }

CHOOK_EXPORT int SwitchAndThrow(void*) {
    ResourceHandleSwitch resources;
    throw 42;
}

CHOOK_EXPORT int NestedSwitch(void*) {
    ResourceHandleSwitch outer;
    HINSTANCE inside = AfxGetResourceHandle();
    {
        ResourceHandleSwitch inner;
    }
    return AfxGetResourceHandle() == inside ? 1 : 0;
}

CHOOK_EXPORT HINSTANCE TestResourceHandle() { return GetResourceHandle(); }
CHOOK_EXPORT const void* TestRecord() { return &g_record; }
CHOOK_EXPORT int TestOkSteps() { return g_record.okSteps; }
CHOOK_EXPORT int TestCancelSteps() { return g_record.cancelSteps; }
CHOOK_EXPORT int TestOtherEvents() { return g_record.otherEvents; }
CHOOK_EXPORT LPCWSTR TestFirstText() { return g_record.firstText; }
CHOOK_EXPORT HBITMAP TestImage() { return g_record.image; }
CHOOK_EXPORT HINSTANCE TestHandleDuringRun() { return g_record.handleDuringRun; }
CHOOK_EXPORT LPCWSTR TestDocumentsPath(LPCWSTR relative) {
    static CString path;
    path = KelvoDocumentsPath(relative);
    return path;
}
