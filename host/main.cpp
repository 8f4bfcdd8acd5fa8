// kelvo-host: loads the add-ins, opens a part, runs a session script and prints the transcript.
#include <afxwin.h>
#include <shlobj.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/host_app.h"
#include "part/part_file.h"
#include "session/transcript.h"

namespace {

void Usage() {
    std::fputs(
        "usage: kelvo-host [--addins DIR] [--documents DIR] [--part FILE] [--script FILE] [--refuse-ribbon]\n"
        "                  [--quiet]\n"
        "  Without --script it runs the bundled demo session (examples/demo.kelvo).\n"
        "  --addins DIR     the add-in folder (default: addins/ beside the program)\n"
        "  --documents DIR  the machine's common documents folder (default: documents/ beside the\n"
        "                   program); the suite's Kelvo folders are set up in it as an installation does\n"
        "  --part FILE      a part file to open before the script runs\n"
        "  --script FILE    a session script: host commands and user actions\n"
        "  --refuse-ribbon  the host refuses the ribbon tabs add-ins hand it\n"
        "  --quiet          print no transcript\n",
        stderr);
}

// The folders the suite's installation puts below the common documents folder; the modules
// themselves never create them.
void InstallSuiteFolders(const std::string& documents) {
    std::error_code ec;
    for (const char* sub : {"Kelvo/fixtures", "Kelvo/templates/electrodes", "Kelvo/reports/png"})
        std::filesystem::create_directories(std::filesystem::path(documents) / sub, ec);
}

// A folder as the full path Windows makes of it, from where the host starts: the modules keep
// these paths in files and links that are read from other folders (the report's picture links).
std::string FullPath(const std::string& folder) {
    std::error_code ec;
    std::string full = std::filesystem::absolute(folder, ec).lexically_normal().string();
    while (full.size() > 1 && full.back() == '/') full.pop_back();
    return full;
}

}  // namespace

int main(int argc, char** argv) {
    std::string program = KelvoGetProgramFolder();
    std::string addins = program + "/addins";
    std::string part, script, documents = program + "/documents";
    bool quiet = false, demo = true;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        if (a == "--addins" && value(addins)) continue;
        if (a == "--part" && value(part)) continue;
        if (a == "--documents" && value(documents)) continue;
        if (a == "--script" && value(script)) {
            demo = false;
            continue;
        }
        if (a == "--refuse-ribbon") {
            camhost::SetRibbonAcceptsTabs(false);
            continue;
        }
        if (a == "--quiet") {
            quiet = true;
            continue;
        }
        Usage();
        return 2;
    }
    if (demo) script = program + "/examples/demo.kelvo";
    addins = FullPath(addins);
    documents = FullPath(documents);

    // The script is read whole before anything runs: a line it cannot read stops everything.
    camhost::ScriptParse parsed = camhost::ParseScriptFile(script);
    if (!parsed.ok) {
        std::fprintf(stderr, "kelvo-host: %s\n", parsed.error.c_str());
        return 2;
    }
    if (!part.empty()) {
        camhost::PartFileResult r = camhost::LoadPartFile(part);
        if (!r) {
            std::fprintf(stderr, "kelvo-host: %s\n", r.description.c_str());
            return 3;
        }
    }

    KelvoSetCommonDocumentsFolder(documents.c_str());
    InstallSuiteFolders(documents);
    camhost::SetTranscriptEcho(!quiet);
    camhost::Session::Current();
    if (!part.empty()) camhost::Transcript("part", "opened " + part);
    camhost::LoadAddinFolder(addins);
    std::string base = std::filesystem::path(script).parent_path().string();
    bool ok = camhost::RunScript(parsed.steps, base);
    camhost::UnloadAddins();
    return ok ? 0 : 1;
}
