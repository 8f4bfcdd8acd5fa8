// INI files through the private-profile calls: how sections, keys, values and defaults are found,
// how a value is cut to the buffer, and how writes change the file or fail.
#include <afxwin.h>
#include <win/profile.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "test_support.h"

namespace fs = std::filesystem;

namespace {

class Profile : public testing::Test {
protected:
    void SetUp() override {
        // Each test gets its own folder named after the test, so the files of tests never meet.
        m_dir = kelvotest::TempDir(testing::UnitTest::GetInstance()->current_test_info()->name());
        m_path = CString((fs::path(m_dir) / "test.ini").string().c_str());
    }
    // Binary mode writes the bytes exactly as given, including UTF-16 text and both line-end
    // styles.
    void Write(const std::string& bytes) { std::ofstream(fs::path(m_dir) / "test.ini", std::ios::binary) << bytes; }
    // Gives nullopt when no file exists, else its bytes unchanged for a byte-for-byte compare.
    std::optional<std::string> Text() {
        std::ifstream in(fs::path(m_dir) / "test.ini", std::ios::binary);
        if (!in) return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The value as read into a zero-filled buffer of the given size, with the call's answer.
    std::pair<std::string, DWORD> Read(LPCWSTR section, LPCWSTR key, LPCWSTR def, DWORD size = 260) {
        // One extra slot beyond the size handed to the call holds a '#' sentinel, which catches
        // any write past the buffer.
        std::vector<WCHAR> buffer(size + 1, 0);
        buffer[size] = u'#';  // must stay untouched
        DWORD n = GetPrivateProfileStringW(section, key, def, buffer.data(), size, m_path);
        EXPECT_EQ(buffer[size], u'#') << "written past the buffer";
        // Converted to UTF-8 so that it compares with the narrow expected strings.
        return {CString(buffer.data()).ToUtf8(), n};
    }

    std::string m_dir;
    CString m_path;
};

TEST_F(Profile, ReadingAValue) {
    const std::string v300(300, 'v');
    struct Case {
        const char* name;
        std::optional<std::string> file;  // nullopt: no file
        LPCWSTR section;
        LPCWSTR key;
        LPCWSTR def;
        DWORD size;
        std::string value;
    };
    // A value between one pair of quotes keeps its inner blanks, and an empty value wins over the
    // default. Only the first of two equal keys counts. A size of 260 leaves 259 characters plus
    // the terminator, and a size of 4 cuts abcdef to abc.
    const Case cases[] = {
        {"no file gives the default", std::nullopt, u"s", u"dir", u"C:\\Default", 260, "C:\\Default"},
        {"the value", "[s]\r\ndir=C:\\A\r\n", u"s", u"dir", u"def", 260, "C:\\A"},
        {"section and key in any case", "[Setup Directory]\r\nDir=x\r\n", u"setup DIRECTORY", u"DIR", u"def", 260, "x"},
        {"blanks around names and value", "  [s]  \r\n  dir  =  a b  \r\n", u"s", u"dir", u"def", 260, "a b"},
        {"one pair of double quotes", "[s]\r\ndir=\"  q  \"\r\n", u"s", u"dir", u"def", 260, "  q  "},
        {"one pair of single quotes", "[s]\r\ndir='q'\r\n", u"s", u"dir", u"def", 260, "q"},
        {"empty value is no default", "[s]\r\ndir=\r\n", u"s", u"dir", u"def", 260, ""},
        {"key of another section", "[t]\r\ndir=x\r\n[s]\r\nother=y\r\n", u"s", u"dir", u"def", 260, "def"},
        {"key of the next section", "[s]\r\n[t]\r\ndir=x\r\n", u"s", u"dir", u"def", 260, "def"},
        {"commented key", "[s]\r\n;dir=x\r\n", u"s", u"dir", u"def", 260, "def"},
        {"first of two keys", "[s]\r\ndir=1\r\ndir=2\r\n", u"s", u"dir", u"def", 260, "1"},
        {"default loses its trailing blanks", std::nullopt, u"s", u"dir", u"d  ", 260, "d"},
        {"no default", std::nullopt, u"s", u"dir", nullptr, 260, ""},
        {"300 characters cut to 259", "[s]\r\ndir=" + v300 + "\r\n", u"s", u"dir", u"def", 260, v300.substr(0, 259)},
        {"default cut as well", std::nullopt, u"s", u"dir", u"abcdef", 4, "abc"},
        {"lines ending in LF only", "[s]\ndir=lf\n", u"s", u"dir", u"def", 260, "lf"},
        {"UTF-8 text", "[s]\r\ndir=C:\\Daten\\Spannmittel f\xc3\xbcr Fr\xc3\xa4sen\r\n", u"s", u"dir", u"def", 260,
         "C:\\Daten\\Spannmittel für Fräsen"},
        {"UTF-16 file", std::string("\xff\xfe[\0s\0]\0\r\0\n\0d\0i\0r\0=\0\xfc\0\r\0\n\0", 26), u"s", u"dir", u"def",
         260, "ü"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no file, and writes one only when the case gives one.
        fs::remove(fs::path(m_dir) / "test.ini");
        if (c.file) Write(*c.file);
        auto [value, answer] = Read(c.section, c.key, c.def, c.size);
        EXPECT_EQ(value, c.value);
        // The answer counts the UTF-16 characters copied, without the terminator, so ü counts 1
        // although UTF-8 spends 2 bytes on it.
        EXPECT_EQ(answer, CString(c.value.c_str()).GetLength());
    }
}

TEST_F(Profile, ListsOfSectionsAndKeys) {
    Write("[a]\r\nx=1\r\ny=2\r\n[b]\r\n");
    WCHAR buffer[16];
    // A null section lists the section names, each ended by a zero, with one more zero at the end;
    // the answer 4 counts a, 0, b and 0.
    EXPECT_EQ(GetPrivateProfileStringW(nullptr, nullptr, u"", buffer, 16, m_path), 4u);
    EXPECT_EQ(std::u16string(buffer, 5), std::u16string(u"a\0b\0\0", 5));
    // Section A finds [a] regardless of case, and a null key lists that section's keys.
    EXPECT_EQ(GetPrivateProfileStringW(u"A", nullptr, u"", buffer, 16, m_path), 4u);
    EXPECT_EQ(std::u16string(buffer, 5), std::u16string(u"x\0y\0\0", 5));
    // Too small: cut, with two terminators at the end, and the answer is size - 2.
    EXPECT_EQ(GetPrivateProfileStringW(u"a", nullptr, u"", buffer, 3, m_path), 1u);
    EXPECT_EQ(std::u16string(buffer, 3), std::u16string(u"x\0\0", 3));
}

TEST_F(Profile, WritingAValue) {
    struct Case {
        const char* name;
        std::optional<std::string> before;
        LPCWSTR section;
        LPCWSTR key;
        LPCWSTR value;
        std::string after;
    };
    // A changed key keeps the section's own spelling [S] and the comment line. A new key goes
    // after the last entry of its section, before the next header. A null value deletes the key, a
    // null key deletes the whole section, and a file with a UTF-16 byte-order mark is written back
    // in UTF-16.
    const Case cases[] = {
        {"a new file", std::nullopt, u"setup directory", u"dir", u"C:\\Fix", "[setup directory]\r\ndir=C:\\Fix\r\n"},
        {"a key changed in place, its section found in any case", "; note\r\n[S]\r\ndir=old\r\nx=1\r\n[t]\r\ndir=t\r\n", u"s",
         u"dir", u"new", "; note\r\n[S]\r\ndir=new\r\nx=1\r\n[t]\r\ndir=t\r\n"},
        {"a new key after the section's last entry", "[s]\r\nx=1\r\n[t]\r\n", u"s", u"dir", u"v",
         "[s]\r\nx=1\r\ndir=v\r\n[t]\r\n"},
        {"a new section at the end", "[t]\r\nx=1\r\n", u"s", u"dir", u"v", "[t]\r\nx=1\r\n[s]\r\ndir=v\r\n"},
        {"an empty value", "[s]\r\ndir=old\r\n", u"s", u"dir", u"", "[s]\r\ndir=\r\n"},
        {"no value removes the key", "[s]\r\ndir=old\r\nx=1\r\n", u"s", u"dir", nullptr, "[s]\r\nx=1\r\n"},
        {"no key removes the section", "[s]\r\ndir=old\r\n[t]\r\nx=1\r\n", u"s", nullptr, nullptr, "[t]\r\nx=1\r\n"},
        {"text as UTF-8", std::nullopt, u"s", u"dir", u"für", "[s]\r\ndir=f\xc3\xbcr\r\n"},
        {"a UTF-16 file stays UTF-16", std::string("\xff\xfe[\0s\0]\0\r\0\n\0", 12), u"s", u"k", u"\u00fc",
         std::string("\xff\xfe[\0s\0]\0\r\0\n\0k\0=\0\xfc\0\r\0\n\0", 22)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(fs::path(m_dir) / "test.ini");
        if (c.before) Write(*c.before);
        // Every case must succeed, and the whole file must then match byte for byte.
        EXPECT_TRUE(WritePrivateProfileStringW(c.section, c.key, c.value, m_path));
        EXPECT_EQ(Text(), c.after);
    }
}

TEST_F(Profile, WritesThatFail) {
    struct Case {
        const char* name;
        CString path;
        DWORD error;
    };
    // 260 characters plus .ini puts the full path well past 260.
    const std::string longName = std::string(260, 'n') + ".ini";
    const Case cases[] = {
        {"missing folder", CString((fs::path(m_dir) / "Kelvo" / "fixtures.ini").string().c_str()), ERROR_PATH_NOT_FOUND},
        {"path of 260 characters or more", CString((fs::path(m_dir) / longName).string().c_str()),
         ERROR_FILENAME_EXCED_RANGE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(WritePrivateProfileStringW(u"s", u"dir", u"v", c.path));
        EXPECT_EQ(GetLastError(), c.error);
        WCHAR buffer[8];
        // Reading from the path that could not be written still returns the default.
        GetPrivateProfileStringW(u"s", u"dir", u"def", buffer, 8, c.path);
        EXPECT_EQ(CString(buffer).ToUtf8(), "def");
    }
    // Neither failed write left a file or folder behind.
    EXPECT_TRUE(fs::is_empty(m_dir));
}

TEST_F(Profile, ReadingANumber) {
    // Leading blanks and trailing non-digits are skipped (" 42 " gives 42, 12abc gives 12). Text
    // with no digits gives 0 rather than the default, and only a missing key gives the default 5.
    Write("[s]\r\nn= 42 \r\nx=12abc\r\nw=abc\r\n");
    struct Case {
        LPCWSTR key;
        UINT value;
    };
    const Case cases[] = {{u"n", 42}, {u"x", 12}, {u"w", 0}, {u"missing", 5}};
    for (const auto& c : cases) EXPECT_EQ(GetPrivateProfileIntW(u"s", c.key, 5, m_path), c.value);
}

}  // namespace
