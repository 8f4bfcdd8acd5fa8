// The simulated user's side of the window system: what a person's mouse and keyboard do, and the
// agent (the host's session) that the platform asks when it waits for a person.
#pragma once

#include <string>

#include <windows.h>

// What a file or folder dialog asks the person for.
struct KelvoFileRequest {
    enum Kind { OpenFile, SaveFile, PickFolder } kind = OpenFile;
    std::u16string title;
    std::u16string initialFolder;
    std::u16string initialName;
    std::u16string filter;  // "Text (*.txt)|*.txt||"
};

// The host's session implements this; the platform asks it whenever a person would act.
class KELVO_PLATFORM_API KelvoUserAgent {
public:
    virtual ~KelvoUserAgent();
    // A message box: the button the person presses (IDOK, IDYES, ...).
    virtual int MessageBox(HWND owner, const std::u16string& text, const std::u16string& caption, UINT type) = 0;
    // Inside a modal loop of 'dialog': performs the person's next action; false when none is left.
    virtual bool ModalStep(HWND dialog) = 0;
    // A line of the transcript.
    virtual void Record(const std::string& category, const std::string& text) = 0;
    // A file or folder dialog: the path the person chooses, or nothing when they cancel. The dialog
    // checks the choice and may ask again.
    virtual bool ChooseFile(const KelvoFileRequest& request, std::u16string& chosen);
};

KELVO_PLATFORM_API void KelvoSetUserAgent(KelvoUserAgent* agent);
KELVO_PLATFORM_API KelvoUserAgent* KelvoGetUserAgent();
KELVO_PLATFORM_API void KelvoRecord(const std::string& category, const std::string& text);
// A UTF-8 text in double quotes for a transcript line, with quotes, backslashes and control
// characters escaped (\" \\ \n \r \t, the others \xHH), so that it stays on its line and
// KelvoUnquote reads it back.
KELVO_PLATFORM_API std::string KelvoQuote(const std::string& utf8);
// Reads the quoted text that starts at line[at] (its opening quote) with KelvoQuote's escapes into
// *text, and moves `at` past its closing quote; false, with the reason in *error, for an escape
// it does not know or a text that is not closed.
KELVO_PLATFORM_API bool KelvoUnquote(const std::string& line, size_t& at, std::string& text, std::string& error);

// What a person does to a window. Each answers false, and changes nothing, when the window is
// missing, hidden or disabled, as a real click on it would do nothing.
KELVO_PLATFORM_API bool KelvoUserClick(HWND control);
KELVO_PLATFORM_API bool KelvoUserType(HWND edit, const std::u16string& text);
// Enter, Escape, Tab (shift for back-tab) and Space, handled as the dialog manager handles them.
KELVO_PLATFORM_API bool KelvoUserKey(HWND dialog, UINT vk, bool shift = false);
KELVO_PLATFORM_API bool KelvoUserFocus(HWND control);

// Runs the modal loop of a dialog until EndDialog; when the person has nothing left to do the
// loop cancels the dialog, as closing its window would.
KELVO_PLATFORM_API INT_PTR KelvoRunModalLoop(HWND dialog);
// Dispatches the posted messages that are addressed to windows; leaves thread messages queued.
KELVO_PLATFORM_API void KelvoDispatchWindowMessages();
// Takes the next thread message (posted to no window), if any.
KELVO_PLATFORM_API bool KelvoTakeThreadMessage(MSG* msg);
