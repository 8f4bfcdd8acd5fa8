// INI files: GetPrivateProfileStringW and WritePrivateProfileStringW over real files.
#include <afxwin.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "win/pathconv.h"

namespace {

// Lines are stored without terminators. wide makes Save write UTF-16LE again, and exists records
// whether the file could be opened.
struct IniFile {
    std::vector<std::u16string> lines;
    bool wide = false;  // UTF-16LE with a byte-order mark
    bool exists = false;
};

// Only space and tab count as blanks; other whitespace stays part of names and values.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string Trim(std::u16string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && IsBlank(s[a])) ++a;
    while (b > a && IsBlank(s[b - 1])) --b;
    return std::u16string(s.substr(a, b - a));
}

// Lowercases ASCII A–Z, and U+00C0..U+00DE apart from U+00D7, by adding 0x20; for example U+00C9
// becomes U+00E9. Every other character is left as it is.
char16_t Fold(char16_t c) {
    if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c - u'A' + u'a');
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 0x20);
    return c;
}

// Names of different length never match.
bool SameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

// A null path, or one of MAX_PATH characters or more, is refused.
bool PathFits(LPCWSTR file) { return file && KelvoWcslen(file) < MAX_PATH; }

// A refused or unopenable path gives no lines and exists false. After an FF FE mark, bytes are
// read as UTF-16LE pairs and an odd last byte is dropped. Otherwise the text is read as UTF-8,
// skipping an optional EF BB BF mark.
IniFile Load(LPCWSTR file) {
    IniFile ini;
    if (!PathFits(file)) return ini;
    std::ifstream in(KelvoNativePath(file), std::ios::binary);
    if (!in) return ini;
    ini.exists = true;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::u16string text;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        ini.wide = true;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    } else {
        size_t start = bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
        text = KelvoUtf8ToUtf16(std::string_view(bytes).substr(start));
    }
    // Splits on '\n' and drops a trailing '\r'. The empty piece after a final newline is not
    // stored, but blank lines in the middle are. For example, "a\r\n\r\nb\n" gives "a", "", "b",
    // and empty text gives no lines.
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find(u'\n', pos);
        if (end == std::u16string::npos) end = text.size();
        std::u16string line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == u'\r') line.pop_back();
        if (end < text.size() || !line.empty()) ini.lines.push_back(line);
        pos = end + 1;
    }
    return ini;
}

// Every line, including the last, is written with CRLF. Wide files get FF FE and UTF-16LE; all
// others are written as UTF-8 without a mark, even if one was read. An open failure maps ENOENT to
// ERROR_PATH_NOT_FOUND and anything else to ERROR_ACCESS_DENIED; a failed write or close gives
// ERROR_ACCESS_DENIED.
bool Save(const IniFile& ini, LPCWSTR file) {
    if (!PathFits(file)) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    std::u16string text;
    for (const auto& line : ini.lines) text += line + u"\r\n";
    std::string bytes;
    if (ini.wide) {
        bytes = "\xFF\xFE";
        for (char16_t c : text) {
            bytes.push_back(static_cast<char>(c & 0xFF));
            bytes.push_back(static_cast<char>(c >> 8));
        }
    } else {
        bytes = KelvoUtf16ToUtf8(text);
    }
    std::ofstream out(KelvoNativePath(file), std::ios::binary | std::ios::trunc);
    if (!out) {
        SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
        return false;
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

// The section name of a "[name]" line.
std::optional<std::u16string> SectionOf(const std::u16string& line) {
    // The name runs to the first ']' and is trimmed; without a ']' the rest of the line is used.
    // For example, "  [ Main ] x" gives "Main".
    std::u16string t = Trim(line);
    if (t.empty() || t[0] != u'[') return std::nullopt;
    size_t close = t.find(u']');
    return Trim(std::u16string_view(t).substr(1, close == std::u16string::npos ? std::u16string::npos : close - 1));
}

// Only ';' starts a comment line.
bool IsComment(const std::u16string& line) {
    std::u16string t = Trim(line);
    return !t.empty() && t[0] == u';';
}

// Key and value of a "key=value" line; a line without '=' is a key without value.
std::optional<std::pair<std::u16string, std::u16string>> EntryOf(const std::u16string& line) {
    // Key and value are trimmed, and one pair of matching quotes around the value is removed. For
    // example, `name = "a b"` gives ("name", "a b"), and "=x" gives an empty key.
    if (IsComment(line) || SectionOf(line)) return std::nullopt;
    std::u16string t = Trim(line);
    if (t.empty()) return std::nullopt;
    size_t eq = t.find(u'=');
    if (eq == std::u16string::npos) return std::make_pair(t, std::u16string());
    std::u16string value = Trim(std::u16string_view(t).substr(eq + 1));
    if (value.size() >= 2 && (value[0] == u'"' || value[0] == u'\'') && value.back() == value[0])
        value = value.substr(1, value.size() - 2);
    return std::make_pair(Trim(std::u16string_view(t).substr(0, eq)), value);
}

// [first, last) of the lines of the first section of that name, first being its header; nullopt when missing.
std::optional<std::pair<size_t, size_t>> FindSection(const IniFile& ini, std::u16string_view section) {
    // A section runs to the next header or to the end of the file. Only the first section with a
    // matching name is found; later ones with that name are never reached.
    for (size_t i = 0; i < ini.lines.size(); ++i) {
        auto name = SectionOf(ini.lines[i]);
        if (!name || !SameName(*name, section)) continue;
        size_t end = i + 1;
        while (end < ini.lines.size() && !SectionOf(ini.lines[end])) ++end;
        return std::make_pair(i, end);
    }
    return std::nullopt;
}

// The search starts after the header; the first matching key wins, and comments never match.
std::optional<size_t> FindKey(const IniFile& ini, std::pair<size_t, size_t> range, std::u16string_view key) {
    for (size_t i = range.first + 1; i < range.second; ++i) {
        auto entry = EntryOf(ini.lines[i]);
        if (entry && SameName(entry->first, key)) return i;
    }
    return std::nullopt;
}

// The caller must pass a size of at least 1; at most size-1 characters are copied, followed by a
// terminator.
DWORD CopyOut(const std::u16string& text, LPWSTR buffer, DWORD size) {
    size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
    std::copy_n(text.begin(), n, buffer);
    buffer[n] = 0;
    return static_cast<DWORD>(n);
}

// A series of terminated names ending in an empty one, cut to the buffer as Windows cuts it.
DWORD CopyList(const std::vector<std::u16string>& names, LPWSTR buffer, DWORD size) {
    // When the full list fits, it is copied whole. Otherwise size-2 characters are copied and
    // followed by two NULs. For example, names "a" and "bc" make "a\0bc\0"; with size 4 the buffer
    // gets a,\0,\0,\0 and 2 is returned.
    if (size < 2) {
        buffer[0] = 0;
        return 0;
    }
    std::u16string all;
    for (const auto& n : names) {
        all += n;
        all.push_back(0);
    }
    if (all.size() + 1 <= size) {
        std::copy(all.begin(), all.end(), buffer);
        buffer[all.size()] = 0;
        return static_cast<DWORD>(all.size());
    }
    std::copy_n(all.begin(), size - 2, buffer);
    buffer[size - 2] = 0;
    buffer[size - 1] = 0;
    return size - 2;
}

}  // namespace

extern "C" {

// A null section lists the section names, and a null key lists the keys of that section, which is
// an empty list if it is missing. Otherwise one value is returned. A missing file reads as empty.
DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR def, LPWSTR buffer, DWORD size, LPCWSTR file) {
    if (!buffer || size == 0) return 0;
    IniFile ini = Load(file);
    if (!section) {
        std::vector<std::u16string> names;
        for (const auto& line : ini.lines)
            if (auto name = SectionOf(line)) names.push_back(*name);
        return CopyList(names, buffer, size);
    }
    auto range = FindSection(ini, section);
    if (!key) {
        std::vector<std::u16string> names;
        if (range)
            for (size_t i = range->first + 1; i < range->second; ++i)
                if (auto entry = EntryOf(ini.lines[i])) names.push_back(entry->first);
        return CopyList(names, buffer, size);
    }
    if (range) {
        if (auto line = FindKey(ini, *range, key)) {
            // GetPrivateProfileIntW uses this last error to tell a present key from the default.
            SetLastError(ERROR_SUCCESS);
            return CopyOut(EntryOf(ini.lines[*line])->second, buffer, size);
        }
    }
    // A null default counts as empty, and trailing blanks of the default are cut.
    std::u16string fallback = def ? def : u"";
    while (!fallback.empty() && IsBlank(fallback.back())) fallback.pop_back();
    SetLastError(ERROR_FILE_NOT_FOUND);
    return CopyOut(fallback, buffer, size);
}

// A null key removes the whole section, from its header up to the next header. A null value
// removes the key's line. Deleting something absent returns TRUE without writing.
BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file) {
    if (!section || !file) return FALSE;
    if (!PathFits(file)) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return FALSE;
    }
    IniFile ini = Load(file);
    auto range = FindSection(ini, section);
    if (!key) {
        if (!range) return TRUE;
        ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(range->first),
                        ini.lines.begin() + static_cast<std::ptrdiff_t>(range->second));
        return Save(ini, file) ? TRUE : FALSE;
    }
    constexpr size_t kNone = static_cast<size_t>(-1);
    size_t line = kNone;
    if (range)
        if (auto found = FindKey(ini, *range, key)) line = *found;
    if (!value) {
        if (line == kNone) return TRUE;
        ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(line));
        return Save(ini, file) ? TRUE : FALSE;
    }
    // Written as key=value with no spaces; a replaced line loses its old spacing and quotes.
    std::u16string entry = std::u16string(key) + u"=" + value;
    if (line != kNone) {
        ini.lines[line] = entry;
    } else if (range) {
        // After the section's last line that is not blank.
        size_t at = range->second;
        while (at > range->first + 1 && Trim(ini.lines[at - 1]).empty()) --at;
        // The insert point moves back over trailing blank lines. With lines header, "a=1", "",
        // next header, the new entry goes at index 2, so the blank line still separates the
        // sections.
        ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
    } else {
        // A missing section is added at the end of the file, with the section name as given.
        ini.lines.push_back(u"[" + std::u16string(section) + u"]");
        ini.lines.push_back(entry);
    }
    return Save(ini, file) ? TRUE : FALSE;
}

// Only section and key are checked here; a null file falls through to a lookup that finds nothing,
// which gives def.
UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT def, LPCWSTR file) {
    WCHAR buffer[64];
    if (!section || !key) return static_cast<UINT>(def);
    GetPrivateProfileStringW(section, key, nullptr, buffer, 64, file);
    // A key that is present but empty gives 0, not def.
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return static_cast<UINT>(def);
    const WCHAR* p = buffer;
    bool negative = *p == u'-';
    if (*p == u'-' || *p == u'+') ++p;
    long long v = 0;
    while (*p >= u'0' && *p <= u'9' && v < 0xFFFFFFFFLL) v = v * 10 + (*p++ - u'0');
    return static_cast<UINT>(negative ? -v : v);
}

}  // extern "C"
