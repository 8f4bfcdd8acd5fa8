// kelvo-rc: the expression evaluator: C operators over 64-bit integers. In #if lines unknown
// names are 0 and `defined` is known; in resource statements an unknown name is an error.
#pragma once

#include <cstdint>
#include <string>

#include "rc_preprocessor.h"

namespace kelvorc {

class Expression {
public:
    Expression(Context& ctx, TokenStream& in, bool preprocessor) : m_ctx(ctx), m_in(in), m_pp(preprocessor) {}

    int64_t parse() { return parseBinary(0); }
    // A term without '|': the operands of a style list.
    int64_t parseTerm() { return parseBinary(precedenceOf("^")); }
    int64_t parseUnaryOnly() { return parseUnary(); }
    bool sawLong() const { return m_sawLong; }

private:
    static int precedenceOf(const std::string& op);
    int64_t parseBinary(int minPrecedence);
    static int64_t apply(const Token& op, int64_t a, int64_t b);
    int64_t parseUnary();
    int64_t parsePrimary();
    int64_t parseDefined();
    int64_t lookup(const Token& name);

    Context& m_ctx;
    TokenStream& m_in;
    bool m_pp;
    bool m_sawLong = false;
};

}  // namespace kelvorc
