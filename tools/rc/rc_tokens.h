// kelvo-rc: tokens of a script and the streams the parsers read them from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rc_codec.h"
#include "rc_diagnostics.h"

namespace kelvorc {

enum class Tok { End, Ident, Number, String, Punct };

// One unit of a string literal: a code point of the script, or a byte given by an escape.
struct StrUnit {
    uint32_t value;
    bool escapedByte;
};

struct Token {
    Tok kind = Tok::End;
    std::string text;  // identifier, punctuation, or the raw text of a string between its quotes
    int64_t number = 0;
    bool isLong = false;  // a number with an L suffix
    bool wide = false;    // an L"..." string
    std::vector<StrUnit> units;
    Location loc;

    bool is(const char* punct) const { return kind == Tok::Punct && text == punct; }
    bool isWord(const char* word) const { return kind == Tok::Ident && equalsNoCase(text, word); }
    bool isBegin() const { return is("{") || isWord("BEGIN"); }
    bool isEnd() const { return is("}") || isWord("END"); }

    std::u16string utf16() const {
        std::u16string out;
        for (const StrUnit& u : units) appendUtf16(out, u.value);
        return out;
    }
    std::vector<unsigned char> bytes() const {
        std::vector<unsigned char> out;
        if (wide) {
            for (char16_t c : utf16()) {
                out.push_back(static_cast<unsigned char>(c & 0xFF));
                out.push_back(static_cast<unsigned char>(c >> 8));
            }
            return out;
        }
        for (const StrUnit& u : units) {
            if (u.escapedByte) {
                out.push_back(static_cast<unsigned char>(u.value));
            } else {
                std::string s;
                appendUtf8(s, u.value);
                out.insert(out.end(), s.begin(), s.end());
            }
        }
        return out;
    }
};

inline std::string describe(const Token& t) {
    switch (t.kind) {
    case Tok::End: return "end of file";
    case Tok::Ident: return "'" + t.text + "'";
    case Tok::Number: return "number " + std::to_string(t.number);
    case Tok::String: return "string \"" + t.text + "\"";
    case Tok::Punct: return "'" + t.text + "'";
    }
    return "?";
}

class TokenStream {
public:
    virtual ~TokenStream() = default;
    virtual const Token& peek() = 0;
    virtual Token next() = 0;
};

class VectorStream : public TokenStream {
public:
    explicit VectorStream(std::vector<Token> tokens, Location endLoc) : m_tokens(std::move(tokens)) {
        m_end.loc = std::move(endLoc);
    }
    const Token& peek() override { return m_pos < m_tokens.size() ? m_tokens[m_pos] : m_end; }
    Token next() override { return m_pos < m_tokens.size() ? m_tokens[m_pos++] : m_end; }

private:
    std::vector<Token> m_tokens;
    size_t m_pos = 0;
    Token m_end;
};

}  // namespace kelvorc
