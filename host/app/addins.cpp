// The host's add-in loader and its table of commands ("Module.export").
#include "app/host_app.h"

#include <afxwin.h>

#include <algorithm>
#include <filesystem>

#include "cam_ui.h"
#include "session/transcript.h"

namespace camhost {

namespace {
// Every module LoadAddinFolder loaded, in load order, across all of its calls until UnloadAddins
// clears it. It is allocated once and never freed, so it stays usable while other statics are
// being destroyed.
std::vector<AddinLoad>& Loaded() {
    static auto* loaded = new std::vector<AddinLoad>;
    return *loaded;
}

// Modules whose commands run now, the innermost last.
std::vector<std::string>& RunningCommands() {
    static auto* modules = new std::vector<std::string>;
    return *modules;
}

// Pushes the module when constructed and pops it when destroyed, so the stack stays balanced even
// when the export throws. Copying is deleted because a copy would pop twice.
class RunningCommand {
public:
    explicit RunningCommand(const std::string& module) { RunningCommands().push_back(module); }
    ~RunningCommand() { RunningCommands().pop_back(); }
    RunningCommand(const RunningCommand&) = delete;
    RunningCommand& operator=(const RunningCommand&) = delete;
};
}  // namespace

// Example: "C:/addins/Sparvel.so" gets the name "Sparvel". A library that lacks DllMain or
// m_version is freed again, and the result keeps module null with the reason in error.
AddinLoad LoadAddin(const std::string& path) {
    AddinLoad load;
    load.path = path;
    load.name = std::filesystem::path(path).stem().string();
    std::u16string wide = KelvoUtf8ToUtf16(path);
    HMODULE module = LoadLibraryW(wide.c_str());
    if (!module) {
        load.error = KelvoLastLoadError();
        return load;
    }
    auto version = reinterpret_cast<HostVersionFn>(GetProcAddress(module, "m_version"));
    if (!GetProcAddress(module, "DllMain")) {
        load.error = "no DllMain";
        FreeLibrary(module);
        return load;
    }
    if (!version) {
        load.error = "no m_version";
        FreeLibrary(module);
        return load;
    }
    load.module = module;
    load.version = version(kHostAddinVersion);
    return load;
}

// The paths are sorted before loading, so the load order and the order of m_open calls do not
// depend on the directory listing. A folder that cannot be read is reported, and only the entries
// read before the error are loaded, possibly none. The result also holds failed loads; only loaded
// ones go into Loaded().
std::vector<AddinLoad> LoadAddinFolder(const std::string& folder) {
    std::vector<std::string> paths;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".so") paths.push_back(entry.path().string());
    if (ec) Transcript("host", "cannot read the add-in folder " + folder + ": " + ec.message());
    std::sort(paths.begin(), paths.end());
    std::vector<AddinLoad> result;
    for (const auto& p : paths) {
        AddinLoad load = LoadAddin(p);
        if (load.module) {
            Transcript("host", "loaded " + load.name + ": version " + std::to_string(kHostAddinVersion) + " answered " +
                                   std::to_string(load.version));
            Loaded().push_back(load);
        } else {
            Transcript("host", "not loaded " + load.name + ": " + load.error);
        }
        result.push_back(load);
    }
    // m_open runs only after every file of this folder has been tried. It goes to each module in
    // Loaded(), including modules loaded by an earlier call.
    for (const auto& load : Loaded()) {
        if (!load.module) continue;
        if (auto open = reinterpret_cast<HostCommandFn>(GetProcAddress(load.module, "m_open"))) {
            int answer = open(nullptr);
            Transcript("host", load.name + ".m_open answered " + std::to_string(answer));
        }
    }
    return result;
}

void UnloadAddins() {
    auto& loaded = Loaded();
    // Modules are freed newest first, the reverse of load order.
    for (auto it = loaded.rbegin(); it != loaded.rend(); ++it)
        if (it->module) FreeLibrary(it->module);
    loaded.clear();
}

const std::vector<AddinLoad>& LoadedAddins() { return Loaded(); }

const AddinLoad* FindLoadedAddin(const std::string& name) {
    for (const auto& load : Loaded())
        if (load.name == name && load.module) return &load;
    return nullptr;
}

// The first dot splits the command: "Sparvel.a.b" is module "Sparvel" with export "a.b". A missing
// dot or an empty side is rejected before any lookup.
std::optional<int> RunCommand(const std::string& command, std::string* error) {
    size_t dot = command.find('.');
    auto fail = [&](const std::string& why) -> std::optional<int> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (dot == std::string::npos || dot == 0 || dot + 1 == command.size())
        return fail("a command is Module.export: " + command);
    std::string module = command.substr(0, dot), exportName = command.substr(dot + 1);
    const AddinLoad* load = FindLoadedAddin(module);
    if (!load) return fail("no module " + module + " is loaded");
    auto fn = reinterpret_cast<HostCommandFn>(GetProcAddress(load->module, exportName.c_str()));
    if (!fn) return fail(module + " has no export " + exportName);
    Transcript("command", "run " + command);
    Session::Current().BeginCommand();
    int answer = 0;
    {
        const RunningCommand running(module);
        answer = fn(nullptr);
    }
    char buf[32];
    // The answer is shown as unsigned hex, so -1 becomes 0xFFFFFFFF.
    std::snprintf(buf, sizeof buf, "0x%X", static_cast<unsigned>(answer));
    Transcript("command", command + " answered " + buf);
    return answer;
}

// True for a module anywhere on the stack, not only the innermost, so it still holds while a
// nested command of another module runs.
bool CommandOfModuleRuns(const std::string& module) {
    const std::vector<std::string>& running = RunningCommands();
    return std::find(running.begin(), running.end(), module) != running.end();
}

}  // namespace camhost
