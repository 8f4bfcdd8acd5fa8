// The host program's own parts: the add-in loader, the ribbon it shows, and session scripts.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

#include "session/session.h"

namespace camhost {

// ---- add-ins ----

struct AddinLoad {
    std::string name;  // the file name without its suffix: the module's command prefix ("Sparvel")
    std::string path;
    HMODULE module = nullptr;
    int version = 0;   // m_version's answer
    std::string error; // why it did not load; empty when it did
};

// The host's add-in interface version, passed to m_version.
constexpr int kHostAddinVersion = 2850;

// Loads one add-in: the library (its attach loads its resource library), then m_version.
KELVO_EXPORT AddinLoad LoadAddin(const std::string& path);
// Loads every *.so of a folder in name order; each load, with its version answer or why it failed,
// goes into the transcript. m_open is then called where a module exports it.
KELVO_EXPORT std::vector<AddinLoad> LoadAddinFolder(const std::string& folder);
KELVO_EXPORT void UnloadAddins();
KELVO_EXPORT const std::vector<AddinLoad>& LoadedAddins();
// The loaded add-in of that name (as AddinLoad::name), or null.
KELVO_EXPORT const AddinLoad* FindLoadedAddin(const std::string& name);
// Runs a command "Module.export"; the export's answer, or nullopt (with the reason) when there is none.
KELVO_EXPORT std::optional<int> RunCommand(const std::string& command, std::string* error = nullptr);
// Whether a command of that module (as AddinLoad::name) runs now through RunCommand.
KELVO_EXPORT bool CommandOfModuleRuns(const std::string& module);

// ---- the ribbon ----

struct RibbonButton {
    std::string command;
    std::string keyTip;
};
struct RibbonGroup {
    std::string command;
    std::string keyTip;
    std::vector<RibbonButton> buttons;
};
struct RibbonTab {
    std::string label;
    std::string keyTip;
    std::vector<RibbonGroup> groups;
};

// Whether the host takes the tabs add-ins hand it (a setting of the host; on by default).
KELVO_EXPORT void SetRibbonAcceptsTabs(bool accept);
// The texts the host took, in order.
KELVO_EXPORT const std::vector<std::u16string>& RibbonTabTexts();
KELVO_EXPORT void ClearRibbon();
// The tabs of a layout text; empty when it does not parse.
KELVO_EXPORT std::vector<RibbonTab> ParseRibbonTabs(const std::u16string& text);

// ---- session scripts ----

// A script line: a host command (open, save, run, ...) or a user action for the command before it.
struct ScriptStep {
    std::string command;  // "open", "save", "new", "run", "ribbon", or "" for a user action
    std::vector<std::string> args;
    std::vector<UserAction> actions;  // for "run": what the user does while it runs
    std::string origin;
};

struct ScriptParse {
    bool ok = false;
    std::string error;  // "file:line: what"
    std::vector<ScriptStep> steps;
};

// Reads a script; a line it cannot read is an error naming the file and line, and no step is kept.
KELVO_EXPORT ScriptParse ParseScript(const std::string& text, const std::string& fileName);
KELVO_EXPORT ScriptParse ParseScriptFile(const std::string& path);
// Splits a line into words: blanks separate, "..." quotes with the escapes KelvoQuote writes
// (\" \\ \n \r \t \xHH); *quoted, when asked for, tells which words were written in quotes.
KELVO_EXPORT bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string& error,
                             std::vector<bool>* quoted = nullptr);
// The user action that a line's words make (the first word is the verb); its arguments keep which
// of them were quoted.
KELVO_EXPORT UserAction ActionOfWords(const std::vector<std::string>& words, const std::vector<bool>& quoted,
                                      const std::string& origin);
// Runs the steps; false when a step failed (the transcript says which). Relative paths in the
// script resolve against baseFolder.
KELVO_EXPORT bool RunScript(const std::vector<ScriptStep>& steps, const std::string& baseFolder);

// ---- add-in operations ----

// What the host calls an add-in operation back for: the exports its record names (prm_fn, tool_fn,
// geom_fn, regen_fn of op_addin_fields).
enum class OperationCallback { Parameters, Tool, Geometry, Regeneration };

// Calls that export of the add-in operation's module (the loaded add-in that the record's dll_name
// names) with cur_op holding a copy of the operation, and answers what it answered; the transcript
// shows the call and the answer. Afterwards the list's operation is left as the add-in's own calls
// (code 2, UpdateListAndDB) stored it; when it stored nothing and answered 0, the operation takes what
// the add-in left in cur_op. A missing operation, a host operation, a module that is not loaded or an
// export it lacks: nullopt with the reason (also in the transcript), and nothing changes.
KELVO_EXPORT std::optional<int> CallOperationCallback(int opId, OperationCallback which, std::string* error = nullptr);
// The person's Regenerate of one operation: the host's own types by code 3 (then marked by code 7 and
// answering 0, or by code 4 and answering 3 when it failed), an add-in operation through its
// regeneration callback (its answer). nullopt, with the reason, when the callback cannot be called.
KELVO_EXPORT std::optional<int> RegenerateOperation(int opId, std::string* error = nullptr);

// The part's operations as text lines (the script's "operations"): each with its group, tool and
// chains, and every chain with its entities.
KELVO_EXPORT std::vector<std::string> OperationListing();

}  // namespace camhost
