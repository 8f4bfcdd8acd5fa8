// The add-in shell every module builds in: start-up with the resource library, the version answer,
// the resource-handle switch, the modeless dialog loop, the Enter rule and button images.
#pragma once

#include <afxwin.h>

#include <functional>
#include <initializer_list>

#include "cam_ui.h"

// Posted to the dialog's own thread with the close value: 1 (OK) or 2 (Cancel).
#define WM_DIALOG_RESULT (WM_APP + 0x28)

// ---- start-up (one set of state per module: the shell is compiled into each) ----

// The module's part of DllMain. resourceLibrary is the relative path of its resource library, or
// null for a module that serves as its own resource handle.
BOOL ShellDllMain(HINSTANCE module, DWORD reason, LPCTSTR resourceLibrary);
// The resource library's handle; null before the attach has loaded it.
HINSTANCE GetResourceHandle();
// The host's version when it lies from 2800 to 2899, else 2800.
int ShellVersionAnswer(int version);

// Makes the resource library MFC's current resource handle for the life of the scope.
class ResourceHandleSwitch {
public:
    ResourceHandleSwitch();
    ~ResourceHandleSwitch() { RestoreResourceHandle(); }
    ResourceHandleSwitch(const ResourceHandleSwitch&) = delete;
    ResourceHandleSwitch& operator=(const ResourceHandleSwitch&) = delete;
    // Puts the remembered handle back (once); null remembered means there is nothing to put back.
    void RestoreResourceHandle();

private:
    HINSTANCE m_previous = nullptr;
};

// ---- the modeless dialog loop ----

struct ModelessRunSettings {
    UINT templateId = 0;
    LPCTSTR prompt = nullptr;        // passed to get_event as it is ("" or null)
    long eventMask = 0x200;
    bool waitOnEventFailure = false;  // true: a failed get_event keeps the loop waiting
    bool destroyAfterWait = true;     // false: the dialog destroys itself when it posts
    int eventFailureResult = 2;       // the answer when a failed get_event ends the wait
    // Events other than the close event, e.g. the level-list notification.
    std::function<void(const MCEvent&)> onOtherEvent;
};

// Creates the dialog without a parent, shows it and waits in the host's event loop until it posts
// its close value. Answers 1 (OK), 2 (Cancel, or the dialog could not be created) or, when the host's
// event call ended the wait, the settings' eventFailureResult.
int RunModelessDialog(MCDialog& dialog, const ModelessRunSettings& settings);

// Posts the close value to the thread's own queue (what OnOK and OnCancel do last).
void PostDialogResult(int closeValue);

// The Enter rule of every dialog's OnOK: true when the focus is on OK and the OK steps should run;
// otherwise the focus moves to the next control and the answer is false.
bool FocusIsOnOk(CDialog& dialog);

// A field's kill-focus check. One check at a time: a check may move the focus itself (a refused
// value takes it back, and on Windows a message box takes it for as long as it shows), and the
// fields that lose it meanwhile would start checks of their own, which answer each other without
// end; the dialog holds the flag, and a check begun while another runs does nothing. A field that
// loses the focus to the dialog's Cancel button (the person may be throwing away what they typed)
// or to another window (a dialog or message box it opened, which must work whatever this dialog's
// fields hold) is read quietly, as the exchange made then is: a value it accepts is taken with all
// its effects, a value it refuses stays in the field untaken, with no message and no focus moved.
// Construct it in the EN_KILLFOCUS handler, while the focus is where the person put it.
class FieldCheck {
public:
    FieldCheck(bool& running, const CWnd& dialog);
    ~FieldCheck() {
        if (m_first) m_running = false;
    }
    FieldCheck(const FieldCheck&) = delete;
    FieldCheck& operator=(const FieldCheck&) = delete;
    // False when this check must do nothing.
    bool Runs() const { return m_first; }
    // Whether a refusal shows (message, focus back); false for a quiet check.
    bool Refuses() const { return m_refuses; }

private:
    bool& m_running;
    bool m_first;
    bool m_refuses;
};

// Escape and the close box move no focus: the field of the dialog that has it is left for the
// Cancel button, as a click on Cancel leaves it (its kill-focus check runs quietly), so that what
// it holds counts before the dialog asks or closes.
void LeaveFocusedField(CDialog& dialog);

// Puts a PNG image of the resource library on a dialog button; a missing image leaves it blank.
void SetButtonPng(CDialog* dialog, UINT pngId, UINT buttonId);
// The same with a PNG image of the given module (null: MFC's current resource handle).
void SetButtonPng(CDialog* dialog, HINSTANCE module, UINT pngId, UINT buttonId);
// Takes the images back from the buttons and deletes them: a button does not own its image, so a
// dialog that put them there frees them when it goes.
void ReleaseButtonPngs(CDialog* dialog, std::initializer_list<UINT> buttonIds);

// ---- the suite's folder ----

// The full path <common documents>\Kelvo\<relative>; empty when the folder is unknown or the
// path does not fit a 260-character buffer (MAX_PATH with its terminating null).
CString KelvoDocumentsPath(LPCTSTR relative);

// Declares the module's exports that the shell defines: DllMain and m_version.
#define KELVO_ADDIN_SHELL(resourceLibrary)                                                       \
    extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {                    \
        return ShellDllMain(module, reason, resourceLibrary);                                    \
    }                                                                                            \
    CHOOK_EXPORT int m_version(int version) { return ShellVersionAnswer(version); }
