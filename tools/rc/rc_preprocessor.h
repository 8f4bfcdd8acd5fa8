// kelvo-rc: the preprocessor: defines, conditionals and included headers, and the lexer that
// hands the script's tokens on with its directives applied.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "rc_constants.h"
#include "rc_tokens.h"

namespace kelvorc {

struct Define {
    std::string body;
    Location loc;
    bool functionLike = false;
};

struct Context {
    std::map<std::string, Define> defines;
    std::vector<std::filesystem::path> dependencies;
    std::set<std::string> expanding;  // guards against a define that refers to itself
    int includeDepth = 0;
    int nesting = 0;  // of expressions (with the defines they expand) and of popup menus

    bool isDefined(const std::string& name) const {
        return defines.count(name) || builtinConstants().count(name) || builtinClassNames().count(name);
    }
};

std::vector<Token> tokenizeFragment(Context& ctx, const std::string& text, const Location& loc);

// Deep nesting is refused before it can run the compiler out of stack.
class NestingGuard {
public:
    NestingGuard(Context& ctx, const Location& loc, const char* what) : m_ctx(ctx) {
        constexpr int kMaxNesting = 256;
        if (m_ctx.nesting >= kMaxNesting) fail(loc, std::string(what) + " nested too deeply");
        ++m_ctx.nesting;
    }
    ~NestingGuard() { --m_ctx.nesting; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    Context& m_ctx;
};

// The tokens of a script, its directives applied and its included headers read.
std::unique_ptr<TokenStream> openScript(Context& ctx, std::string text, std::string file);

}  // namespace kelvorc
