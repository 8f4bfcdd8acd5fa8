// kelvo-rc: compiles a resource script (a subset of the Windows .rc language, UTF-8) into a C++
// source that defines the resource table of win/restable.h, plus a Make-style depfile.
//
//   kelvo-rc <script.rc> <out.cpp> <out.cpp.d>
//
// Supported: #include "x.h" (read for #define only), #define/#undef, #if/#ifdef/#ifndef/#elif/
// #else/#endif, #pragma (ignored); LANGUAGE; STRINGTABLE; DIALOG/DIALOGEX with the usual control
// statements; MENU/MENUEX; TOOLBAR; files embedded by any type (PNG, ICON, BITMAP, RCDATA, XML,
// ...); inline data blocks for RCDATA and custom types; VERSIONINFO is accepted and not stored.
// Errors go to stderr as "file:line: what" with exit status 1, and no output is written.
//
// The parts: rc_codec (text and files), rc_constants (the Windows constants), rc_expression (the
// expression evaluator), rc_preprocessor (directives and the lexer), rc_parser (resource
// statements) and rc_writer (the table's source and the depfile).

#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "rc_codec.h"
#include "rc_parser.h"
#include "rc_writer.h"

namespace fs = std::filesystem;
using namespace kelvorc;

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: kelvo-rc <script.rc> <out.cpp> <out.cpp.d>\n";
        return 1;
    }
    const std::string script = argv[1];
    const fs::path output = argv[2];
    const fs::path depfile = argv[3];
    try {
        std::optional<std::string> text = readTextFile(script);
        if (!text) {
            std::cerr << script << ": cannot open the resource script\n";
            return 1;
        }
        Context ctx;
        ctx.dependencies.push_back(fs::absolute(script).lexically_normal());
        std::unique_ptr<TokenStream> lexer = openScript(ctx, std::move(*text), script);
        std::vector<Resource> resources = parseScript(ctx, *lexer, fs::absolute(script).parent_path());
        std::string code = writeTable(resources, script);

        std::string deps = depfilePath(output.string()) + ":";
        std::set<std::string> seen;
        for (const fs::path& p : ctx.dependencies) {
            std::string s = fs::absolute(p).lexically_normal().string();
            if (seen.insert(s).second) deps += " \\\n  " + depfilePath(s);
        }
        deps += "\n";
        if (!writeFile(output, code)) {
            std::cerr << output.string() << ": cannot write the output\n";
            return 1;
        }
        if (!writeFile(depfile, deps)) {
            std::cerr << depfile.string() << ": cannot write the depfile\n";
            return 1;
        }
    } catch (const CompileError& e) {
        std::cerr << e.where.file << ":" << e.where.line << ": " << e.what << "\n";
        return 1;
    }
    return 0;
}
