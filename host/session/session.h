// The simulated user: a queue of user actions that the host's input points consume in order.
#pragma once

#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <windows.h>

#include "cam_types.h"
#include "win/user.h"

namespace camhost {

// A verb's arguments, and which of them the script wrote in quotes: a quoted argument is text, even
// all digits, where the verb takes a number or a text.
class ActionArgs : public std::vector<std::string> {
public:
    ActionArgs() = default;
    ActionArgs(std::initializer_list<std::string> words) : std::vector<std::string>(words) {}
    explicit ActionArgs(std::vector<std::string> words, std::vector<bool> quoted = {})
        : std::vector<std::string>(std::move(words)), m_quoted(std::move(quoted)) {}
    bool Quoted(size_t i) const { return i < m_quoted.size() && m_quoted[i]; }
    // Argument i as a whole number (see ParseNumber); nullopt when it is a text or quoted.
    KELVO_EXPORT std::optional<int> Number(size_t i) const;

private:
    std::vector<bool> m_quoted;
};

// One user action: a verb and its arguments, with where it came from (file:line) for messages.
struct UserAction {
    std::string verb;
    ActionArgs args;
    std::string origin;

    KELVO_EXPORT std::string Text() const;  // the action as a script line
};

// What a verb does when the simulated user performs it in a dialog (the active window).
// Answers false when the action could not be done; the session notes that in the transcript.
typedef std::function<bool(const UserAction& action, HWND dialog)> UiVerbFn;
// Checks a verb's arguments when a script is read; an empty answer means they are fine.
typedef std::function<std::string(const ActionArgs& args)> VerbCheckFn;

// An event of the host's event loop as a verb makes it (see get_event in cam_ui.h for the kinds).
struct HostEvent {
    int32_t kind = 0;
    int32_t code = 0;
    POINT cursor{0, 0};   // screen position in the graphics window
    p_3d point{0, 0, 0};  // the cursor on the construction plane, construction-view coordinates
    int32_t key = 0;
    bool abort = false;   // the person aborts the input: the wait ends without an event
};
// Turns an action of an event verb into the event it stands for.
typedef std::function<HostEvent(const UserAction& action)> EventVerbFn;

// Raised when a module keeps waiting after the session has run out of actions and closing its
// dialogs did not end the wait; the host ends the command.
class SessionExhausted : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class KELVO_EXPORT Session : public KelvoUserAgent {
public:
    static Session& Current();

    void Queue(UserAction action);
    void Queue(const std::string& verb, std::vector<std::string> args = {});
    void Clear();
    bool Empty() const { return m_queue.empty(); }
    size_t Pending() const { return m_queue.size(); }
    const UserAction* Peek() const { return m_queue.empty() ? nullptr : &m_queue.front(); }
    UserAction Pop();

    // Verbs a dialog understands; modules' platform pieces add their own (select, check-item, ...).
    static void RegisterUiVerb(const std::string& verb, UiVerbFn perform, VerbCheckFn check = nullptr);
    static bool IsUiVerb(const std::string& verb);
    // Verbs that answer a prompt of the host or the platform (a file, a point, entities...): they
    // are taken by TakeInput, never performed in a dialog.
    static void RegisterInputVerb(const std::string& verb, VerbCheckFn check);
    // Verbs that make an event of the host's event loop (the graphics window's mouse and keys).
    static void RegisterEventVerb(const std::string& verb, EventVerbFn make, VerbCheckFn check);
    // Checks an action line as the script reader does: empty when it is fine.
    static std::string CheckAction(const UserAction& action);

    // KelvoUserAgent
    int MessageBox(HWND owner, const std::u16string& text, const std::u16string& caption, UINT type) override;
    bool ModalStep(HWND dialog) override;
    void Record(const std::string& category, const std::string& text) override;

    // The host's event loop (get_event): 0 and the event, or non-zero when the wait ends without one.
    int WaitEvent(const std::u16string& prompt, long mask, int32_t& kind, int32_t& code);
    int WaitEvent(const std::u16string& prompt, long mask, HostEvent& event);

    // Performs a dialog action on the active window; false when it is no dialog action.
    bool PerformUiAction(const UserAction& action);

    // A prompt for input that is not a dialog (a file, a folder, a number...): the next action when
    // its verb is one of 'verbs', else nothing (the person cancels).
    std::optional<UserAction> TakeInput(const std::vector<std::string>& verbs, const std::string& what);

    // Resets the empty-queue count at the start of a command.
    void BeginCommand();

    // File and folder dialogs: choose-file / choose-folder with a path, or cancel.
    bool ChooseFile(const KelvoFileRequest& request, std::u16string& chosen) override;

    // Relative paths in actions resolve against this folder (the script's; none: the working
    // folder); "$DOCUMENTS" at the start of a path stands for the common documents folder.
    void SetBaseFolder(const std::string& folder) { m_baseFolder = folder; }
    // The full path that a file or folder dialog answers for the path of an action.
    std::string ResolvePath(const std::string& path) const;

private:
    std::deque<UserAction> m_queue;
    int m_emptyWaits = 0;
    std::string m_baseFolder;
};

// For verbs: the dialog's control named by the action's first argument (null when there is none),
// and the check that there are count arguments of which the first is an id.
KELVO_EXPORT HWND ActionControl(HWND dialog, const UserAction& action);
KELVO_EXPORT std::string CheckIdArgs(const std::vector<std::string>& args, size_t count, const char* usage);

// Parses an id argument: a number (as ParseNumber reads it) or IDOK/IDCANCEL/IDYES/IDNO.
KELVO_EXPORT std::optional<int> ParseId(const std::string& text);
// A whole number as a person writes it, that an int holds: a sign if any, then decimal digits
// (leading zeros change nothing: 010 is ten) or 0x and hex digits. nullopt for other text and for
// a number beyond an int, which is never cut down to one.
KELVO_EXPORT std::optional<int> ParseNumber(const std::string& text);
// A finite real number that is the whole text, as strtod reads it.
KELVO_EXPORT bool ParseReal(const std::string& text, double& value);
// The check that there are lo to hi arguments, each a finite real number.
KELVO_EXPORT std::string CheckReals(const std::vector<std::string>& args, size_t lo, size_t hi, const char* usage);
// CheckIdArgs for verbs whose second argument names an item or row by number or by text: also the
// error when that argument, unquoted, is written as a whole number that an int cannot hold.
KELVO_EXPORT std::string CheckIdAndItemArgs(const ActionArgs& args, size_t count, const char* usage);

}  // namespace camhost
