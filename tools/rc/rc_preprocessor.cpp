// kelvo-rc: the lexer with the preprocessor's directives.
#include "rc_preprocessor.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "rc_constants.h"
#include "rc_expression.h"

namespace fs = std::filesystem;

namespace kelvorc {

namespace {

// Turns text into tokens and runs preprocessor directives as it reaches them, so that macro
// definitions and #if branches take effect in the order the tokens are pulled. It keeps one token
// of lookahead and a stack of open conditionals.
class Lexer : public TokenStream {
public:
    // The mode decides what lex hands back: Script returns live tokens, Header runs its directives
    // but returns only End, and Fragment never treats '#' as a directive.
    enum class Mode {
        Script,    // resource statements: every token counts
        Header,    // an included header: only directives count
        Fragment,  // the body of a define or an #if line: no directives
    };

    // line is the first line number of the text, so tokens of a fragment report the line of the
    // directive or define they came from.
    Lexer(Context& ctx, std::string text, std::string file, int line, Mode mode)
        : m_ctx(ctx), m_text(std::move(text)), m_mode(mode) {
        m_loc.file = std::move(file);
        m_loc.line = line;
    }

    // Lexes at most once per token; m_next stays cached until next() takes it.
    const Token& peek() override {
        if (!m_peeked) {
            m_next = lex();
            m_peeked = true;
        }
        return m_next;
    }
    // The moved-from m_next is never read again, because clearing m_peeked makes the following
    // peek lex a fresh token.
    Token next() override {
        peek();
        m_peeked = false;
        return std::move(m_next);
    }

    // Reads a header to its end, for its directives.
    void drain() {
        // In Header mode lex returns only End, so a single call walks the whole header and applies
        // its defines and nested includes through the shared context.
        while (lex().kind != Tok::End) {
        }
    }

private:
    // One entry per open #if. parentActive is captured when the entry is pushed, so no branch
    // nested inside a skipped region can become active.
    struct Conditional {
        bool parentActive;
        bool taken;  // a branch of this #if has been taken
        bool active;
        bool sawElse;
        Location loc;
    };

    // Text outside any conditional is always active.
    bool active() const { return m_conds.empty() || m_conds.back().active; }
    // In headers and skipped branches, malformed text is passed over quietly instead of failing.
    bool lenient() const { return m_mode == Mode::Header || !active(); }
    char at(size_t i) const { return i < m_text.size() ? m_text[i] : '\0'; }

    // Loops until it has a token to return. Whitespace and comments are skipped, directives are
    // handled in place, and tokens that are unwanted here are discarded.
    Token lex() {
        for (;;) {
            skipSpace();
            if (m_pos >= m_text.size()) {
                // An #if still open at the end of the text is reported at the location of that
                // #if.
                if (!m_conds.empty()) fail(m_conds.back().loc, "#if without #endif");
                Token end;
                end.loc = m_loc;
                return end;
            }
            // '#' starts a directive only as the first non-space character of a line. m_lineStart
            // starts out true and is set again after each newline.
            if (m_lineStart && m_text[m_pos] == '#' && m_mode != Mode::Fragment) {
                directive();
                continue;
            }
            // Any other token clears the flag, so a later '#' on the same line is not a directive.
            m_lineStart = false;
            std::optional<Token> t = token();
            // Tokens in skipped branches and in headers are still lexed, so that position and line
            // counts stay right, but they are dropped. So is a nullopt from a lenient region.
            if (t && active() && m_mode != Mode::Header) return *t;
        }
    }

    // A backslash-newline and the newlines inside a block comment advance the line count but do
    // not set m_lineStart, so a '#' after them does not open a directive. A line comment stops
    // before its newline, leaving that newline to the next pass of the loop.
    void skipSpace() {
        while (m_pos < m_text.size()) {
            char c = m_text[m_pos];
            if (c == '\n') {
                ++m_loc.line;
                m_lineStart = true;
                ++m_pos;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++m_pos;
            } else if (c == '\\' && (at(m_pos + 1) == '\n' || (at(m_pos + 1) == '\r' && at(m_pos + 2) == '\n'))) {
                // Skips the backslash with "\n" (2 bytes) or with "\r\n" (3 bytes).
                m_pos += at(m_pos + 1) == '\n' ? 2 : 3;
                ++m_loc.line;
            } else if (c == '/' && at(m_pos + 1) == '/') {
                while (m_pos < m_text.size() && m_text[m_pos] != '\n') ++m_pos;
            } else if (c == '/' && at(m_pos + 1) == '*') {
                Location start = m_loc;
                m_pos += 2;
                while (m_pos < m_text.size() && !(m_text[m_pos] == '*' && at(m_pos + 1) == '/')) {
                    if (m_text[m_pos] == '\n') ++m_loc.line;
                    ++m_pos;
                }
                // An unterminated block comment is reported at the line where it began.
                if (m_pos >= m_text.size()) fail(start, "comment without end");
                m_pos += 2;
            } else {
                return;
            }
        }
    }

    // The cast to unsigned char keeps bytes of 0x80 and above valid for the ctype functions; such
    // bytes never start or continue an identifier.
    static bool identStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
    static bool identChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

    // One token at m_pos; nullopt where a lenient region holds something that is not one.
    std::optional<Token> token() {
        Token t;
        t.loc = m_loc;
        char c = m_text[m_pos];
        // Checked before identifiers, so L" opens a wide string instead of lexing as the
        // identifier L.
        if ((c == 'L' || c == 'l') && at(m_pos + 1) == '"') {
            ++m_pos;
            t.wide = true;
            return string(t);
        }
        if (identStart(c)) {
            size_t start = m_pos;
            while (m_pos < m_text.size() && identChar(m_text[m_pos])) ++m_pos;
            t.kind = Tok::Ident;
            t.text = m_text.substr(start, m_pos - start);
            return t;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) return number(t);
        if (c == '"') return string(t);
        // Two-character operators are tried first, so "<<" is one token rather than two "<".
        static const char* twoChar[] = {"||", "&&", "==", "!=", "<=", ">=", "<<", ">>"};
        for (const char* op : twoChar) {
            if (c == op[0] && at(m_pos + 1) == op[1]) {
                m_pos += 2;
                t.kind = Tok::Punct;
                t.text = op;
                return t;
            }
        }
        if (std::string(",|+-(){}~!&^*/%<>").find(c) != std::string::npos) {
            ++m_pos;
            t.kind = Tok::Punct;
            t.text = std::string(1, c);
            return t;
        }
        // The unknown character is consumed, so a lenient region still makes progress.
        ++m_pos;
        if (lenient()) return std::nullopt;
        if (static_cast<unsigned char>(c) >= 0x80) fail(t.loc, "unexpected non-ASCII character outside a string");
        fail(t.loc, std::string("unexpected character '") + c + "'");
    }

    // Without a 0x prefix, digits are read as decimal, so "010" yields 10 rather than 8.
    std::optional<Token> number(Token& t) {
        size_t start = m_pos;
        uint64_t value = 0;
        bool overflow = false;
        if (m_text[m_pos] == '0' && (at(m_pos + 1) == 'x' || at(m_pos + 1) == 'X')) {
            m_pos += 2;
            size_t digits = m_pos;
            while (std::isxdigit(static_cast<unsigned char>(at(m_pos)))) {
                char d = m_text[m_pos++];
                int v = std::isdigit(static_cast<unsigned char>(d)) ? d - '0' : (std::tolower(d) - 'a' + 10);
                // Checked before the shift: anything above 2^60-1 would lose bits when shifted
                // left by 4, so a 17th significant hex digit marks overflow.
                overflow = overflow || value > (UINT64_MAX >> 4);
                value = (value << 4) | static_cast<uint64_t>(v);
            }
            // "0x" with no digits after it is malformed.
            if (m_pos == digits) {
                if (lenient()) return std::nullopt;
                fail(t.loc, "malformed number '" + m_text.substr(start, m_pos - start) + "'");
            }
        } else {
            while (std::isdigit(static_cast<unsigned char>(at(m_pos)))) {
                // A bound that holds for every digit: a value at or below it can take any digit
                // without wrapping.
                overflow = overflow || value > (UINT64_MAX - 9) / 10;
                value = value * 10 + static_cast<uint64_t>(m_text[m_pos++] - '0');
            }
        }
        // L, l, U and u may follow in any order and any number; only an L or l marks the token as
        // long.
        while (at(m_pos) == 'L' || at(m_pos) == 'l' || at(m_pos) == 'U' || at(m_pos) == 'u') {
            if (at(m_pos) == 'L' || at(m_pos) == 'l') t.isLong = true;
            ++m_pos;
        }
        // Trailing identifier characters, overflow, or a value above 32 bits are all malformed:
        // 4294967295 is accepted, but 0x100000000 (4294967296) fails. The rest of the word is
        // consumed so the message shows all of it.
        if (identChar(at(m_pos)) || overflow || value > 0xFFFFFFFFull) {
            while (identChar(at(m_pos))) ++m_pos;
            if (lenient()) return std::nullopt;
            fail(t.loc, "malformed number '" + m_text.substr(start, m_pos - start) + "'");
        }
        t.kind = Tok::Number;
        // The value is at most 0xFFFFFFFF here, so it fits an int64_t without a sign change.
        t.number = static_cast<int64_t>(value);
        return t;
    }

    // A string literal: "" stands for a quote; escapes \n \r \t \a \\ \" \' \xHH (\xHHHH in L"...")
    // and octal \ooo; the text is UTF-8.
    std::optional<Token> string(Token& t) {
        // units collects the decoded characters, each with a flag that the escape code sets for
        // narrow \x and octal bytes. text keeps the raw source between the quotes.
        t.kind = Tok::String;
        ++m_pos;  // opening quote
        size_t rawStart = m_pos;
        for (;;) {
            // A string may not run past the end of its line.
            if (m_pos >= m_text.size() || m_text[m_pos] == '\n') {
                if (lenient()) return std::nullopt;
                fail(t.loc, "string without closing quote");
            }
            char c = m_text[m_pos];
            if (c == '"') {
                if (at(m_pos + 1) == '"') {
                    t.units.push_back({'"', false});
                    m_pos += 2;
                    continue;
                }
                // The raw text excludes both quotes and keeps escapes as they were written.
                t.text = m_text.substr(rawStart, m_pos - rawStart);
                ++m_pos;
                return t;
            }
            if (c == '\\') {
                if (!escape(t)) return std::nullopt;
                continue;
            }
            size_t i = m_pos;
            // decodeUtf8 advances i past one sequence; m_pos moves only once decoding succeeds.
            std::optional<uint32_t> cp = decodeUtf8(m_text, i);
            if (!cp) {
                // In a lenient region a bad byte is skipped one at a time.
                if (lenient()) {
                    ++m_pos;
                    continue;
                }
                fail(m_loc, "string is not valid UTF-8");
            }
            t.units.push_back({*cp, false});
            m_pos = i;
        }
    }

    // Returns false only in a lenient region when the string has to be abandoned; string then
    // returns nullopt.
    bool escape(Token& t) {
        char e = at(m_pos + 1);
        // A backslash at the end of a line or of the text leaves the string unclosed.
        if (e == '\n' || e == '\r' || e == '\0') {
            if (lenient()) {
                ++m_pos;
                return false;
            }
            fail(m_loc, "string without closing quote");
        }
        // Steps past the backslash and the escape letter together.
        m_pos += 2;
        switch (e) {
        case 'n': t.units.push_back({'\n', false}); return true;
        case 'r': t.units.push_back({'\r', false}); return true;
        case 't': t.units.push_back({'\t', false}); return true;
        case 'a': t.units.push_back({0x08, false}); return true;  // right-aligns a menu's accelerator text
        case '\\': t.units.push_back({'\\', false}); return true;
        case '"': t.units.push_back({'"', false}); return true;
        case '\'': t.units.push_back({'\'', false}); return true;
        case 'x':
        case 'X': {
            // A narrow \x takes at most 2 hex digits and a wide one at most 4, so narrow "\x414"
            // gives 0x41 followed by the character '4'.
            size_t maxDigits = t.wide ? 4 : 2;
            uint32_t v = 0;
            size_t n = 0;
            while (n < maxDigits && std::isxdigit(static_cast<unsigned char>(at(m_pos)))) {
                char d = m_text[m_pos++];
                v = (v << 4) | static_cast<uint32_t>(std::isdigit(static_cast<unsigned char>(d)) ? d - '0' : std::tolower(d) - 'a' + 10);
                ++n;
            }
            if (n == 0) {
                if (lenient()) return false;
                fail(m_loc, "\\x without hex digits");
            }
            // A narrow \xHH is a byte of the Windows Latin-1 page, i.e. U+00HH as text.
            t.units.push_back({v, !t.wide});
            return true;
        }
        default:
            if (e >= '0' && e <= '7') {
                uint32_t v = static_cast<uint32_t>(e - '0');
                // Reads at most three octal digits in all: "\101" gives 1*64 + 0*8 + 1 = 65.
                for (int n = 1; n < 3 && at(m_pos) >= '0' && at(m_pos) <= '7'; ++n) v = v * 8 + static_cast<uint32_t>(m_text[m_pos++] - '0');
                t.units.push_back({v, !t.wide});
                return true;
            }
            // Unknown escapes keep their backslash, as the Windows compiler does.
            t.units.push_back({'\\', false});
            // Steps back one byte, so the letter after the backslash is read as an ordinary
            // character next: "\q" gives a backslash, then 'q'.
            m_pos -= 1;
            return true;
        }
    }

    // Reads a directive line ('#' to the end of the line, with continuations, without comments).
    std::string directiveLine() {
        // Continuations and comments become spaces, while quoted text is copied as written, so a
        // "//" inside an include name survives. The closing newline is left for skipSpace, which
        // counts it and sets m_lineStart.
        std::string line;
        ++m_pos;  // '#'
        while (m_pos < m_text.size() && m_text[m_pos] != '\n') {
            char c = m_text[m_pos];
            if (c == '\\' && (at(m_pos + 1) == '\n' || (at(m_pos + 1) == '\r' && at(m_pos + 2) == '\n'))) {
                m_pos += at(m_pos + 1) == '\n' ? 2 : 3;
                ++m_loc.line;
                line.push_back(' ');
            } else if (c == '/' && at(m_pos + 1) == '/') {
                while (m_pos < m_text.size() && m_text[m_pos] != '\n') ++m_pos;
            } else if (c == '/' && at(m_pos + 1) == '*') {
                m_pos += 2;
                while (m_pos < m_text.size() && !(m_text[m_pos] == '*' && at(m_pos + 1) == '/')) {
                    if (m_text[m_pos] == '\n') ++m_loc.line;
                    ++m_pos;
                }
                // A block comment that runs off the end of the text is clamped there without an
                // error.
                m_pos = std::min(m_pos + 2, m_text.size());
                line.push_back(' ');
            } else if (c == '"' || c == '\'') {
                line.push_back(c);
                ++m_pos;
                while (m_pos < m_text.size() && m_text[m_pos] != '\n' && m_text[m_pos] != c) {
                    // A backslash is copied together with the character after it, so \" does not
                    // end the quoted part.
                    if (m_text[m_pos] == '\\' && at(m_pos + 1) != '\n') line.push_back(m_text[m_pos++]);
                    line.push_back(m_text[m_pos++]);
                }
                if (at(m_pos) == c) line.push_back(m_text[m_pos++]);
            } else {
                // Carriage returns and tabs become spaces, because trim strips only spaces.
                line.push_back(c == '\r' || c == '\t' ? ' ' : c);
                ++m_pos;
            }
        }
        return line;
    }

    // Strips only ' '; directiveLine has already turned tabs and carriage returns into spaces.
    static std::string trim(const std::string& s) {
        size_t a = s.find_first_not_of(' ');
        if (a == std::string::npos) return {};
        size_t b = s.find_last_not_of(' ');
        return s.substr(a, b - a + 1);
    }

    void directive() {
        Location loc = m_loc;
        std::string line = trim(directiveLine());
        size_t nameEnd = 0;
        while (nameEnd < line.size() && identChar(line[nameEnd])) ++nameEnd;
        std::string name = line.substr(0, nameEnd);
        std::string rest = trim(line.substr(nameEnd));

        // Conditionals are tracked even in skipped regions, to keep the nesting balanced. The
        // condition is evaluated only when the enclosing region is active, so bad expressions in
        // skipped text do not fail.
        if (name == "if" || name == "ifdef" || name == "ifndef") {
            bool parent = active();
            bool value = false;
            // For #ifdef the value is "defined" and for #ifndef it is "not defined": each is the
            // result of macroName compared against whether the name is "ifdef".
            if (parent) value = name == "if" ? evaluate(rest, loc) : (macroName(rest, loc, name) == (name == "ifdef"));
            m_conds.push_back({parent, value, parent && value, false, loc});
            return;
        }
        if (name == "elif" || name == "else" || name == "endif") {
            if (m_conds.empty()) fail(loc, "#" + name + " without #if");
            Conditional& c = m_conds.back();
            if (name == "endif") {
                m_conds.pop_back();
                return;
            }
            if (c.sawElse) fail(loc, "#" + name + " after #else");
            if (name == "else") {
                c.sawElse = true;
                // #else is active only if the enclosing region is active and no earlier branch was
                // taken.
                c.active = c.parentActive && !c.taken;
                c.taken = true;
                return;
            }
            // Short-circuits, so an #elif after a taken branch, or in a skipped region, is never
            // evaluated.
            bool value = c.parentActive && !c.taken && evaluate(rest, loc);
            c.active = value;
            c.taken = c.taken || value;
            return;
        }
        // All other directives are ignored in skipped branches.
        if (!active()) return;
        if (name.empty() && rest.empty()) return;  // a lone '#'
        if (name == "define") {
            defineMacro(rest, loc);
        } else if (name == "undef") {
            macroName(rest, loc, name);
            // macroName has cut rest down to the bare name, so only that key is erased; undefining
            // an unknown name is not an error.
            m_ctx.defines.erase(rest);
        } else if (name == "include") {
            include(rest, loc);
        } else if (name == "pragma" || name == "line") {
            // Code pages and the like: the script is UTF-8 whatever it says.
        } else if (name == "error") {
            fail(loc, "#error " + rest);
        } else {
            fail(loc, "unknown preprocessor directive '#" + name + "'");
        }
    }

    // For #ifdef/#ifndef/#undef: whether the one name given is defined.
    bool macroName(std::string& rest, const Location& loc, const std::string& directive) {
        size_t n = 0;
        while (n < rest.size() && identChar(rest[n])) ++n;
        // The first character must be able to start an identifier, so "#ifdef 1X" fails.
        if (n == 0 || !identStart(rest[0])) fail(loc, "#" + directive + " needs a name");
        // Anything after the name is ignored.
        rest = rest.substr(0, n);
        return m_ctx.isDefined(rest);
    }

    // The condition is tokenized as a fragment and parsed by Expression. The whole line must be
    // consumed, so "#if 1 2" fails at the 2.
    bool evaluate(const std::string& text, const Location& loc) {
        std::vector<Token> tokens = tokenizeFragment(m_ctx, text, loc);
        if (tokens.empty()) fail(loc, "#if without an expression");
        VectorStream stream(std::move(tokens), loc);
        Expression e(m_ctx, stream, true);
        int64_t v = e.parse();
        if (stream.peek().kind != Tok::End) fail(loc, "unexpected " + describe(stream.peek()) + " in #if");
        return v != 0;
    }

    // A macro is function-like only when '(' follows the name directly: "#define F(x)" is one,
    // "#define F (x)" is not. For a function-like macro the body keeps the parameter list, since
    // it starts at the '('. A redefinition replaces the old entry.
    void defineMacro(const std::string& rest, const Location& loc) {
        size_t n = 0;
        while (n < rest.size() && identChar(rest[n])) ++n;
        if (n == 0 || !identStart(rest[0])) fail(loc, "#define needs a name");
        Define d;
        d.loc = loc;
        d.functionLike = n < rest.size() && rest[n] == '(';
        d.body = trim(rest.substr(n));
        m_ctx.defines[rest.substr(0, n)] = d;
    }

    void include(const std::string& rest, const Location& loc) {
        if (rest.size() < 2 || !((rest.front() == '"' && rest.back() == '"') || (rest.front() == '<' && rest.back() == '>')))
            fail(loc, "#include needs a \"file\" or <file>");
        std::string name = rest.substr(1, rest.size() - 2);
        bool system = rest.front() == '<';
        // The name is resolved from the directory of the file being lexed, so nested headers find
        // files relative to themselves.
        fs::path path = scriptPath(fs::path(m_loc.file).parent_path(), name);
        std::error_code ec;
        if (!fs::is_regular_file(path, ec)) {
            // The Windows headers: their constants are built in.
            static const std::set<std::string> known = {"WINDOWS.H", "WINRES.H", "WINRESRC.H", "AFXRES.H", "COMMCTRL.H",
                                                        "WINUSER.H", "WINVER.H", "RICHEDIT.H", "DLGS.H", "AFXRES.RC"};
            std::string base = upperAscii(fs::path(name).filename().string());
            if (system || known.count(base)) return;
            fail(loc, "cannot open include file '" + name + "'");
        }
        std::string ext = upperAscii(path.extension().string());
        if (ext == ".RC" || ext == ".RC2") fail(loc, "including another resource script is not supported ('" + name + "')");
        // The depth is checked before it is incremented and is shared through the context by every
        // nested header lexer.
        if (m_ctx.includeDepth > 32) fail(loc, "#include nested too deeply");
        std::optional<std::string> text = readTextFile(path);
        if (!text) fail(loc, "cannot open include file '" + name + "'");
        m_ctx.dependencies.push_back(path);
        ++m_ctx.includeDepth;
        // The header gets its own lexer and conditional stack, so an #if left open in it is
        // reported at its end. Its defines land in the shared context, where the including script
        // sees them.
        Lexer header(m_ctx, std::move(*text), path.string(), 1, Mode::Header);
        header.drain();
        --m_ctx.includeDepth;
    }

    Context& m_ctx;
    std::string m_text;
    Mode m_mode;
    Location m_loc;
    // Byte index of the next unread character in m_text.
    size_t m_pos = 0;
    bool m_lineStart = true;
    std::vector<Conditional> m_conds;
    bool m_peeked = false;
    Token m_next;
};

}  // namespace

// Fragment mode never takes '#' as a directive, and its conditional stack stays empty, so every
// token comes back, located from the caller's line.
std::vector<Token> tokenizeFragment(Context& ctx, const std::string& text, const Location& loc) {
    Lexer lexer(ctx, text, loc.file, loc.line, Lexer::Mode::Fragment);
    std::vector<Token> tokens;
    while (lexer.peek().kind != Tok::End) tokens.push_back(lexer.next());
    return tokens;
}

// Directives run lazily as the parser pulls tokens, so a define applies only to the statements
// that follow it.
std::unique_ptr<TokenStream> openScript(Context& ctx, std::string text, std::string file) {
    return std::make_unique<Lexer>(ctx, std::move(text), std::move(file), 1, Lexer::Mode::Script);
}

}  // namespace kelvorc
