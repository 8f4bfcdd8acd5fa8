// kelvo-rc: the expression evaluator.
#include "rc_expression.h"

#include <map>

#include "rc_constants.h"

namespace kelvorc {

int Expression::precedenceOf(const std::string& op) {
    static const std::map<std::string, int> table = {
        {"||", 1}, {"&&", 2}, {"|", 3}, {"^", 4}, {"&", 5}, {"==", 6}, {"!=", 6}, {"<", 7}, {">", 7},
        {"<=", 7}, {">=", 7}, {"<<", 8}, {">>", 8}, {"+", 9}, {"-", 9}, {"*", 10}, {"/", 10}, {"%", 10},
    };
    auto it = table.find(op);
    // Higher numbers bind tighter; -1 marks punctuation that is no binary operator, which ends the
    // expression.
    return it == table.end() ? -1 : it->second;
}

int64_t Expression::parseBinary(int minPrecedence) {
    int64_t left = parseUnary();
    for (;;) {
        const Token& op = m_in.peek();
        if (op.kind != Tok::Punct) return left;
        int prec = precedenceOf(op.text);
        // A weaker operator is left for an outer call: under parseTerm, which starts at the
        // precedence of ^, a '|' (3) ends the term.
        if (prec < 0 || prec < minPrecedence) return left;
        Token opTok = m_in.next();
        // Parsing the right side at prec + 1 makes equal-precedence operators left-associative: 10
        // - 3 - 2 gives 7 first, then 5.
        int64_t right = parseBinary(prec + 1);
        left = apply(opTok, left, right);
    }
}

int64_t Expression::apply(const Token& op, int64_t a, int64_t b) {
    const std::string& o = op.text;
    if (o == "||") return (a || b) ? 1 : 0;
    if (o == "&&") return (a && b) ? 1 : 0;
    if (o == "|") return a | b;
    if (o == "^") return a ^ b;
    if (o == "&") return a & b;
    if (o == "==") return a == b;
    if (o == "!=") return a != b;
    if (o == "<") return a < b;
    if (o == ">") return a > b;
    if (o == "<=") return a <= b;
    if (o == ">=") return a >= b;
    // Shift counts outside 0 to 63 give 0; a left shift is done unsigned, so bits pushed out are
    // dropped.
    if (o == "<<") return (b < 0 || b > 63) ? 0 : static_cast<int64_t>(static_cast<uint64_t>(a) << b);
    if (o == ">>") return (b < 0 || b > 63) ? 0 : a >> b;
    // Sums, differences and products wrap modulo 2^64 by working on unsigned values.
    if (o == "+") return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
    if (o == "-") return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
    if (o == "*") return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
    if (b == 0) fail(op.loc, "division by zero");
    // The one quotient that overflows: the smallest value divided by -1 wraps like the other operators.
    if (b == -1) return o == "/" ? static_cast<int64_t>(0 - static_cast<uint64_t>(a)) : 0;
    if (o == "/") return a / b;
    return a % b;
}

int64_t Expression::parseUnary() {
    const Token& t = m_in.peek();
    // Every unary level holds a NestingGuard on the shared context while it runs, and brackets
    // re-enter through parse, so each nested sign or bracket adds a level under the guard.
    NestingGuard guard(m_ctx, t.loc, "expression");
    if (t.is("-")) {
        m_in.next();
        // Negation goes through unsigned, so the smallest value negates to itself instead of
        // overflowing.
        return static_cast<int64_t>(0 - static_cast<uint64_t>(parseUnary()));
    }
    if (t.is("+")) {
        m_in.next();
        return parseUnary();
    }
    if (t.is("~")) {
        m_in.next();
        return ~parseUnary();
    }
    if (t.is("!")) {
        m_in.next();
        return parseUnary() == 0;
    }
    return parsePrimary();
}

int64_t Expression::parsePrimary() {
    Token t = m_in.next();
    if (t.kind == Tok::Number) {
        // Any literal with the long mark, here or in a macro body read by lookup, makes sawLong
        // true for the whole expression.
        m_sawLong = m_sawLong || t.isLong;
        return t.number;
    }
    if (t.is("(")) {
        int64_t v = parse();
        Token close = m_in.next();
        if (!close.is(")")) fail(close.loc, "expected ')' but found " + describe(close));
        return v;
    }
    if (t.kind == Tok::Ident) {
        // defined is special only in #if lines; elsewhere it is looked up like any other name.
        if (m_pp && t.text == "defined") return parseDefined();
        return lookup(t);
    }
    fail(t.loc, "expected a number but found " + describe(t));
}

int64_t Expression::parseDefined() {
    Token t = m_in.next();
    bool paren = t.is("(");
    if (paren) t = m_in.next();
    if (t.kind != Tok::Ident) fail(t.loc, "expected a name after 'defined'");
    if (paren) {
        Token close = m_in.next();
        if (!close.is(")")) fail(close.loc, "expected ')' after 'defined(" + t.text + "'");
    }
    return m_ctx.isDefined(t.text) ? 1 : 0;
}

int64_t Expression::lookup(const Token& name) {
    auto def = m_ctx.defines.find(name.text);
    if (def != m_ctx.defines.end()) {
        if (def->second.functionLike) fail(name.loc, "'" + name.text + "' is a macro with arguments, which is not supported");
        // A name already being expanded fails: with A defined as B and B as A, evaluating A
        // inserts A, then B, then meets A again.
        if (m_ctx.expanding.count(name.text)) fail(name.loc, "'" + name.text + "' is defined in terms of itself");
        m_ctx.expanding.insert(name.text);
        std::vector<Token> body = tokenizeFragment(m_ctx, def->second.body, def->second.loc);
        if (body.empty()) {
            m_ctx.expanding.erase(name.text);
            if (m_pp) return 0;
            fail(name.loc, "'" + name.text + "' is defined without a value");
        }
        // The body is evaluated by an inner Expression on the same context and mode, so defines
        // may refer to other defines.
        VectorStream stream(std::move(body), def->second.loc);
        Expression inner(m_ctx, stream, m_pp);
        int64_t v = inner.parse();
        // The body must be used up entirely, so a define of 1 2 fails instead of yielding 1.
        if (stream.peek().kind != Tok::End)
            fail(name.loc, "'" + name.text + "' (" + def->second.loc.file + ":" + std::to_string(def->second.loc.line) +
                               ") is not a number expression");
        m_ctx.expanding.erase(name.text);
        m_sawLong = m_sawLong || inner.sawLong();
        return v;
    }
    // Defines are tried first, so a #define shadows a built-in constant of the same name.
    auto builtin = builtinConstants().find(name.text);
    if (builtin != builtinConstants().end()) return builtin->second;
    if (m_pp) return 0;
    fail(name.loc, "unknown name '" + name.text + "'");
}

}  // namespace kelvorc
