// The simulated user: the action queue, the dialog verbs, message boxes and the event wait.
#include "session/session.h"

#include <afxwin.h>
#include <shlobj.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "cam_ui.h"
#include "session/transcript.h"
#include "win/wndimpl.h"

namespace camhost {

namespace {

// Pairs a dialog verb's action on the active window with its argument check; an empty check lets
// CheckAction accept any arguments.
struct VerbEntry {
    UiVerbFn perform;
    VerbCheckFn check;
};

// The map is created on first call and never freed, so the static registrar objects of other files
// can fill it during static initialisation in any order, and it still exists during exit.
std::map<std::string, VerbEntry>& Verbs() {
    static auto* verbs = new std::map<std::string, VerbEntry>;
    return *verbs;
}

// Input verbs have only a check: they are never performed here but taken by whichever prompt asks
// for them through TakeInput or ChooseFile.
std::map<std::string, VerbCheckFn>& InputVerbs() {
    static auto* verbs = new std::map<std::string, VerbCheckFn>;
    return *verbs;
}

// The make function turns a queued action into a HostEvent for WaitEvent; a made kind of 0 means
// no event came of it.
struct EventVerbEntry {
    EventVerbFn make;
    VerbCheckFn check;
};

std::map<std::string, EventVerbEntry>& EventVerbs() {
    static auto* verbs = new std::map<std::string, EventVerbEntry>;
    return *verbs;
}

// Both bounds are inclusive: lo = hi = 1 asks for exactly one argument, lo = hi = 0 for none.
std::string NeedArgs(const std::vector<std::string>& args, size_t lo, size_t hi, const char* usage) {
    if (args.size() < lo || args.size() > hi) return std::string("expects ") + usage;
    return {};
}

// Both tab names map to VK_TAB; the key verb tells them apart by passing a shift flag when the
// name is shift-tab.
const std::map<std::string, UINT>& Keys() {
    static const std::map<std::string, UINT> keys = {
        {"enter", VK_RETURN}, {"escape", VK_ESCAPE}, {"tab", VK_TAB}, {"shift-tab", VK_TAB}, {"space", VK_SPACE}};
    return keys;
}

// Its constructor runs during static initialisation, so these verbs are registered before any
// script action is checked or performed.
struct BuiltinVerbs {
    BuiltinVerbs() {
        Session::RegisterUiVerb(
            "click", [](const UserAction& a, HWND d) { return KelvoUserClick(ActionControl(d, a)); },
            [](const std::vector<std::string>& args) { return CheckIdArgs(args, 1, "click <control id>"); });
        Session::RegisterUiVerb(
            "focus", [](const UserAction& a, HWND d) { return KelvoUserFocus(ActionControl(d, a)); },
            [](const std::vector<std::string>& args) { return CheckIdArgs(args, 1, "focus <control id>"); });
        Session::RegisterUiVerb(
            "type",
            [](const UserAction& a, HWND d) { return KelvoUserType(ActionControl(d, a), KelvoUtf8ToUtf16(a.args.at(1))); },
            [](const std::vector<std::string>& args) { return CheckIdArgs(args, 2, "type <control id> <text>"); });
        // Clicks only when the box differs from the wanted state, so "check 1001 on" on a box that
        // is already checked does nothing and still counts as done.
        Session::RegisterUiVerb(
            "check",
            [](const UserAction& a, HWND d) {
                HWND c = ActionControl(d, a);
                if (!c) return false;
                bool want = a.args.at(1) == "on";
                bool is = SendMessageW(c, BM_GETCHECK, 0, 0) == BST_CHECKED;
                return want == is ? true : KelvoUserClick(c);
            },
            [](const std::vector<std::string>& args) {
                std::string e = CheckIdArgs(args, 2, "check <control id> on|off");
                if (e.empty() && args[1] != "on" && args[1] != "off") e = "expects on or off, not " + args[1];
                return e;
            });
        Session::RegisterUiVerb(
            "key",
            [](const UserAction& a, HWND d) {
                const std::string& k = a.args.at(0);
                // The key goes to the dialog window itself, not to a control; the check below
                // admits only names found in Keys().
                return KelvoUserKey(d, Keys().at(k), k == "shift-tab");
            },
            [](const std::vector<std::string>& args) {
                std::string e = NeedArgs(args, 1, 1, "key enter|escape|tab|shift-tab|space");
                if (e.empty() && !Keys().count(args[0])) e = "unknown key " + args[0];
                return e;
            });
        // Taken by ChooseFile and the host's part chooser, with the argument resolved by
        // ResolvePath.
        Session::RegisterInputVerb("choose-file", [](const std::vector<std::string>& args) {
            return NeedArgs(args, 1, 1, "choose-file <path>");
        });
        Session::RegisterInputVerb("choose-folder", [](const std::vector<std::string>& args) {
            return NeedArgs(args, 1, 1, "choose-folder <path>");
        });
        Session::RegisterInputVerb("cancel", [](const std::vector<std::string>& args) {
            return NeedArgs(args, 0, 0, "no arguments");
        });
        // Sends WM_CLOSE to the active window, as the title bar's close button would.
        Session::RegisterUiVerb(
            "close", [](const UserAction&, HWND d) { SendMessageW(d, WM_CLOSE, 0, 0); return true; },
            [](const std::vector<std::string>& args) { return NeedArgs(args, 0, 0, "no arguments"); });
    }
} builtinVerbs;

// The names a script's answer action may use, mapped to the dialog result ids MessageBox returns.
const std::map<std::string, int>& Answers() {
    static const std::map<std::string, int> answers = {{"ok", IDOK},       {"cancel", IDCANCEL}, {"yes", IDYES},
                                                       {"no", IDNO},       {"abort", IDABORT},   {"retry", IDRETRY},
                                                       {"ignore", IDIGNORE}};
    return answers;
}

// Button order matters: MessageBox falls back to the last button for an answer the box lacks and
// to the first when nothing else fits; any type not listed, MB_OK included, gets just OK.
std::vector<int> ButtonsOf(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
    }
}

// Reverse lookup for the transcript; an id without a name is written as its number.
std::string AnswerName(int id) {
    for (auto& [name, value] : Answers())
        if (value == id) return name;
    return std::to_string(id);
}

}  // namespace

// The first argument is the control id; with no argument, or one that ParseId rejects, the result
// is null and the verb's action sees no control.
HWND ActionControl(HWND dialog, const UserAction& action) {
    auto id = action.args.empty() ? std::nullopt : ParseId(action.args[0]);
    return id ? GetDlgItem(dialog, *id) : nullptr;
}

namespace {

// NotOne: not written as a whole number; Fits: holds in an int; TooWide: a whole number beyond
// int's range.
enum class WholeNumber { NotOne, Fits, TooWide };

// How the text reads as a whole number (see ParseNumber); *value is set when it fits an int.
WholeNumber ReadWholeNumber(const std::string& text, int* value) {
    // One leading sign is skipped; "-" alone leaves nothing after it and is NotOne.
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) ++i;
    unsigned base = 10;
    // The hex prefix counts only with a digit after it: "0x" alone keeps base 10 and then fails on
    // the x.
    if (text.size() > i + 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= text.size()) return WholeNumber::NotOne;
    // Past 2^31 the rest is only checked for digits: the number is too wide whatever follows.
    const unsigned long long limit = 1ull << 31;
    unsigned long long magnitude = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        unsigned digit = 16;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
        if (digit >= base) return WholeNumber::NotOne;
        // Accumulation stops once past 2^31, which keeps the magnitude far below unsigned long
        // long overflow while still marking the number too wide.
        if (magnitude <= limit) magnitude = magnitude * base + digit;
    }
    // A negative number may reach 2^31 and a positive one only 2^31 - 1: "-0x80000000" fits as
    // INT_MIN, "0x80000000" and "2147483648" are TooWide.
    if (magnitude > (negative ? limit : limit - 1)) return WholeNumber::TooWide;
    // Negating in long long before the cast keeps -2^31 representable.
    if (value) *value = static_cast<int>(negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude));
    return WholeNumber::Fits;
}

// The error when the text is written as a whole number that an int cannot hold, else empty.
std::string NumberOutOfRange(const std::string& text) {
    // Only a number that is too wide is an error here; text that is no number at all returns
    // empty.
    return ReadWholeNumber(text, nullptr) == WholeNumber::TooWide ? "number out of range: " + text : std::string();
}

}  // namespace

// The error names the first <...> of the usage: with "click <control id>" and argument abc it
// reads "not a control id: abc".
std::string CheckIdArgs(const std::vector<std::string>& args, size_t count, const char* usage) {
    if (args.size() != count) return std::string("expects ") + usage;
    if (ParseId(args[0])) return {};
    // The usage names the kind of id: "click <control id>", "toolbar <command id>".
    std::string kind = "id";
    const std::string u = usage;
    if (size_t open = u.find('<'), close = u.find('>'); open != std::string::npos && close > open)
        kind = u.substr(open + 1, close - open - 1);
    return "not a " + kind + ": " + args[0];
}

// A quoted second argument is always text and passes; an unquoted one passes unless it is a whole
// number an int cannot hold, so unquoted non-numeric text is also accepted as an item text.
std::string CheckIdAndItemArgs(const ActionArgs& args, size_t count, const char* usage) {
    const std::string e = CheckIdArgs(args, count, usage);
    return e.empty() && !args.Quoted(1) ? NumberOutOfRange(args[1]) : e;
}

// A quoted argument is never a number, so a quoted "12" names the item whose text is 12 rather
// than index 12.
std::optional<int> ActionArgs::Number(size_t i) const {
    return i < size() && !Quoted(i) ? ParseNumber((*this)[i]) : std::nullopt;
}

// Rebuilds the action as a script line for the transcript, quoting each argument that would not
// read back the same when bare.
std::string UserAction::Text() const {
    std::string s = verb;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Quotes where the script reader would read the bare word otherwise: an empty one, one that
        // starts a comment, holds a blank, quote, backslash or control character (the line would
        // split or not read), or a quoted text that reads as a number.
        const bool plain = !a.empty() && a[0] != '#' &&
                           std::none_of(a.begin(), a.end(), [](char c) {
                               return static_cast<unsigned char>(c) <= ' ' || c == '"' || c == '\\';
                           }) &&
                           !(args.Quoted(i) && ReadWholeNumber(a, nullptr) != WholeNumber::NotOne);
        s += " ";
        s += plain ? a : Quote(a);
    }
    return s;
}

// Decimal or 0x hex with an optional sign and nothing else; "12 ", "1.0" and "3000000000" all give
// nullopt.
std::optional<int> ParseNumber(const std::string& text) {
    int value = 0;
    if (ReadWholeNumber(text, &value) != WholeNumber::Fits) return std::nullopt;
    return value;
}


// The whole text must be read and the result finite: "1.5x" and "1e999" fail, and value is
// overwritten even when false is returned.
bool ParseReal(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return *end == 0 && std::isfinite(value);
}

// The count is checked first, then each argument must pass ParseReal.
std::string CheckReals(const std::vector<std::string>& args, size_t lo, size_t hi, const char* usage) {
    if (args.size() < lo || args.size() > hi) return std::string("expects ") + usage;
    double v;
    for (const auto& a : args)
        if (!ParseReal(a, v)) return "not a number: " + a;
    return {};
}

// Four dialog result names are accepted as they stand; otherwise a number from -1 to 0xFFFF, so
// "0x10000" is no id.
std::optional<int> ParseId(const std::string& text) {
    static const std::map<std::string, int> names = {
        {"IDOK", IDOK}, {"IDCANCEL", IDCANCEL}, {"IDYES", IDYES}, {"IDNO", IDNO}};
    auto it = names.find(text);
    if (it != names.end()) return it->second;
    auto v = ParseNumber(text);
    if (!v || *v < -1 || *v > 0xFFFF) return std::nullopt;
    return static_cast<int>(*v);
}

// Created on first call, registered once as the user agent, and never destroyed.
Session& Session::Current() {
    static Session* session = [] {
        auto* s = new Session;
        KelvoSetUserAgent(s);
        return s;
    }();
    return *session;
}

void Session::Queue(UserAction action) { m_queue.push_back(std::move(action)); }
void Session::Queue(const std::string& verb, std::vector<std::string> args) {
    m_queue.push_back(UserAction{verb, ActionArgs(std::move(args)), "api"});
}
void Session::Clear() { m_queue.clear(); }

// The queue must not be empty: callers test Empty() or Peek() first.
UserAction Session::Pop() {
    UserAction a = std::move(m_queue.front());
    m_queue.pop_front();
    return a;
}

// Resets the empty-wait count, so each command starts WaitEvent's escalation afresh.
void Session::BeginCommand() { m_emptyWaits = 0; }

// Registering a verb again replaces the earlier entry.
void Session::RegisterUiVerb(const std::string& verb, UiVerbFn perform, VerbCheckFn check) {
    Verbs()[verb] = VerbEntry{std::move(perform), std::move(check)};
}

bool Session::IsUiVerb(const std::string& verb) { return Verbs().count(verb) != 0; }

void Session::RegisterInputVerb(const std::string& verb, VerbCheckFn check) { InputVerbs()[verb] = std::move(check); }

void Session::RegisterEventVerb(const std::string& verb, EventVerbFn make, VerbCheckFn check) {
    EventVerbs()[verb] = EventVerbEntry{std::move(make), std::move(check)};
}

// A leading "$DOCUMENTS" is replaced by the common documents folder, so "$DOCUMENTS/parts/a"
// becomes that folder followed by "/parts/a"; an empty path comes back empty.
std::string Session::ResolvePath(const std::string& path) const {
    namespace fs = std::filesystem;
    const std::string docs = "$DOCUMENTS";
    fs::path p = path.rfind(docs, 0) == 0 ? fs::path(KelvoCommonDocumentsFolder() + path.substr(docs.size())) : fs::path(path);
    if (path.empty()) return path;
    // A dialog answers a full path, as on Windows: a relative one is taken from the script's folder,
    // or from the working folder when there is none.
    std::error_code ec;
    if (p.is_relative()) p = fs::absolute(m_baseFolder.empty() ? fs::path(".") : fs::path(m_baseFolder), ec) / p;
    // Trailing slashes are dropped, except when the path is a single character such as a bare root
    // "/".
    std::string full = p.lexically_normal().string();
    while (full.size() > 1 && full.back() == '/') full.pop_back();
    return full;
}

// Folder requests take choose-folder and all others choose-file; cancel or any other queued verb
// returns false.
bool Session::ChooseFile(const KelvoFileRequest& request, std::u16string& chosen) {
    const char* verb = request.kind == KelvoFileRequest::PickFolder ? "choose-folder" : "choose-file";
    std::optional<UserAction> a = TakeInput({verb, "cancel"}, "file dialog");
    if (!a || a->verb == "cancel") return false;
    chosen = KelvoUtf8ToUtf16(ResolvePath(a->args.at(0)));
    return true;
}

// Lookup order is dialog verbs, input verbs, event verbs, then the fixed answer and event actions;
// an empty result means the action is valid.
std::string Session::CheckAction(const UserAction& a) {
    auto it = Verbs().find(a.verb);
    if (it != Verbs().end()) return it->second.check ? it->second.check(a.args) : std::string();
    auto input = InputVerbs().find(a.verb);
    if (input != InputVerbs().end()) return input->second ? input->second(a.args) : std::string();
    auto event = EventVerbs().find(a.verb);
    if (event != EventVerbs().end()) return event->second.check ? event->second.check(a.args) : std::string();
    if (a.verb == "answer") {
        std::string e = NeedArgs(a.args, 1, 1, "answer ok|cancel|yes|no|abort|retry|ignore");
        if (e.empty() && !Answers().count(a.args[0])) e = "unknown answer " + a.args[0];
        return e;
    }
    if (a.verb == "event") {
        std::string e = NeedArgs(a.args, 2, 2, "event <kind> <code>");
        if (e.empty() && (!ParseNumber(a.args[0]) || !ParseNumber(a.args[1]))) e = "event kind and code are numbers";
        return e;
    }
    return "unknown action '" + a.verb + "'";
}

void Session::Record(const std::string& category, const std::string& text) { Transcript(category, text); }

// Returns false only when the verb is not a dialog verb; otherwise the action is used up, even
// when no window is open or the control is missing.
bool Session::PerformUiAction(const UserAction& action) {
    auto it = Verbs().find(action.verb);
    if (it == Verbs().end()) return false;
    HWND dialog = GetActiveWindow();
    Transcript("user", action.Text());
    if (!dialog) {
        Transcript("user", "  nothing happens: no window is open");
        return true;
    }
    if (!it->second.perform(action, dialog)) Transcript("user", "  nothing happens: no such control, or it is hidden or disabled");
    return true;
}

// Only a queued answer is consumed; any other next action stays in the queue for later.
int Session::MessageBox(HWND, const std::u16string& text, const std::u16string& caption, UINT type) {
    std::vector<int> buttons = ButtonsOf(type);
    std::string line = Quote(text) + " title " + Quote(caption);
    int answer;
    const UserAction* next = Peek();
    if (next && next->verb == "answer") {
        UserAction a = Pop();
        answer = Answers().at(a.args.at(0));
        // An answer naming a button the box lacks gets the last button: "answer yes" on
        // MB_OKCANCEL returns IDCANCEL.
        if (std::find(buttons.begin(), buttons.end(), answer) == buttons.end()) {
            Transcript("msgbox", line + " -> " + AnswerName(buttons.back()) + " (the box has no " + a.args[0] + " button)");
            return buttons.back();
        }
    } else {
        // Nobody answers: the box is closed, which is its Cancel (or OK when that is all it has).
        answer = std::find(buttons.begin(), buttons.end(), IDCANCEL) != buttons.end() ? IDCANCEL
                 : std::find(buttons.begin(), buttons.end(), IDNO) != buttons.end()   ? IDNO
                                                                                       : buttons.front();
        Transcript("msgbox", line + " -> " + AnswerName(answer) + " (no answer queued)");
        return answer;
    }
    Transcript("msgbox", line + " -> " + AnswerName(answer));
    return answer;
}

// Returns false only when the queue is empty; a queued action that is not a dialog verb is used up
// and dropped.
bool Session::ModalStep(HWND dialog) {
    (void)dialog;
    if (Empty()) return false;
    UserAction a = Pop();
    if (PerformUiAction(a)) return true;
    Transcript("user", a.Text());
    Transcript("user", "  ignored: a modal dialog is open");
    return true;
}

// The next action is taken only when its verb is among those asked for; otherwise it stays queued
// and the prompt reads as cancelled.
std::optional<UserAction> Session::TakeInput(const std::vector<std::string>& verbs, const std::string& what) {
    const UserAction* next = Peek();
    if (next && std::find(verbs.begin(), verbs.end(), next->verb) != verbs.end()) {
        UserAction a = Pop();
        Transcript("user", a.Text());
        return a;
    }
    Transcript("user", what + ": nothing chosen (cancel)");
    return std::nullopt;
}

// Copies just kind and code out of the full event; the return value is the same 0 or 1.
int Session::WaitEvent(const std::u16string& prompt, long mask, int32_t& kind, int32_t& code) {
    HostEvent event;
    const int r = WaitEvent(prompt, mask, event);
    kind = event.kind;
    code = event.code;
    return r;
}

// Returns 0 with an event whose kind bit is in mask, or 1 when the actions run out or the input is
// aborted.
int Session::WaitEvent(const std::u16string& prompt, long mask, HostEvent& event) {
    int32_t& kind = event.kind;
    int32_t& code = event.code;
    // "*" keeps the prompt that is shown.
    if (!prompt.empty() && prompt != u"*") Transcript("prompt", Quote(prompt));
    for (;;) {
        KelvoDispatchWindowMessages();
        MSG msg;
        bool delivered = false;
        // Bit 0x200 of mask asks for dialog result messages; other thread messages are dropped and
        // the loop keeps taking.
        while ((mask & 0x200) && !delivered && KelvoTakeThreadMessage(&msg)) {
            // Only a dialog's close message is an event; other thread messages go to no window.
            if (msg.message != MC_DIALOG_RESULT_MESSAGE) {
                char text[48];
                std::snprintf(text, sizeof text, "thread message 0x%x passed over", msg.message);
                Transcript("host", text);
                continue;
            }
            kind = 0x200;
            code = static_cast<int32_t>(msg.wParam);
            delivered = true;
        }
        if (delivered) {
            m_emptyWaits = 0;
            return 0;
        }
        // An empty queue escalates: the first wait returns 1, the second closes visible top-level
        // windows and dispatches again, later waits return 1, and past eight the session throws; a
        // delivered event or a popped action resets the count.
        if (Empty()) {
            ++m_emptyWaits;
            if (m_emptyWaits == 1) {
                Transcript("host", "no user action left: the event wait ends");
                return 1;
            }
            if (m_emptyWaits == 2) {
                // The module waits on: the host closes its open windows, as when the host itself closes.
                std::vector<HWND> open = KelvoTopLevelWindows();
                bool closed = false;
                for (auto it = open.rbegin(); it != open.rend(); ++it) {
                    if (!IsWindow(*it) || !IsWindowVisible(*it)) continue;
                    Transcript("host", "no user action left: closing " + KelvoDescribeWindow(*it));
                    SendMessageW(*it, WM_CLOSE, 0, 0);
                    closed = true;
                }
                if (closed) continue;
            }
            if (m_emptyWaits > 8) throw SessionExhausted("the command still waits for input after the session ended");
            return 1;
        }
        UserAction a = Pop();
        m_emptyWaits = 0;
        if (a.verb == "event") {
            // CheckAction has already required both arguments to be numbers.
            const int k = *ParseNumber(a.args[0]);
            const int c = *ParseNumber(a.args[1]);
            Transcript("user", a.Text());
            // The kind is tested as bits: kind 0x04 is delivered under mask 0x104 but passed over
            // under mask 0x100.
            if (k & mask) {
                kind = k;
                code = c;
                return 0;
            }
            Transcript("host", "  event not asked for: passed over");
            continue;
        }
        if (auto verb = EventVerbs().find(a.verb); verb != EventVerbs().end()) {
            Transcript("user", a.Text());
            HostEvent made = verb->second.make(a);
            if (made.abort) {
                Transcript("host", "  the input is aborted");
                return 1;
            }
            // A kind of 0 means nothing was made, for instance a click outside the graphics
            // window; the wait goes on.
            if (!made.kind) continue;
            if (made.kind & mask) {
                event = made;
                return 0;
            }
            Transcript("host", "  event not asked for: passed over");
            continue;
        }
        // Dialog verbs still run during the wait; an input verb that no prompt asks for is used up
        // and dropped.
        if (PerformUiAction(a)) continue;
        Transcript("user", a.Text());
        Transcript("user", "  ignored: nothing asks for it now");
    }
}

}  // namespace camhost
