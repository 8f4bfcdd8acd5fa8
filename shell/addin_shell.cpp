// The add-in shell: start-up, version answer, resource-handle switch, modeless loop, button images.
#include "addin_shell.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <bcgcbpro.h>

namespace {

// Module-wide state, alive from attach to detach.
AFX_EXTENSION_MODULE g_extension = {FALSE, nullptr, nullptr};
HINSTANCE g_resources = nullptr;

}  // namespace

BOOL ShellDllMain(HINSTANCE module, DWORD reason, LPCTSTR resourceLibrary) {
    if (reason == DLL_PROCESS_ATTACH) {
        if (!AfxInitExtensionModule(g_extension, module)) return FALSE;
        // The library is not put in MFC's resource chain: its resources are found only through a switch.
        g_resources = resourceLibrary ? AfxLoadLibrary(resourceLibrary) : module;
        if (!g_resources) return FALSE;
        g_extension.hResource = g_resources;
        return TRUE;
    }
    if (reason == DLL_PROCESS_DETACH) {
        if (g_resources && g_resources != module) AfxFreeLibrary(g_resources);
        g_resources = nullptr;
        AfxTermExtensionModule(g_extension, FALSE);
        return TRUE;
    }
    return TRUE;
}

HINSTANCE GetResourceHandle() { return g_resources; }

int ShellVersionAnswer(int version) {
    // One unsigned comparison: negative versions wrap to large values and answer 2800 too.
    return static_cast<unsigned>(version) - 2800u < 100u ? version : 2800;
}

ResourceHandleSwitch::ResourceHandleSwitch() {
    HINSTANCE library = g_resources;
    if (!library) return;
    HINSTANCE current = AfxGetResourceHandle();
    if (current == library) return;
    m_previous = current;
    AfxSetResourceHandle(library);
}

void ResourceHandleSwitch::RestoreResourceHandle() {
    if (m_previous) AfxSetResourceHandle(m_previous);
    m_previous = nullptr;
}

int RunModelessDialog(MCDialog& dialog, const ModelessRunSettings& settings) {
    // Without a window nothing could ever post the close value: the run ends at once, as a cancel.
    if (!dialog.Create(settings.templateId, nullptr)) return 2;
    dialog.ShowWindow(SW_SHOW);
    int result = 2;
    for (;;) {
        MCEvent event;
        bool flag = false;
        int failed = get_event(settings.prompt, &event, settings.eventMask, 0, 0, &flag, nullptr);
        if (failed) {
            if (settings.waitOnEventFailure) continue;
            result = settings.eventFailureResult;
            break;
        }
        if (event.kind == 0x200 && (event.code == 1 || event.code == 2)) {
            result = event.code;
            break;
        }
        if (settings.onOtherEvent) settings.onOtherEvent(event);
    }
    if (settings.destroyAfterWait) dialog.DestroyWindow();
    return result;
}

void PostDialogResult(int closeValue) { PostMessageW(nullptr, WM_DIALOG_RESULT, static_cast<WPARAM>(closeValue), 0); }

bool FocusIsOnOk(CDialog& dialog) {
    CWnd* focus = CWnd::GetFocus();
    if (focus != dialog.GetDlgItem(IDOK) || !focus) {
        dialog.SendMessage(WM_NEXTDLGCTL, 0, 0);
        return false;
    }
    return true;
}

FieldCheck::FieldCheck(bool& running, const CWnd& dialog) : m_running(running), m_first(!running) {
    m_running = true;
    HWND focus = ::GetFocus();
    m_refuses = focus && ::IsChild(dialog.m_hWnd, focus) && ::GetDlgCtrlID(focus) != IDCANCEL;
}

void LeaveFocusedField(CDialog& dialog) {
    HWND focus = ::GetFocus();
    CWnd* cancel = dialog.GetDlgItem(IDCANCEL);
    if (!focus || !cancel || ::GetParent(focus) != dialog.m_hWnd || focus == cancel->m_hWnd) return;
    // An edit control, as the dialog manager tells one.
    if (!(::SendMessageW(focus, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)) return;
    dialog.GotoDlgCtrl(cancel);
}

void SetButtonPng(CDialog* dialog, HINSTANCE module, UINT pngId, UINT buttonId) {
    HINSTANCE previous = nullptr;
    if (module && module != AfxGetResourceHandle()) {
        previous = AfxGetResourceHandle();
        AfxSetResourceHandle(module);
    }
    CBCGPPngImage image;
    image.Load(pngId, nullptr);
    if (previous) AfxSetResourceHandle(previous);
    HBITMAP bitmap = static_cast<HBITMAP>(image.Detach());
    if (CWnd* button = dialog->GetDlgItem(static_cast<int>(buttonId)))
        button->SendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
    else if (bitmap)
        ::DeleteObject(bitmap);
}

void SetButtonPng(CDialog* dialog, UINT pngId, UINT buttonId) { SetButtonPng(dialog, g_resources, pngId, buttonId); }

void ReleaseButtonPngs(CDialog* dialog, std::initializer_list<UINT> buttonIds) {
    for (UINT id : buttonIds)
        if (CWnd* button = dialog->GetDlgItem(static_cast<int>(id)))
            if (HGDIOBJ shown = reinterpret_cast<HGDIOBJ>(button->SendMessage(BM_SETIMAGE, IMAGE_BITMAP, 0)))
                ::DeleteObject(shown);
}

CString KelvoDocumentsPath(LPCTSTR relative) {
    WCHAR path[MAX_PATH] = {};
    if (SHGetFolderPathW(nullptr, CSIDL_COMMON_DOCUMENTS, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) return CString();
    // PathAppendW fails rather than write past the buffer: a path that does not fit names nothing.
    if (!PathAppendW(path, _T("Kelvo"))) return CString();
    if (relative && *relative && !PathAppendW(path, relative)) return CString();
    return CString(path);
}
