// The part file's JSON parse: RapidJSON's SAX reader over the file's buffer, parsed in place, feeds
// nlohmann's document builder. Bulk fields become references into the buffer, so their text is
// neither copied nor scanned twice. A file that does not parse is parsed again with nlohmann for
// the position and wording of the error.
// Why RapidJSON: nlohmann's lexer copies every string byte by byte twice (the value, and the token
// text it keeps for error messages), which for a mesh of a million triangles costs several times
// reading and decoding the file and holds two more copies of each base64 field. RapidJSON (Debian's
// rapidjson-dev, header-only) scans strings sixteen bytes at a time and hands them out in place.
#if defined(__SSE2__)
#define RAPIDJSON_SSE2
#endif
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "part/part_file_internal.h"

namespace camhost::partfile {
namespace {

// RapidJSON's SIMD scan reads whole 16-byte blocks; the buffer's tail is zeros.
constexpr size_t kPadding = 16;

// SAX events in, nlohmann document out. Inside a top-level field, a string that is the value of
// one of that field's bulk keys becomes a reference to its text in the buffer.
class DocumentBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, DocumentBuilder> {
public:
    explicit DocumentBuilder(Json& doc) : m_dom(doc) {}

    bool Null() { return Value(), m_dom.null(); }
    bool Bool(bool b) { return Value(), m_dom.boolean(b); }
    bool Int(int i) { return Value(), m_dom.number_integer(i); }
    bool Uint(unsigned u) { return Value(), m_dom.number_unsigned(u); }
    bool Int64(int64_t i) { return Value(), m_dom.number_integer(i); }
    bool Uint64(uint64_t u) { return Value(), m_dom.number_unsigned(u); }
    bool Double(double d) { return Value(), m_dom.number_float(d, m_empty); }
    bool String(const char* s, rapidjson::SizeType n, bool) {
        if (m_bulkNext) {
            Value();
            Json::binary_t ref = BulkRef(s, n, kBulkTextSubtype);
            return m_dom.binary(ref);
        }
        Value();
        if (!ValidUtf8(s, n)) return false;
        std::string text(s, n);
        return m_dom.string(text);
    }
    bool StartObject() { return Value(), ++m_depth, m_dom.start_object(static_cast<size_t>(-1)); }
    bool Key(const char* s, rapidjson::SizeType n, bool) {
        if (!ValidUtf8(s, n)) return false;
        std::string key(s, n);
        if (m_depth == 1)
            m_bulk = BulkFieldsOf(key);
        else
            m_bulkNext = m_bulk && std::find(m_bulk->begin(), m_bulk->end(), key) != m_bulk->end();
        return m_dom.key(key);
    }
    bool EndObject(rapidjson::SizeType) { return --m_depth, m_dom.end_object(); }
    bool StartArray() { return Value(), ++m_depth, m_dom.start_array(static_cast<size_t>(-1)); }
    bool EndArray(rapidjson::SizeType) { return --m_depth, m_dom.end_array(); }

private:
    void Value() { m_bulkNext = false; }

    nlohmann::detail::json_sax_dom_parser<Json> m_dom;
    const std::string m_empty;
    int m_depth = 0;
    const std::vector<std::string>* m_bulk = nullptr;
    bool m_bulkNext = false;
};

// 1-based line and column of the byte before `byte` (nlohmann counts the bytes it has read).
void LineColumn(const std::string& text, size_t byte, int& line, int& column) {
    const size_t offset = std::min(byte > 0 ? byte - 1 : 0, text.size());
    line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < offset; ++i)
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    column = static_cast<int>(offset - lineStart) + 1;
}

// Keeps where and why nlohmann stopped, for syntax errors and for numbers too large for a double
// alike (the latter is no parse_error, and has no position of its own).
struct ErrorSax : nlohmann::detail::json_sax_acceptor<Json> {
    size_t errorByte = 0;
    std::string error;
    template <class Exception>
    bool parse_error(size_t byte, const std::string&, const Exception& e) {
        errorByte = byte;
        error = e.what();
        // "[json.exception.parse_error.101] parse error at line 1, column 5: syntax error ..."
        const size_t at = error.find("parse error") != std::string::npos ? error.find(": ", error.find("parse error")) : std::string::npos;
        if (at != std::string::npos) {
            error = error.substr(at + 2);
        } else if (const size_t tag = error.find("] "); tag != std::string::npos) {
            error = error.substr(tag + 2);
        }
        return false;
    }
};

bool ReadWhole(const std::filesystem::path& file, std::unique_ptr<char[]>& buffer, size_t& size) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return false;
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long end = ok ? std::ftell(f) : -1;
    ok = end >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        size = static_cast<size_t>(end);
        buffer = std::make_unique_for_overwrite<char[]>(size + kPadding);
        ok = std::fread(buffer.get(), 1, size, f) == size && std::fgetc(f) == EOF;
        if (ok) std::memset(buffer.get() + size, 0, kPadding);
    }
    std::fclose(f);
    return ok;
}

}  // namespace

bool ValidUtf8(const char* text, size_t size) {
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < size) {
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        int extra;
        unsigned cp;
        if ((s[i] & 0xE0) == 0xC0) {
            extra = 1;
            cp = s[i] & 0x1F;
        } else if ((s[i] & 0xF0) == 0xE0) {
            extra = 2;
            cp = s[i] & 0x0F;
        } else if ((s[i] & 0xF8) == 0xF0) {
            extra = 3;
            cp = s[i] & 0x07;
        } else {
            return false;
        }
        if (i + extra >= size) return false;
        for (int k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        const unsigned minimum = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

PartFileResult ParseFile(const std::filesystem::path& file, ParsedFile& parsed) {
    PartFileResult result;
    const std::string name = DisplayName(file);
    if (!ReadWhole(file, parsed.buffer, parsed.size)) {
        result.status = PartFileStatus::CannotOpen;
        result.description = name + ": cannot open the file";
        return result;
    }
    // A byte order mark, as nlohmann takes it.
    const size_t start = parsed.size >= 3 && std::memcmp(parsed.buffer.get(), "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    DocumentBuilder builder(parsed.doc);
    rapidjson::Reader reader;
    rapidjson::InsituStringStream in(parsed.buffer.get() + start);
    constexpr unsigned kFlags = rapidjson::kParseInsituFlag | rapidjson::kParseIterativeFlag | rapidjson::kParseFullPrecisionFlag;
    const rapidjson::ParseResult ok = reader.Parse<kFlags>(in, builder);
    // A NUL byte ends RapidJSON's input early; nlohmann refuses it.
    if (ok && start + in.Tell() == parsed.size) return result;

    // The buffer was parsed in place: read the file again for the error's position and wording.
    parsed.doc = Json();
    std::unique_ptr<char[]> again;
    size_t size = 0;
    std::string text;
    if (ReadWhole(file, again, size)) text.assign(again.get(), size);
    ErrorSax sax;
    result.status = PartFileStatus::ParseError;
    if (!Json::sax_parse(text, &sax)) {
        LineColumn(text, sax.errorByte, result.line, result.column);
        result.description = name + ":" + std::to_string(result.line) + ":" + std::to_string(result.column) + ": " + sax.error;
    } else {
        const size_t at = ok ? start + in.Tell() : start + reader.GetErrorOffset();
        LineColumn(text, at + 1, result.line, result.column);
        result.description = name + ":" + std::to_string(result.line) + ":" + std::to_string(result.column) + ": " +
                             (ok ? "unexpected NUL byte" : reader.HasParseError() && reader.GetParseErrorCode() == rapidjson::kParseErrorTermination
                                                               ? "ill-formed UTF-8"
                                                               : rapidjson::GetParseError_En(reader.GetParseErrorCode()));
    }
    return result;
}

}  // namespace camhost::partfile
