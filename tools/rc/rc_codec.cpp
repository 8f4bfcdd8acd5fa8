// kelvo-rc: the text codec and file reading.
#include "rc_codec.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace kelvorc {

// Example: U+1F600 minus 0x10000 is 0xF600, whose top ten bits give 0xD83D and low ten bits
// 0xDE00; values below 0x10000 go out as one unit.
void appendUtf16(std::u16string& out, uint32_t cp) {
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

// The byte count follows the range: U+00E9 becomes 0xC3 0xA9, the lead byte carrying the top bits
// after its length prefix.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Decodes one UTF-8 sequence at s[i]; advances i. Returns nullopt for a malformed sequence.
std::optional<uint32_t> decodeUtf8(const std::string& s, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b0 = byte(i);
    int extra;
    uint32_t cp;
    if (b0 < 0x80) {
        ++i;
        return b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07;
    } else {
        return std::nullopt;
    }
    // All continuation bytes must lie inside s; on any failure i is left unchanged.
    if (i + extra >= s.size()) return std::nullopt;
    for (int k = 1; k <= extra; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    static const uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
    // Overlong forms such as C0 80 for 0, values past 0x10FFFF and surrogate code points are all
    // rejected.
    if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    i += extra + 1;
    return cp;
}

std::string upperAscii(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Only a is upper-cased, so b must already be written in upper case.
bool equalsNoCase(const std::string& a, const char* b) {
    return upperAscii(a) == b;
}

std::u16string asciiToUtf16(const std::string& s) {
    // Each char becomes one char16_t, which keeps the text as it is for ASCII such as "#101" or a
    // class name.
    return std::u16string(s.begin(), s.end());
}

// Reads a whole file; a UTF-16LE script (as some editors save them) becomes UTF-8, a BOM is dropped.
std::optional<std::string> readTextFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() >= 2 && static_cast<unsigned char>(data[0]) == 0xFF && static_cast<unsigned char>(data[1]) == 0xFE) {
        std::string utf8;
        // The FF FE mark is skipped by starting at 2; a trailing odd byte is dropped by the loop
        // bound.
        for (size_t i = 2; i + 1 < data.size(); i += 2) {
            uint32_t u = static_cast<unsigned char>(data[i]) | (static_cast<unsigned char>(data[i + 1]) << 8);
            if (u >= 0xD800 && u <= 0xDBFF && i + 3 < data.size()) {
                uint32_t lo = static_cast<unsigned char>(data[i + 2]) | (static_cast<unsigned char>(data[i + 3]) << 8);
                if (lo >= 0xDC00 && lo <= 0xDFFF) {
                    // A high unit followed by a low one joins: D83D then DE00 gives 0x1F600; a
                    // surrogate without its partner is written out as it is.
                    u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                    i += 2;
                }
            }
            appendUtf8(utf8, u);
        }
        return utf8;
    }
    // Only a UTF-8 mark is removed; the rest is returned without checking that it is valid UTF-8.
    if (data.size() >= 3 && data.compare(0, 3, "\xEF\xBB\xBF") == 0) data.erase(0, 3);
    return data;
}

std::optional<std::vector<unsigned char>> readBinaryFile(const fs::path& path) {
    std::error_code ec;
    // The error_code form means a missing path or a folder yields nullopt instead of an exception.
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Scripts written on Windows name files with backslashes ("res\\icon.png").
fs::path scriptPath(const fs::path& base, std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    fs::path p(name);
    if (p.is_relative()) p = base / p;
    // Example: base /work/res and name sub\icon.png give /work/res/sub/icon.png; an absolute name
    // ignores base.
    return p.lexically_normal();
}

}  // namespace kelvorc
