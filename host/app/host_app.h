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
// Runs a command "Module.export"; the export's answer, or nullopt (with the reason) when there is none.
KELVO_EXPORT std::optional<int> RunCommand(const std::string& command, std::string* error = nullptr);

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
// Splits a line into words: blanks separate, "..." quotes with \" \\ \n \r \t escapes.
KELVO_EXPORT bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string& error);
// Runs the steps; false when a step failed (the transcript says which). Relative paths in the
// script resolve against baseFolder.
KELVO_EXPORT bool RunScript(const std::vector<ScriptStep>& steps, const std::string& baseFolder);

// The part's operations as text lines (the script's "operations"): each with its group, tool and
// chains, and every chain with its entities.
KELVO_EXPORT std::vector<std::string> OperationListing();

}  // namespace camhost
