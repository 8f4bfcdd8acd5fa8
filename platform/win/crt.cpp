// Wide-text number conversions of the C runtime.
#include <tchar.h>

#include <cstdlib>
#include <string>

namespace {

// The text's leading run of plain ASCII characters: a number never holds anything else.
std::string AsciiPrefix(const WCHAR* text) {
    std::string s;
    for (; text && *text && *text < 0x80 && s.size() < 512; ++text) s += static_cast<char>(*text);
    return s;
}

}  // namespace

double _wtof(const WCHAR* text) { return std::strtod(AsciiPrefix(text).c_str(), nullptr); }

int _wtoi(const WCHAR* text) {
    const long v = std::strtol(AsciiPrefix(text).c_str(), nullptr, 10);
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int>(v);
}
