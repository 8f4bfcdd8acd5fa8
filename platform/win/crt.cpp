// Wide-text number conversions of the C runtime, and the ordinal text comparison.
#include <tchar.h>
#include <windows.h>

#include <locale.h>

#include <cstdlib>
#include <cwctype>
#include <string>

namespace {

// The text's leading run of plain ASCII characters: a number never holds anything else.
std::string AsciiPrefix(const WCHAR* text) {
    std::string s;
    for (; text && *text && *text < 0x80 && s.size() < 512; ++text) s += static_cast<char>(*text);
    return s;
}

// Upper case of one UTF-16 unit by the Unicode tables (the C locale's would know ASCII alone);
// surrogates stay as they are, as in the file system's table of the basic plane.
WCHAR UpperOrdinal(WCHAR c) {
    static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    if (c < 0x80) return c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - 32) : c;
    if (!unicode || (c >= 0xD800 && c <= 0xDFFF)) return c;
    const wint_t upper = towupper_l(c, unicode);
    return upper <= 0xFFFF ? static_cast<WCHAR>(upper) : c;
}

size_t Length(LPCWSTR text, int length) {
    if (!text) return 0;
    if (length >= 0) return static_cast<size_t>(length);
    size_t n = 0;
    while (text[n]) ++n;
    return n;
}

}  // namespace

double _wtof(const WCHAR* text) { return std::strtod(AsciiPrefix(text).c_str(), nullptr); }

int _wtoi(const WCHAR* text) {
    const long v = std::strtol(AsciiPrefix(text).c_str(), nullptr, 10);
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int>(v);
}

int CompareStringOrdinal(LPCWSTR a, int aLength, LPCWSTR b, int bLength, BOOL ignoreCase) {
    const size_t na = Length(a, aLength), nb = Length(b, bLength);
    for (size_t i = 0; i < na && i < nb; ++i) {
        const WCHAR x = ignoreCase ? UpperOrdinal(a[i]) : a[i], y = ignoreCase ? UpperOrdinal(b[i]) : b[i];
        if (x != y) return x < y ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
    }
    return na == nb ? CSTR_EQUAL : na < nb ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
}
