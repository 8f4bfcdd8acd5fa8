// CString::Format and friends: the Windows printf rules of a wide format.
#include <afxwin.h>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "win/restable.h"

namespace {

// The test program carries a string table of its own, as the host program does, so that
// Format(UINT id, ...) finds its format through MFC's current resource handle.
constexpr UINT kLevelFormatId = 61001;
// No entry in kStrings has this id, so Format with it finds no format.
constexpr UINT kMissingId = 61999;

// Type 6 is RT_STRING, and 7 is the length in characters of "%s - %d".
const KelvoResEntry kStrings[] = {
    {6, nullptr, static_cast<int>(kLevelFormatId), 0, u"%s - %d", 7},
};
const KelvoResTable kTable = {kStrings, 1};

}  // namespace

// C linkage keeps the exported name unmangled.
extern "C" KELVO_EXPORT const KelvoResTable* KelvoResourceTable() { return &kTable; }

namespace {

// Comparing UTF-8 copies makes gtest print readable text when a case fails.
std::string Utf8(const CString& s) { return s.ToUtf8(); }

struct FormatCase {
    const char* name;
    std::function<CString()> format;
    const char16_t* expected;
};

template <typename... Args>
std::function<CString()> F(LPCWSTR format, Args... args) {
    // The lambda copies the format pointer and the arguments, so Format runs only when the case's
    // test calls it. Any pointer argument must still be valid at that time.
    return [=] {
        CString s;
        s.Format(format, args...);
        return s;
    };
}

// Without a terminator: a precision must stop the read (the sanitizer build catches a read beyond).
const char16_t kUnterminatedWide[3] = {u'a', u'b', u'c'};
// Neither array ends in a NUL, so only the precisions in "precision_bounds_the_read" keep the
// reads inside them.
const char kUnterminatedNarrow[3] = {'x', 'y', 'z'};

// Some worked values: %u of -1 gives 2^32-1 = 4294967295; %hd of 65537 keeps the low 16 bits,
// giving 1; %ld of -1 as LONG gives ffffffff; %p pads 0xBEEF to 16 upper-case hex digits; %S reads
// UTF-8.
const FormatCase kFormatCases[] = {
    {"wide_s", F(u"[%s]", u"abc"), u"[abc]"},
    {"narrow_S_is_utf8", F(u"%S!", "Gr\xC3\xB6\xC3\x9F" "e"), u"Größe!"},
    {"hs_narrow_ls_wide", F(u"%hs/%ls", "n", u"w"), u"n/w"},
    {"null_s", F(u"<%s>", static_cast<LPCWSTR>(nullptr)), u"<(null)>"},
    {"null_S", F(u"<%S>", static_cast<const char*>(nullptr)), u"<(null)>"},
    {"s_precision_cuts", F(u"%.2s", u"abcdef"), u"ab"},
    {"precision_bounds_the_read", F(u"%.2s|%.2S", kUnterminatedWide, kUnterminatedNarrow), u"ab|xy"},
    {"s_width_right", F(u"[%5s]", u"ab"), u"[   ab]"},
    {"s_width_left", F(u"[%-10s]", u"ab"), u"[ab        ]"},
    {"c_wide_char", F(u"%c%c", static_cast<int>(u'Z'), static_cast<int>(u'Ω')), u"ZΩ"},
    {"d_negative", F(u"%d", -42), u"-42"},
    {"i_like_d", F(u"%i", 17), u"17"},
    {"u_of_minus_one", F(u"%u", -1), u"4294967295"},
    {"x_lower_X_upper", F(u"%x %X", 255, 255), u"ff FF"},
    {"x_zero_padded", F(u"%02x", 5), u"05"},
    {"rgb_hex", F(u"#%02x%02x%02x", 255, 128, 0), u"#ff8000"},
    {"o_octal", F(u"%o", 8), u"10"},
    {"alt_hex", F(u"%#x", 255), u"0xff"},
    {"ld_is_32_bit", F(u"%ld %lx", static_cast<LONG>(-5), static_cast<LONG>(-1)), u"-5 ffffffff"},
    {"hd_is_short", F(u"%hd", 65537), u"1"},
    {"lld_64_bit", F(u"%lld", static_cast<LONGLONG>(-9000000000LL)), u"-9000000000"},
    {"I64d_64_bit", F(u"%I64d", static_cast<LONGLONG>(-9000000000LL)), u"-9000000000"},
    {"I64u_max", F(u"%I64u", static_cast<ULONGLONG>(~0ULL)), u"18446744073709551615"},
    {"Iu_size_t", F(u"%Iu", static_cast<size_t>(5000000000ULL)), u"5000000000"},
    {"zu_size_t", F(u"%zu", static_cast<size_t>(5000000000ULL)), u"5000000000"},
    {"f_default_six", F(u"%f", 1.5), u"1.500000"},
    {"f_three_decimals", F(u"%.3f", 3.14159), u"3.142"},
    {"f_plus_sign", F(u"%+.3f|%+.3f", 45.0, -30.0), u"+45.000|-30.000"},
    {"f_width_precision", F(u"[%5.2f]", 3.14159), u"[ 3.14]"},
    {"e_exponent", F(u"%e", 12345.678), u"1.234568e+04"},
    {"g_short_and_long", F(u"%g %g", 0.0001, 1e20), u"0.0001 1e+20"},
    {"star_width", F(u"[%*d]", 5, 42), u"[   42]"},
    {"negative_star_width_left", F(u"[%*d]", -4, 7), u"[7   ]"},
    {"star_precision", F(u"%.*f", 2, 1.0), u"1.00"},
    {"negative_star_precision_ignored", F(u"%.*f", -1, 1.0), u"1.000000"},
    {"zero_pad_negative", F(u"%05d", -42), u"-0042"},
    {"space_flag", F(u"[% d]", 5), u"[ 5]"},
    {"percent", F(u"100%%"), u"100%"},
    {"p_sixteen_upper_hex", F(u"%p", reinterpret_cast<void*>(0xBEEF)), u"000000000000BEEF"},
    {"format_that_builds_format", F(u"%%0%dd", 3), u"%03d"},
    {"args_after_wide_string", F(u"%s - %d", u"Level", 12), u"Level - 12"},
    {"degree_sign_passes", F(u"%s_error %.3f°", u"Top", 3.14159), u"Top_error 3.142°"},
};

// This makes gtest print a failing case by its name instead of by its bytes.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class FormatTable : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatTable, GivesWindowsText) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(Utf8(c.format()), Utf8(CString(c.expected)));
}

INSTANTIATE_TEST_SUITE_P(Conversions, FormatTable, ::testing::ValuesIn(kFormatCases),
                         [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

TEST(CStringFormat, OutputIsNotLimitedByAnyBuffer) {
    CString big(u'x', 10000);
    CString s;
    s.Format(u"%s|%-5000d|%.300f", static_cast<LPCWSTR>(big), 7, 1.0);
    // The expected length adds up as 10000 x's, a bar, 5000 for "7" left-justified in its width, a
    // bar, and "1." with 300 zeros (302).
    ASSERT_EQ(s.GetLength(), 10000 + 1 + 5000 + 1 + 302);
    // At 10000 come the bar, the 7 and the first space of its padding.
    EXPECT_EQ(s.Mid(10000, 3), CString(u"|7 "));
    EXPECT_EQ(s.Right(4), CString(u"0000"));
}

TEST(CStringFormat, MayUseItsOwnTextAsArgumentAndAppendFormatKeepsThePrefix) {
    CString s(u"abc");
    // The string is passed as both of its own arguments, so Format has to read them before it
    // replaces its text.
    s.Format(u"%s-%s", static_cast<LPCWSTR>(s), static_cast<LPCWSTR>(s));
    EXPECT_EQ(s, CString(u"abc-abc"));

    s.AppendFormat(u"+%d%s", 5, u"z");
    EXPECT_EQ(s, CString(u"abc-abc+5z"));
}

TEST(CStringFormat, RejectsFormatsItCannotFormat) {
    // The three inputs are an unknown conversion, a lone trailing %, and %n, which would write
    // through its argument. Each must throw and leave both s and dummy untouched.
    for (LPCWSTR bad : {u"%k", u"trailing %", u"%n"}) {
        CString s(u"unchanged");
        int dummy = 0;
        bool threw = false;
        try {
            s.Format(bad, &dummy);
        } catch (CInvalidArgException* e) {
            threw = true;
            // MFC exceptions are thrown as pointers and must be freed with Delete.
            e->Delete();
        }
        EXPECT_TRUE(threw) << CString(bad).ToUtf8();
        EXPECT_EQ(s, CString(u"unchanged"));
        EXPECT_EQ(dummy, 0);
    }
}

TEST(CStringFormat, ResourceFormatComesFromTheCurrentResourceHandle) {
    CString s;
    s.Format(kLevelFormatId, u"Electrode", 12);
    EXPECT_EQ(s, CString(u"Electrode - 12"));

    s.Format(kMissingId, u"Electrode", 12);
    // A missing id empties s, even though it held text just before.
    EXPECT_TRUE(s.IsEmpty());
}

}  // namespace

TEST(Utf8ToUtf16, DamagedSequencesGiveOneReplacementAndLoseNothingAfter) {
    // In these cases, "\xF0" followed by "ab" is one four-byte lead whose next two bytes are not
    // continuation bytes. It yields one replacement, and the a and b that follow are kept.
    const struct {
        const char* utf8;
        std::u16string utf16;
    } cases[] = {
        {"\xC3\xA4" "b", u"\u00E4b"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xF0" "ab", u"\uFFFDab"},            // a four-byte lead with two bytes left
        {"\xE2" "AB", u"\uFFFDAB"},
        {"x\xC3", u"x\uFFFD"},
        {"\xC0\x80z", u"\uFFFD\uFFFDz"},        // an over-long NUL stays out
        {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},  // an over-long '/'
        {"\xED\xA0\x80!", u"\uFFFD!"},          // a surrogate
        {"\xFF\xFE", u"\uFFFD\uFFFD"},
    };
    for (const auto& c : cases) EXPECT_EQ(KelvoUtf8ToUtf16(c.utf8), c.utf16) << c.utf8;
}

// The ordinal comparison that tells file names apart as the file system does: upper-cased by the
// Unicode tables one character for one, never by a language's rules.
TEST(CompareStringOrdinal, IgnoringCaseComparesAsFileNamesCompare) {
    // An aLength of -1 means the text ends at its NUL. The case with 3 compares only "Jaw" of
    // "JawX".
    struct Case {
        const char16_t* a;
        int aLength;
        const char16_t* b;
        BOOL ignoreCase;
        int result;
    } cases[] = {
        {u"Core.stl", -1, u"CORE.STL", TRUE, CSTR_EQUAL},
        {u"Core.stl", -1, u"CORE.STL", FALSE, CSTR_GREATER_THAN},
        {u"\u00C4rmel", -1, u"\u00E4RMEL", TRUE, CSTR_EQUAL},
        {u"\u03A3\u03B1", -1, u"\u03C3\u0391", TRUE, CSTR_EQUAL},
        {u"stra\u00DFe", -1, u"STRASSE", TRUE, CSTR_GREATER_THAN},  // no expansion of one into two
        {u"a", -1, u"B", TRUE, CSTR_LESS_THAN},
        {u"a", -1, u"B", FALSE, CSTR_GREATER_THAN},
        {u"Jaw", -1, u"Jaw (level 2)", TRUE, CSTR_LESS_THAN},
        {u"JawX", 3, u"jaw", TRUE, CSTR_EQUAL},
    };
    // Case-sensitive "a" (0x61) is greater than "B" (0x42), while ignoring case A < B. The letter
    // ß (U+00DF) upper-cases to itself, so it stays greater than 'S'.
    for (const auto& c : cases) {
        SCOPED_TRACE(KelvoUtf16ToUtf8(c.a) + " / " + KelvoUtf16ToUtf8(c.b));
        EXPECT_EQ(CompareStringOrdinal(c.a, c.aLength, c.b, -1, c.ignoreCase), c.result);
        // CSTR_LESS_THAN, CSTR_EQUAL and CSTR_GREATER_THAN are 1, 2 and 3, so 4 - result swaps
        // less and greater and keeps equal.
        EXPECT_EQ(CompareStringOrdinal(c.b, -1, c.a, c.aLength, c.ignoreCase), 4 - c.result) << "the other way round";
    }
}
