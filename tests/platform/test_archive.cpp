// CFile and CArchive against real files: byte layout, end-of-file handling, open failures, sharing.
#include <afxwin.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "test_support.h"

namespace fs = std::filesystem;

// The largest single allocation while a test watches, to prove that a damaged length allocates nothing.
namespace {
// Set only around the read being measured, so allocations by gtest or by the test's own setup are
// not counted.
std::atomic<bool> g_watchAllocations{false};
// Largest size requested through operator new while watching; reset to 0 before each watched read.
std::atomic<size_t> g_largestAllocation{0};
}  // namespace

// Replaces the global operator new for the whole test program, so every allocation, the archive's
// included, passes through here: it records the size while watching, then allocates with malloc.
[[gnu::noinline]] void* operator new(size_t size) {
    if (g_watchAllocations.load(std::memory_order_relaxed)) {
        size_t seen = g_largestAllocation.load(std::memory_order_relaxed);
        // compare_exchange_weak reloads seen when it fails, so the loop retries until the stored
        // maximum is at least size, even if another thread raised it meanwhile or the exchange
        // failed spuriously.
        while (size > seen && !g_largestAllocation.compare_exchange_weak(seen, size)) {
        }
    }
    // malloc(0) may return null, so zero bytes are requested as one, keeping a zero-size new from
    // throwing; a real failure throws bad_alloc as operator new must.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Kept out of line: inlined into a caller, GCC takes the pair for a mismatched new and free.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
// The sized form is replaced too, so both deletes release with free what this new took from
// malloc.
[[gnu::noinline]] void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

using Bytes = std::vector<uint8_t>;

constexpr UINT kStoreFlags = CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive;  // 0x1012
constexpr UINT kLoadFlags = CFile::modeRead | CFile::shareExclusive;                             // 0x10

CString Wide(const fs::path& p) { return CString(p.string().c_str()); }

// Runs body and returns the cause of a CArchiveException it throws, deleting the exception object
// since these are thrown by pointer; -1 means nothing was thrown, and any other exception passes
// through.
int ArchiveCause(const std::function<void()>& body) {
    try {
        body();
    } catch (CArchiveException* e) {
        int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return -1;
}

// Like ArchiveCause, for CFileException.
int FileCause(const std::function<void()>& body) {
    try {
        body();
    } catch (CFileException* e) {
        int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return -1;
}

class FileTest : public ::testing::Test {
protected:
    // Each test gets a folder named after its suite and test; parameterized tests have '/' in
    // their names, which would otherwise create nested folders.
    void SetUp() override {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        std::replace(name.begin(), name.end(), '/', '.');
        dir_ = kelvotest::TempDir(name);
    }
    // Removes the folder with everything the test wrote into it.
    void TearDown() override { fs::remove_all(dir_); }

    fs::path Path(const char* name) const { return dir_ / name; }

    void WriteBytes(const fs::path& p, const Bytes& bytes) const {
        // trunc makes a file written earlier in the same test hold only the new bytes.
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    Bytes ReadBytes(const fs::path& p) const {
        std::ifstream in(p, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // What an archive in store mode writes through a 4096-byte buffer.
    Bytes Stored(const std::function<void(CArchive&)>& body, int bufferSize = 4096) {
        fs::path p = Path("stored.bin");
        CFile file;
        // EXPECT rather than ASSERT because a function that returns a value cannot use gtest's
        // fatal assertions.
        EXPECT_TRUE(file.Open(Wide(p), kStoreFlags));
        file.SeekToBegin();
        CArchive ar(&file, CArchive::store, bufferSize);
        body(ar);
        // The archive is closed first so its buffer reaches the file before the file is closed and
        // read back.
        ar.Close();
        file.Close();
        return ReadBytes(p);
    }

    // Loads from a file holding these bytes, the way the modules open their archive files.
    void Load(const Bytes& bytes, const std::function<void(CArchive&)>& body, int bufferSize = 4096) {
        fs::path p = Path("load.bin");
        WriteBytes(p, bytes);
        CFile file;
        ASSERT_TRUE(file.Open(Wide(p), kLoadFlags));
        file.SeekToBegin();
        CArchive ar(&file, CArchive::load, bufferSize);
        body(ar);
        ar.Close();
        file.Close();
    }

    fs::path dir_;
};

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& b : parts) all.insert(all.end(), b.begin(), b.end());
    return all;
}

Bytes Utf16Le(const std::u16string& s) {
    Bytes b;
    for (char16_t c : s) {
        // Low byte first, the little-endian UTF-16 order the archive writes.
        b.push_back(static_cast<uint8_t>(c & 0xFF));
        b.push_back(static_cast<uint8_t>(c >> 8));
    }
    return b;
}

// A text of n units with a letter outside Latin-1, so both bytes of a unit are checked.
std::u16string Text(size_t n) {
    std::u16string s;
    // Positions 3, 10, 17 and so on hold U+4E2D; the others cycle through a to z.
    for (size_t i = 0; i < n; ++i) s.push_back(i % 7 == 3 ? u'\u4E2D' : static_cast<char16_t>(u'a' + i % 26));
    return s;
}

using ArchiveString = FileTest;

TEST_F(ArchiveString, AbcIsStoredInItsExactWideForm) {
    Bytes b = Stored([](CArchive& ar) { ar << CString(u"abc"); });
    EXPECT_EQ(b, (Bytes{0xFF, 0xFE, 0xFF, 0x03, 0x61, 0x00, 0x62, 0x00, 0x63, 0x00}));
}

// length counts UTF-16 units of Text; prefix holds the exact bytes expected before the text.
struct WidthCase {
    const char* name;
    size_t length;
    Bytes prefix;
};

// Lets gtest print the case's name instead of its raw bytes when the case fails.
void PrintTo(const WidthCase& c, std::ostream* os) { *os << c.name; }

class StoredWidth : public FileTest, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(StoredWidth, PrefixTextAndRoundTrip) {
    const WidthCase& c = GetParam();
    CString text{std::u16string_view(Text(c.length))};
    Bytes b = Stored([&](CArchive& ar) { ar << text << 42; });
    // The file is the prefix, two bytes per unit and four for the int 42; for three_hundred that
    // is 6 + 600 + 4 = 610 bytes.
    ASSERT_EQ(b.size(), c.prefix.size() + 2 * c.length + 4);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + static_cast<long>(c.prefix.size())), c.prefix);
    // The bytes between the prefix and the trailing int must be the text in little-endian UTF-16.
    EXPECT_EQ(Bytes(b.begin() + static_cast<long>(c.prefix.size()), b.end() - 4), Utf16Le(Text(c.length)));

    CString back;
    int after = 0;
    // Reading 42 after the string shows the load consumed exactly the prefix and the text.
    Load(b, [&](CArchive& ar) { ar >> back >> after; });
    EXPECT_TRUE(back == text);
    EXPECT_EQ(after, 42);
}

// The lengths sit on both sides of each point where the prefix widens, 254 against 255 and 65533
// against 65534, with 0, 300 and 70000 inside the ranges; the last argument turns each case's name
// into its test name.
INSTANTIATE_TEST_SUITE_P(
    Widths, StoredWidth,
    ::testing::Values(WidthCase{"empty", 0, {0xFF, 0xFE, 0xFF, 0x00}},
                      WidthCase{"one_byte_up_to_254", 254, {0xFF, 0xFE, 0xFF, 0xFE}},
                      WidthCase{"sixteen_bits_from_255", 255, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x00}},
                      WidthCase{"three_hundred", 300, {0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01}},
                      WidthCase{"sixteen_bits_up_to_65533", 65533, {0xFF, 0xFE, 0xFF, 0xFF, 0xFD, 0xFF}},
                      WidthCase{"thirty_two_bits_from_65534", 65534,
                                {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
                      WidthCase{"thirty_two_bits_large", 70000,
                                {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}}),
    [](const ::testing::TestParamInfo<WidthCase>& info) { return std::string(info.param.name); });

struct ReadCase {
    const char* name;
    Bytes bytes;
    const char16_t* expected;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadForm : public FileTest, public ::testing::WithParamInterface<ReadCase> {};

// A trailing int proves that the reader stops exactly at the end of the string.
TEST_P(ReadForm, ReadsTheTextAndStopsAtItsEnd) {
    const ReadCase& c = GetParam();
    // s starts as "old", so a read that left it untouched could not pass for an empty result.
    CString s(u"old");
    int after = 0;
    // The four appended bytes are 42 in little-endian order.
    Load(Concat({c.bytes, {0x2A, 0, 0, 0}}), [&](CArchive& ar) { ar >> s >> after; });
    // Compared in UTF-8 so that a mismatch prints as readable text.
    EXPECT_EQ(s.ToUtf8(), CString(c.expected).ToUtf8());
    EXPECT_EQ(after, 42);
}

Bytes EightBit(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Wide strings with each width of length, and eight-bit strings whose bytes may be UTF-8 or
// Latin-1: Größe arrives alike from its 7 UTF-8 bytes and from its 5 Latin-1 bytes.
INSTANTIATE_TEST_SUITE_P(
    Forms, ReadForm,
    ::testing::Values(
        ReadCase{"wide_8bit_length", {0xFF, 0xFE, 0xFF, 0x02, 0x48, 0x00, 0x31, 0x00}, u"H1"},
        ReadCase{"wide_16bit_length", {0xFF, 0xFE, 0xFF, 0xFF, 0x02, 0x00, 0x48, 0x00, 0x31, 0x00}, u"H1"},
        ReadCase{"wide_32bit_length",
                 {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00, 0x48, 0x00, 0x31, 0x00}, u"H1"},
        ReadCase{"wide_64bit_length",
                 {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0, 0, 0, 0, 0, 0, 0, 0x48, 0x00,
                  0x31, 0x00},
                 u"H1"},
        ReadCase{"eight_bit_ascii", Concat({{0x03}, EightBit("PRG")}), u"PRG"},
        ReadCase{"eight_bit_utf8", Concat({{0x07}, EightBit("Gr\xC3\xB6\xC3\x9F" "e")}), u"Größe"},
        ReadCase{"eight_bit_latin1", Concat({{0x05}, EightBit("Gr\xF6\xDF" "e")}), u"Größe"},
        ReadCase{"eight_bit_16bit_length", Concat({{0xFF, 0x03, 0x00}, EightBit("abc")}), u"abc"},
        ReadCase{"eight_bit_32bit_length", Concat({{0xFF, 0xFF, 0xFF, 0x03, 0, 0, 0}, EightBit("abc")}), u"abc"},
        ReadCase{"eight_bit_empty", {0x00}, u""}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// Every way a file can end early: the read throws endOfFile, complete values keep what was read,
// and the value being read when the file ended keeps its old content.
TEST_F(ArchiveString, FileCutAnywhereThrowsEndOfFileAndKeepsWhatWasRead) {
    const CString name(u"abc");
    const CString longName{std::u16string_view(Text(300))};
    Bytes full = Stored([&](CArchive& ar) { ar << 1 << name << 2.5 << longName << static_cast<ULONGLONG>(9); });
    // Offsets where each value ends: 4 after the int, 14 after abc (4-byte prefix and 6 bytes of
    // text, as in AbcIsStoredInItsExactWideForm), 22 after the double, then 6 + 600 for the
    // 300-unit string, whose prefix takes 6 bytes as in three_hundred, and 8 for the ULONGLONG,
    // 636 in all.
    const size_t ends[] = {4, 14, 22, 22 + 6 + 600, 22 + 6 + 600 + 8};
    ASSERT_EQ(full.size(), ends[4]);

    // Every length from 0 to 635 is tried, so each cut falls before the last byte and the read
    // must end early.
    for (size_t cut = 0; cut < full.size(); ++cut) {
        SCOPED_TRACE("file cut after " + std::to_string(cut) + " bytes");
        int version = -1;
        CString a(u"keep"), b(u"keep");
        double offset = -1;
        ULONGLONG count = 77;
        int cause = -1;
        Load(Bytes(full.begin(), full.begin() + static_cast<long>(cut)), [&](CArchive& ar) {
            cause = ArchiveCause([&] { ar >> version >> a >> offset >> b >> count; });
        });
        ASSERT_EQ(cause, CArchiveException::endOfFile);
        // A value is expected only once the cut lies at or beyond its end; a string cut within its
        // prefix or text keeps "keep".
        EXPECT_EQ(version, cut >= ends[0] ? 1 : -1);
        EXPECT_TRUE(a == (cut >= ends[1] ? name : CString(u"keep")));
        EXPECT_EQ(offset, cut >= ends[2] ? 2.5 : -1.0);
        EXPECT_TRUE(b == (cut >= ends[3] ? longName : CString(u"keep")));
        // The last value never completes, as no cut reaches 636.
        EXPECT_EQ(count, 77u);
    }
}

struct HugeCase {
    const char* name;
    Bytes bytes;
};

void PrintTo(const HugeCase& c, std::ostream* os) { *os << c.name; }

class HugeLength : public FileTest, public ::testing::WithParamInterface<HugeCase> {};

TEST_P(HugeLength, EndsTheReadWithoutAllocatingForIt) {
    CString s(u"keep");
    int cause = -1;
    // Watching starts inside the body, after Load has written and opened the file, so only the
    // string read is measured.
    Load(GetParam().bytes, [&](CArchive& ar) {
        g_largestAllocation = 0;
        g_watchAllocations = true;
        cause = ArchiveCause([&] { ar >> s; });
        g_watchAllocations = false;
    });
    EXPECT_EQ(cause, CArchiveException::endOfFile);
    // An allocation of a megabyte or more would mean the reader acted on the announced length.
    EXPECT_LT(g_largestAllocation.load(), size_t{1} << 20);
    // The failed read leaves the old content in place.
    EXPECT_TRUE(s == CString(u"keep"));
}

// In each case the file ends soon after the length, far short of what the length announces.
INSTANTIATE_TEST_SUITE_P(
    Lengths, HugeLength,
    ::testing::Values(
        HugeCase{"wide_32bit", {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0x7F, 0x41, 0x00}},
        HugeCase{"wide_64bit",
                 {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                  0xFF, 0x41, 0x00}},
        HugeCase{"wide_64bit_small_enough_to_wrap", {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01,
                                                     0, 0, 0, 0, 0, 0, 0x80, 0x41, 0x00}},
        HugeCase{"eight_bit_32bit", {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0x7F, 0x41}}),
    [](const ::testing::TestParamInfo<HugeCase>& info) { return std::string(info.param.name); });

using ArchiveValues = FileTest;

TEST_F(ArchiveValues, NumbersArePackedLittleEndianAndComeBack) {
    Bytes b = Stored([](CArchive& ar) {
        ar << static_cast<BYTE>(0xAB) << true << static_cast<WORD>(0x1234) << static_cast<short>(-2) << u'\u4E2D'
           << 0x01020304 << static_cast<UINT>(0xFFFFFFFEu) << static_cast<LONGLONG>(-2)
           << static_cast<ULONGLONG>(0x0102030405060708ULL) << 1.0f << 1.0;
    });
    // One byte each for BYTE and bool, two for WORD, short and WCHAR, four for int, UINT and
    // float, eight for the 64-bit integers and double: 44 bytes in all, low byte first.
    EXPECT_EQ(b, (Bytes{0xAB, 0x01, 0x34, 0x12, 0xFE, 0xFF, 0x2D, 0x4E, 0x04, 0x03, 0x02, 0x01,
                        0xFE, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                        0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0x80, 0x3F,
                        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F}));

    BYTE by = 0;
    bool flag = false;
    WORD w = 0;
    short sh = 0;
    WCHAR ch = 0;
    int i = 0;
    UINT u = 0;
    LONGLONG ll = 0;
    ULONGLONG ull = 0;
    float f = 0;
    double d = 0;
    // Read back in the order written; the bytes carry no types, so order alone decides what each
    // value is.
    Load(b, [&](CArchive& ar) { ar >> by >> flag >> w >> sh >> ch >> i >> u >> ll >> ull >> f >> d; });
    EXPECT_EQ(by, 0xAB);
    EXPECT_TRUE(flag);
    EXPECT_EQ(w, 0x1234);
    EXPECT_EQ(sh, -2);
    EXPECT_EQ(ch, u'\u4E2D');
    EXPECT_EQ(i, 0x01020304);
    EXPECT_EQ(u, 0xFFFFFFFEu);
    EXPECT_EQ(ll, -2);
    EXPECT_EQ(ull, 0x0102030405060708ULL);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(d, 1.0);
}

TEST_F(ArchiveValues, AnyNonZeroByteReadsAsTrue) {
    bool a = false, b = true;
    // 0x02 reads as true, and the following 0x00 as false, replacing b's initial true.
    Load({0x02, 0x00}, [&](CArchive& ar) { ar >> a >> b; });
    EXPECT_TRUE(a);
    EXPECT_FALSE(b);
}

// Values and strings that straddle refills of small and odd buffers, and blocks larger than the buffer.
TEST_F(ArchiveValues, StreamsLongerThanTheBufferRoundTripWithAnyBufferSize) {
    // An odd size of 17 makes values straddle refills at shifting offsets; even 4096 is far
    // smaller than the stream of 1 + 7200 + 23400 + 5000 + 4 = 35605 bytes.
    for (int bufferSize : {16, 17, 100, 4096}) {
        SCOPED_TRACE("buffer " + std::to_string(bufferSize));
        Bytes raw(5000);
        // k*31 cut to a byte repeats only every 256 bytes, so a shifted or dropped byte shows.
        for (size_t k = 0; k < raw.size(); ++k) raw[k] = static_cast<uint8_t>(k * 31);
        Bytes b = Stored(
            [&](CArchive& ar) {
                ar << static_cast<BYTE>(7);
                // String lengths run from 0 to 39 units, all within the one-byte prefix range.
                for (int k = 0; k < 600; ++k) ar << k * 0.5 << CString(std::u16string_view(Text(static_cast<size_t>(k % 40))));
                // The 5000-byte block is larger than every buffer tried.
                ar.Write(raw.data(), static_cast<UINT>(raw.size()));
                ar << -1;
            },
            bufferSize);

        Load(
            b,
            [&](CArchive& ar) {
                BYTE first = 0;
                ar >> first;
                EXPECT_EQ(first, 7);
                for (int k = 0; k < 600; ++k) {
                    double d;
                    CString s;
                    ar >> d >> s;
                    // ASSERT inside the lambda returns from the lambda, ending this load at the
                    // first mismatch instead of reading on from a lost position.
                    ASSERT_EQ(d, k * 0.5);
                    ASSERT_TRUE(s == CString(std::u16string_view(Text(static_cast<size_t>(k % 40)))));
                }
                Bytes back(raw.size());
                EXPECT_EQ(ar.Read(back.data(), static_cast<UINT>(back.size())), raw.size());
                EXPECT_EQ(back, raw);
                int last = 0;
                ar >> last;
                EXPECT_EQ(last, -1);
                BYTE extra[4];
                // A raw Read at the end returns 0 instead of throwing.
                EXPECT_EQ(ar.Read(extra, sizeof extra), 0u);
            },
            bufferSize);
    }
}

TEST_F(ArchiveValues, CountsUseTheShortestEscape) {
    const struct {
        DWORD_PTR count;
        size_t bytes;
    } cases[] = {{0, 2}, {0xFFFE, 2}, {0xFFFF, 6}, {0x10000, 6}, {0xFFFFFFFEu, 6}, {0xFFFFFFFFu, 14}, {0x100000000ULL, 14}};
    // Each pair straddles an escape boundary: up to 0xFFFE a count takes 2 bytes, from 0xFFFF up
    // to 0xFFFFFFFE it takes 6, and from 0xFFFFFFFF it takes 14.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count));
        Bytes b = Stored([&](CArchive& ar) { ar.WriteCount(c.count); });
        EXPECT_EQ(b.size(), c.bytes);
        DWORD_PTR back = 0;
        Load(b, [&](CArchive& ar) { back = ar.ReadCount(); });
        EXPECT_EQ(back, c.count);
    }
}

TEST_F(ArchiveValues, StoreWritesOnCloseOrDestructionAndAbortDropsTheBuffer) {
    fs::path p = Path("life.bin");
    {
        CFile file(Wide(p), kStoreFlags);
        // ar is destroyed before file, in reverse order of declaration, so the archive's final
        // write still finds the file open.
        CArchive ar(&file, CArchive::store);
        ar << 5;
        EXPECT_EQ(fs::file_size(p), 0u);  // still buffered
    }
    // After the block the four buffered bytes are in the file.
    EXPECT_EQ(ReadBytes(p), (Bytes{5, 0, 0, 0}));
    {
        CFile file(Wide(p), kStoreFlags);
        CArchive ar(&file, CArchive::store);
        ar << 6;
        // Abort drops the buffered 6, and kStoreFlags had already emptied the file on open, so
        // nothing remains.
        ar.Abort();
    }
    EXPECT_EQ(fs::file_size(p), 0u);
}

TEST_F(ArchiveValues, ClosingALoadGivesUnreadBytesBackToTheFile) {
    fs::path p = Path("tail.bin");
    WriteBytes(p, {1, 0, 0, 0, 2, 0, 0, 0});
    CFile file(Wide(p), kLoadFlags);
    {
        // The archive reads ahead into its buffer, so while it is open the file position lies past
        // the first int.
        CArchive ar(&file, CArchive::load);
        int first = 0;
        ar >> first;
        EXPECT_EQ(first, 1);
        ar.Close();
    }
    // Close sets the file back to just after what was consumed, 4, so the second int can be read
    // directly from the file.
    EXPECT_EQ(file.GetPosition(), 4u);
    int second = 0;
    EXPECT_EQ(file.Read(&second, 4), 4u);
    EXPECT_EQ(second, 2);
}

TEST_F(ArchiveValues, WrongDirectionIsAnArchiveError) {
    fs::path p = Path("dir.bin");
    WriteBytes(p, {1, 0, 0, 0});
    // Opened for reading and writing, so the refusals below come from each archive's direction,
    // not from the file's access.
    CFile file(Wide(p), CFile::modeReadWrite);
    CArchive loading(&file, CArchive::load);
    EXPECT_EQ(ArchiveCause([&] { loading << 1; }), CArchiveException::readOnly);
    // The loading archive is closed before a storing one is made on the same file.
    loading.Close();
    CArchive storing(&file, CArchive::store);
    int v = 0;
    EXPECT_EQ(ArchiveCause([&] { storing >> v; }), CArchiveException::writeOnly);
}

using FileOpen = FileTest;

// A path of exactly n UTF-16 units below dir, whose folder exists.
fs::path PathOfLength(const fs::path& dir, size_t n) {
    fs::path p = dir;
    size_t used = p.string().size();
    // Folders of 100 characters are added while more than 200 would remain for the name, keeping
    // every component short.
    while (n - used - 1 > 200) {
        p /= std::string(100, 'd');
        fs::create_directories(p);
        used = p.string().size();
    }
    // The final name takes what is left after the separator: with dir at 60 characters and n =
    // 260, 260 - 60 - 1 = 199 f's give 60 + 1 + 199 = 260.
    return p / std::string(n - used - 1, 'f');
}

TEST_F(FileOpen, FailuresReportTheirCauseAndTheName) {
    const struct {
        const char* name;
        fs::path path;
        UINT flags;
        int cause;
        LONG osError;
    } cases[] = {
        {"missing_folder", Path("no-such-folder") / "a.smk", kStoreFlags, CFileException::badPath, 3},
        {"missing_file", Path("absent.smk"), kLoadFlags, CFileException::fileNotFound, 2},
        {"folder_as_file", dir_, kLoadFlags, CFileException::accessDenied, 5},
        {"path_of_260_units", PathOfLength(dir_, 260), kStoreFlags, CFileException::badPath, 206},
        {"path_of_10000_units", fs::path(std::string(10000, 'x')), kStoreFlags, CFileException::badPath, 206},
        {"empty_path", fs::path(), kLoadFlags, CFileException::badPath, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFile file;
        CFileException error;
        // With an exception object given, Open fills in cause, OS error and name instead of
        // throwing.
        EXPECT_FALSE(file.Open(Wide(c.path), c.flags, &error));
        EXPECT_EQ(error.m_cause, c.cause);
        EXPECT_EQ(error.m_lOsError, c.osError);
        // The same OS error is also left as the last error.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.osError));
        EXPECT_TRUE(error.m_strFileName == Wide(c.path));
        // A failed Open leaves no handle behind.
        EXPECT_EQ(file.m_hFile, CFile::hFileNull);
        EXPECT_FALSE(file.Open(Wide(c.path), c.flags));  // no exception object: still just FALSE
        std::error_code ec;
        // No file of that name may have been created; the error_code form keeps the
        // 10000-character path from throwing.
        EXPECT_FALSE(fs::is_regular_file(c.path, ec));
    }
}

// Together with path_of_260_units this marks the limit: 259 units open, 260 do not.
TEST_F(FileOpen, PathOf259UnitsStillOpens) {
    fs::path p = PathOfLength(dir_, 259);
    ASSERT_EQ(p.string().size(), 259u);
    CFile file;
    EXPECT_TRUE(file.Open(Wide(p), kStoreFlags));
}

TEST_F(FileOpen, ThrowingConstructorAndErrorText) {
    CString name = Wide(Path("absent.smk"));
    int cause = -1;
    WCHAR text[16];
    try {
        // The constructor throws a CFileException pointer where Open would return FALSE.
        CFile file(name, kLoadFlags);
    } catch (CFileException* e) {
        cause = e->m_cause;
        EXPECT_TRUE(e->GetErrorMessage(text, 16));
        e->Delete();
    }
    EXPECT_EQ(cause, CFileException::fileNotFound);
    EXPECT_EQ(KelvoWcslen(text), 15u);  // the message is cut to the buffer and terminated
}

TEST_F(FileOpen, BackslashesSeparateFoldersAndTheNameIsKept) {
    fs::create_directories(dir_ / "sub");
    CString path = Wide(dir_) + u"\\sub\\fix.smk";
    CFile file;
    ASSERT_TRUE(file.Open(path, kStoreFlags));
    file.Write("x", 1);
    // Name, title without extension and full path come from the backslash path; the full path
    // equals the one built with the platform's separators.
    EXPECT_TRUE(file.GetFileName() == CString(u"fix.smk"));
    EXPECT_TRUE(file.GetFileTitle() == CString(u"fix"));
    EXPECT_TRUE(file.GetFilePath() == Wide(dir_ / "sub" / "fix.smk"));
    file.Close();
    // Close clears both the handle and the stored path.
    EXPECT_EQ(file.m_hFile, CFile::hFileNull);
    EXPECT_TRUE(file.GetFilePath().IsEmpty());
    // The byte written has reached the file once it is closed.
    EXPECT_EQ(fs::file_size(dir_ / "sub" / "fix.smk"), 1u);
}

TEST_F(FileOpen, SharingModesBetweenOpenFiles) {
    const struct {
        const char* name;
        UINT first;
        UINT second;
        bool secondOpens;
    } cases[] = {
        {"exclusive_then_read", CFile::modeRead | CFile::shareExclusive, CFile::modeRead | CFile::shareDenyNone, false},
        {"compat_counts_as_exclusive", CFile::modeRead, CFile::modeRead | CFile::shareDenyNone, false},
        {"deny_none_twice", CFile::modeReadWrite | CFile::shareDenyNone, CFile::modeReadWrite | CFile::shareDenyNone, true},
        {"deny_write_lets_readers_in", CFile::modeRead | CFile::shareDenyWrite, CFile::modeRead | CFile::shareDenyWrite, true},
        {"deny_write_keeps_writers_out", CFile::modeRead | CFile::shareDenyWrite, CFile::modeWrite | CFile::shareDenyNone, false},
        {"second_denies_first_access", CFile::modeReadWrite | CFile::shareDenyNone, CFile::modeRead | CFile::shareDenyWrite, false},
    };
    fs::path p = Path("shared.bin");
    WriteBytes(p, {1, 2, 3});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFile first, second;
        // Each case opens the file twice at once; the first open must succeed, the second as the
        // table says.
        ASSERT_TRUE(first.Open(Wide(p), c.first));
        CFileException error;
        // Open returns a BOOL, compared with FALSE to get a bool for the comparison.
        EXPECT_EQ(second.Open(Wide(p), c.second, &error) != FALSE, c.secondOpens);
        if (!c.secondOpens) {
            EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
        }
        // Abort rather than Close, since the second may not be open and Abort does not throw.
        second.Abort();
        first.Close();
        // Once the first is closed the second's mode is accepted; that file closes when second
        // goes out of scope at the end of the iteration.
        EXPECT_TRUE(second.Open(Wide(p), c.second));  // free again once the first is closed
    }
}

TEST_F(FileOpen, CreateTruncatesUnlessToldNotToButNeverAFileInUse) {
    fs::path p = Path("keep.bin");
    WriteBytes(p, {1, 2, 3});
    {
        CFile file(Wide(p), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite);
        // modeNoTruncate keeps the three bytes.
        EXPECT_EQ(file.GetLength(), 3u);
    }
    {
        CFile holder(Wide(p), kLoadFlags);
        CFile file;
        // While holder has the file exclusively, the create fails and, as the size shows, empties
        // nothing.
        EXPECT_FALSE(file.Open(Wide(p), kStoreFlags));
        EXPECT_EQ(fs::file_size(p), 3u);
    }
    CFile file(Wide(p), kStoreFlags);
    // With the holder gone, the same create truncates to 0.
    EXPECT_EQ(file.GetLength(), 0u);
}

TEST_F(FileOpen, ReadWriteSeekAndLength) {
    CFile file(Wide(Path("rw.bin")), kStoreFlags);
    file.Write("0123456789", 10);
    EXPECT_EQ(file.GetPosition(), 10u);
    EXPECT_EQ(file.Seek(2, CFile::begin), 2u);
    char buf[8] = {};
    EXPECT_EQ(file.Read(buf, 3), 3u);
    EXPECT_STREQ(buf, "234");
    // Seek(2) and a 3-byte read leave the position at 5, so Seek(-1, current) gives 4.
    EXPECT_EQ(file.Seek(-1, CFile::current), 4u);
    EXPECT_EQ(file.SeekToEnd(), 10u);
    // At the end Read returns 0.
    EXPECT_EQ(file.Read(buf, 8), 0u);
    file.SetLength(4);
    EXPECT_EQ(file.GetLength(), 4u);
    // Shrinking to 4 while at 10 leaves the position at the new end.
    EXPECT_EQ(file.GetPosition(), 4u);
    // From 4, a seek of -5 would land before the start and throws badSeek.
    EXPECT_EQ(FileCause([&] { file.Seek(-5, CFile::current); }), CFileException::badSeek);
    file.Close();

    CFile readOnly(Wide(Path("rw.bin")), CFile::modeRead | CFile::shareDenyNone);
    // A write to a file opened only for reading throws accessDenied.
    EXPECT_EQ(FileCause([&] { readOnly.Write("x", 1); }), CFileException::accessDenied);
}

}  // namespace
