// Session scripts: host commands (open, save, run, ...) and the user actions of each command.
#include "app/host_app.h"

#include <afxwin.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "cam_planes.h"
#include "graphics/view.h"
#include "part/part_db.h"
#include "machining/machining.h"
#include "part/part_file.h"
#include "session/transcript.h"

namespace camhost {

namespace {

// How many arguments a host verb takes, both bounds inclusive, and the usage text a parse error
// shows.
struct HostCommandInfo {
    size_t minArgs, maxArgs;
    const char* usage;
};

// Verbs not listed here are read as user actions. ParseScript checks each listed verb's argument
// count and, for several verbs, the first argument, so RunScript indexes args and dereferences
// parsed numbers without checking them again.
const std::map<std::string, HostCommandInfo>& HostCommands() {
    static const std::map<std::string, HostCommandInfo> commands = {
        {"open", {1, 1, "open <part file>"}},
        {"save", {1, 1, "save <part file>"}},
        {"new", {0, 0, "new"}},
        {"run", {1, 1, "run <Module.export>"}},
        {"press", {1, 1, "press <Module.export of a ribbon button>"}},
        {"ribbon", {1, 1, "ribbon accept|refuse"}},
        {"plane", {2, 2, "plane construction|tool|graphics|work <plane name>"}},
        {"undo", {0, 0, "undo"}},
        {"nci", {1, 1, "nci <operation id>"}},
        {"view-picture", {1, 1, "view-picture <PNG file>"}},
        {"fit", {0, 0, "fit"}},
        {"operations", {0, 0, "operations"}},
        {"edit-op", {2, 2, "edit-op <operation id> parameters|tool|geometry"}},
        {"regen-op", {1, 1, "regen-op <operation id>"}},
    };
    return commands;
}

// Host commands after which the script's action lines are what the user does meanwhile.
bool TakesUserActions(const std::string& command) {
    // Only these verbs accept the action lines that follow them; any other step before an action
    // line is a parse error.
    return command == "run" || command == "press" || command == "edit-op" || command == "regen-op";
}

// Only the three edit words are accepted; regeneration has its own verb, regen-op.
std::optional<OperationCallback> EditCallbackOf(const std::string& word) {
    if (word == "parameters") return OperationCallback::Parameters;
    if (word == "tool") return OperationCallback::Tool;
    if (word == "geometry") return OperationCallback::Geometry;
    return std::nullopt;
}

// Runs a host command with the step's user actions queued; false when it failed or the host had to
// end it. Actions it did not use are reported.
bool RunWithUserActions(const ScriptStep& step, const std::function<bool(std::string& error)>& command) {
    // Clearing first keeps actions left over from an earlier step out of this one. Unused actions
    // are popped and reported, but they do not make the step fail.
    Session& session = Session::Current();
    session.Clear();
    for (const auto& a : step.actions) session.Queue(a);
    bool ok = true;
    std::string error;
    try {
        if (!command(error)) {
            if (!error.empty()) Transcript("host", step.origin + ": " + error);
            ok = false;
        }
    } catch (const SessionExhausted& e) {
        Transcript("host", std::string("command ended by the host: ") + e.what());
        ok = false;
    }
    if (!session.Empty()) {
        Transcript("host", std::to_string(session.Pending()) + " user action(s) were not used:");
        while (!session.Empty()) Transcript("host", "  " + session.Pop().Text());
    }
    return ok;
}

std::string Resolve(const std::string& path, const std::string& base) {
    // A path starting with '/' stays as written, and so does any path when the base is empty.
    // Otherwise, base "/s" with "parts/../a.prt" gives "/s/a.prt".
    if (path.empty() || path[0] == '/' || base.empty()) return path;
    return (std::filesystem::path(base) / path).lexically_normal().string();
}

std::optional<PlaneType> PlaneTypeOf(const std::string& word) {
    // The word's position in this list is the PlaneType value returned, so "graphics" gives
    // PlaneType 2.
    const char* const names[] = {"construction", "tool", "graphics", "work"};
    for (int i = 0; i < 4; ++i)
        if (word == names[i]) return static_cast<PlaneType>(i);
    return std::nullopt;
}

// The person makes the first plane of that name active for the type, as in the host's plane manager.
bool ActivatePlane(const std::string& type, const std::string& name) {
    MastercamPlanes& planes = CurrentPart().Planes();
    // ParseScript has already checked the type, so PlaneTypeOf is dereferenced directly. The
    // answer is SetActivePlane's; a name that no plane has is reported and fails.
    for (const Plane* plane : planes.GetPlanePtrs(false))
        if (plane->GetName().Str() == KelvoUtf8ToUtf16(name)) return planes.SetActivePlane(*PlaneTypeOf(type), plane->GetID());
    Transcript("host", "the part has no plane " + Quote(name));
    return false;
}

// Looks through the taken layout texts in order, parsing each one again, and stops at the first
// button whose command matches. It only records the press; RunScript then runs the command.
bool PressRibbonButton(const std::string& command) {
    for (const auto& text : RibbonTabTexts())
        for (const auto& tab : ParseRibbonTabs(text))
            for (const auto& group : tab.groups)
                for (const auto& button : group.buttons)
                    if (button.command == command) {
                        Transcript("user", "presses the ribbon button " + command + " [" + button.keyTip + "] of tab \"" +
                                               tab.label + "\"");
                        return true;
                    }
    return false;
}

// Count(1, "entity", "entities") gives "1 entity", and Count(0, ...) gives "0 entities".
std::string Count(int n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

// The person's Undo: takes back the newest undo step and says what it held, and what of it stays.
void UndoNewestStep() {
    Part& part = CurrentPart();
    Part::StepCounts n;
    std::vector<std::string> kept;
    // The counts are read first because UndoLastStep removes the step. When there are no counts,
    // UndoLastStep is not called and only the one line is written.
    if (!part.NewestStepCounts(n) || !part.UndoLastStep(&kept)) {
        Transcript("host", "undo: nothing to take back");
        return;
    }
    Transcript("host", "undo: took back the last step (" + Count(n.added, "entity", "entities") + " added, " +
                           std::to_string(n.deleted) + " deleted, " + std::to_string(n.changed) + " changed; " +
                           Count(n.levelsAdded, "level", "levels") + " added, " + std::to_string(n.levelsChanged) +
                           " changed; " + Count(n.views, "view", "views") + " and " + Count(n.planes, "plane", "planes") +
                           " added); " + Count(part.UndoStepCount(), "step", "steps") + " left");
    for (const std::string& line : kept) Transcript("host", "undo: kept " + line);
}

}  // namespace

// Example: set "a b" c # note gives the words set, a b and c, with quoted false, true, false. A
// '#' starts a comment only at the start of a word; inside a word it is kept.
bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string& error, std::vector<bool>* quoted) {
    words.clear();
    if (quoted) quoted->clear();
    size_t i = 0, n = line.size();
    while (i < n) {
        while (i < n && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        if (i >= n || line[i] == '#') break;
        std::string word;
        const bool inQuotes = line[i] == '"';
        if (inQuotes) {
            // KelvoUnquote moves i past the closing quote. A quoted word must end at a blank or at
            // the line's end, so "a"b is an error, while "" gives an empty word with its quoted
            // flag set.
            if (!KelvoUnquote(line, i, word, error)) return false;
            if (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
                error = "a quoted text runs into the next word";
                return false;
            }
        } else {
            while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
        }
        words.push_back(std::move(word));
        if (quoted) quoted->push_back(inQuotes);
    }
    return true;
}

UserAction ActionOfWords(const std::vector<std::string>& words, const std::vector<bool>& quoted, const std::string& origin) {
    // The first word is the verb and the rest are its arguments. When quoted has no entries beyond
    // the verb's, ActionArgs gets an empty flag list.
    UserAction action{words.empty() ? std::string() : words[0], {}, origin};
    if (words.size() > 1)
        action.args = ActionArgs(std::vector<std::string>(words.begin() + 1, words.end()),
                                 quoted.size() > 1 ? std::vector<bool>(quoted.begin() + 1, quoted.end()) : std::vector<bool>());
    return action;
}

ScriptParse ParseScript(const std::string& text, const std::string& fileName) {
    ScriptParse result;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    // Any failing line discards every step already read and sets the error to file:line: reason,
    // with lines counted from 1.
    auto fail = [&](const std::string& what) {
        result.ok = false;
        result.error = fileName + ":" + std::to_string(number) + ": " + what;
        result.steps.clear();
        return result;
    };
    while (std::getline(in, line)) {
        ++number;
        std::vector<std::string> words;
        std::vector<bool> quoted;
        std::string error;
        if (!SplitWords(line, words, error, &quoted)) return fail(error);
        // Blank and comment-only lines give no words and are skipped, but they still count for
        // line numbers.
        if (words.empty()) continue;
        std::string origin = fileName + ":" + std::to_string(number);
        std::string verb = words[0];
        std::vector<std::string> args(words.begin() + 1, words.end());
        auto cmd = HostCommands().find(verb);
        if (cmd != HostCommands().end()) {
            if (args.size() < cmd->second.minArgs || args.size() > cmd->second.maxArgs)
                return fail(std::string("expects ") + cmd->second.usage);
            // The count check above guarantees args[0], and args[1] for edit-op, before these
            // verb-specific checks read them.
            if (verb == "ribbon" && args[0] != "accept" && args[0] != "refuse") return fail("expects ribbon accept|refuse");
            if (verb == "plane" && !PlaneTypeOf(args[0])) return fail(std::string("expects ") + cmd->second.usage);
            if (verb == "nci" && !ParseNumber(args[0])) return fail("expects nci <operation id>");
            if ((verb == "edit-op" || verb == "regen-op") &&
                (!ParseNumber(args[0]) || (verb == "edit-op" && !EditCallbackOf(args[1]))))
                return fail(std::string("expects ") + cmd->second.usage);
            if ((verb == "run" || verb == "press") && args[0].find('.') == std::string::npos)
                return fail("a command is Module.export: " + args[0]);
            result.steps.push_back(ScriptStep{verb, args, {}, origin});
            continue;
        }
        // Any other verb is a user action. A reason from Session::CheckAction fails the line
        // first; after that, the action must follow a step whose verb takes user actions, and it
        // is appended to that step.
        UserAction action = ActionOfWords(words, quoted, origin);
        std::string why = Session::CheckAction(action);
        if (!why.empty()) return fail(why);
        if (result.steps.empty() || !TakesUserActions(result.steps.back().command))
            return fail("a user action needs a run before it: " + verb);
        result.steps.back().actions.push_back(std::move(action));
    }
    result.ok = true;
    return result;
}

ScriptParse ParseScriptFile(const std::string& path) {
    // The file is read in binary, so line ends arrive unchanged, and SplitWords treats a trailing
    // carriage return as a blank. An unreadable file gives ok false and no steps.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ScriptParse r;
        r.error = path + ": cannot read the script";
        return r;
    }
    std::stringstream buf;
    buf << in.rdbuf();
    return ParseScript(buf.str(), path);
}

// The steps are taken to come from ParseScript. A failed open ends the whole script at once and is
// also written to stderr; any other failing step sets the result false, and the script goes on.
bool RunScript(const std::vector<ScriptStep>& steps, const std::string& baseFolder) {
    bool ok = true;
    Session::Current().SetBaseFolder(baseFolder);
    for (const auto& step : steps) {
        if (step.command == "open") {
            std::string path = Resolve(step.args[0], baseFolder);
            PartFileResult r = LoadPartFile(path);
            if (!r) {
                Transcript("host", "cannot open the part: " + r.description);
                std::fprintf(stderr, "kelvo-host: %s\n", r.description.c_str());
                return false;
            }
            Transcript("part", "opened " + path);
        } else if (step.command == "save") {
            std::string path = Resolve(step.args[0], baseFolder);
            PartFileResult r = SavePartFile(path);
            if (!r) {
                Transcript("host", "cannot save " + path + ": " + r.description);
                ok = false;
            } else {
                Transcript("part", "saved " + path);
            }
        } else if (step.command == "new") {
            NewPart();
            Transcript("part", "new part");
        } else if (step.command == "plane") {
            if (!ActivatePlane(step.args[0], step.args[1])) ok = false;
        } else if (step.command == "undo") {
            UndoNewestStep();
        } else if (step.command == "operations") {
            for (const auto& line : OperationListing()) Transcript("operations", line);
        } else if (step.command == "nci") {
            std::vector<std::string> lines;
            if (!NciSectionText(*ParseNumber(step.args[0]), lines)) ok = false;
            for (const auto& line : lines) Transcript("nci", line);
        } else if (step.command == "fit") {
            FitGraphicsView();
            Transcript("graphics", "view fitted to the visible entities");
        } else if (step.command == "view-picture") {
            const std::string path = Resolve(step.args[0], baseFolder);
            std::string why;
            if (SaveGraphicsView(path, &why)) {
                Transcript("graphics", "view saved as " + path);
            } else {
                Transcript("host", why);
                ok = false;
            }
        } else if (step.command == "ribbon") {
            // Any word but accept refuses; ParseScript lets only accept and refuse through.
            SetRibbonAcceptsTabs(step.args[0] == "accept");
        } else if (step.command == "run" || step.command == "press") {
            // A press whose command no taken tab offers fails without running anything.
            if (step.command == "press" && !PressRibbonButton(step.args[0])) {
                Transcript("host", "no ribbon button runs " + step.args[0]);
                ok = false;
                continue;
            }
            // The step fails only when RunCommand gives no answer or the session ran out. A
            // non-zero answer from the export still counts as run.
            if (!RunWithUserActions(step, [&](std::string& error) { return RunCommand(step.args[0], &error).has_value(); }))
                ok = false;
        } else if (step.command == "edit-op" || step.command == "regen-op") {
            const int opId = *ParseNumber(step.args[0]);
            const bool done = RunWithUserActions(step, [&](std::string&) {
                // BeginCommand is called here because these calls do not go through RunCommand,
                // which calls it for run and press.
                Session::Current().BeginCommand();
                // RegenerateOperation and CallOperationCallback answer nullopt only when the
                // callback cannot be called, and only that fails the step.
                if (step.command == "regen-op") return RegenerateOperation(opId).has_value();
                return CallOperationCallback(opId, *EditCallbackOf(step.args[1])).has_value();
            });
            if (!done) ok = false;
        }
    }
    return ok;
}

}  // namespace camhost
