// Tests of kelvo-rc: the table compiled from tests/data/rc/sample.rc into this binary, and the
// compiler run as a program on good and bad scripts.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "test_support.h"
#include "win/restable.h"

// Declared with C linkage to match the definition that kelvo-rc generates from
// tests/data/rc/sample.rc and that is linked into this binary; the program test further down
// checks that generated source contains this name.
extern "C" const KelvoResTable* KelvoResourceTable();

namespace {

namespace fs = std::filesystem;

// Windows values, spelled out so that the expectations do not come from the compiler's own table.
constexpr uint32_t kChild = 0x40000000, kVisible = 0x10000000, kDisabled = 0x08000000, kBorder = 0x00800000,
                   kVScroll = 0x00200000, kGroup = 0x00020000, kTabStop = 0x00010000, kPopup = 0x80000000,
                   kSysMenu = 0x00080000, kCaption = 0x00C00000, kDsSetFont = 0x40, kDsModalFrame = 0x80,
                   kExToolWindow = 0x80, kExClientEdge = 0x200, kEsAutoHScroll = 0x80, kCbsDropDownList = 0x3,
                   kLbsNotify = 0x1, kLbsOwnerDrawFixed = 0x10, kLbsHasStrings = 0x40, kLvsReport = 0x1,
                   kLvsSingleSel = 0x4, kLvsShowSelAlways = 0x8, kBsDefPushButton = 0x1, kBsAutoCheckBox = 0x3,
                   kBsGroupBox = 0x7, kBsAutoRadioButton = 0x9, kSsCenter = 0x1, kMfGrayed = 0x1, kMfChecked = 0x8,
                   kMfPopup = 0x10, kMfSeparator = 0x800;
// Language ids that every lookup below passes to find, so the US-English and German copies of the
// same id stay apart.
constexpr uint16_t kEnglishUS = 1033, kGerman = 1031;

// Reads the whole file as raw bytes. A file that cannot be opened yields an empty vector rather
// than an error, so callers that need content must check for that.
std::vector<unsigned char> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string readText(const fs::path& path) {
    std::vector<unsigned char> b = readFile(path);
    return std::string(b.begin(), b.end());
}

// Linear search of the compiled table for the first entry matching type, id and language. With
// typeName given, only named types match (typeId 0 and an equal name) and typeId is ignored; with
// typeName null, the numeric typeId must match. Returns nullptr when nothing matches, so each
// caller asserts before dereferencing.
const KelvoResEntry* find(int typeId, const char16_t* typeName, int id, uint16_t language) {
    const KelvoResTable* table = KelvoResourceTable();
    for (int i = 0; i < table->count; ++i) {
        const KelvoResEntry& e = table->entries[i];
        bool sameType = typeName ? (e.typeId == 0 && e.typeName && std::u16string(e.typeName) == typeName) : e.typeId == typeId;
        if (sameType && e.id == id && e.language == language) return &e;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// The table compiled into this binary.

TEST(ResourceTable, HoldsExactlyTheResourcesOfTheScript) {
    struct Key {
        int typeId;
        std::u16string typeName;
        int id;
        uint16_t language;
    };
    // Script order; the TEXTINCLUDE inside "#ifdef APSTUDIO_INVOKED" is not among them.
    const std::vector<Key> expected = {
        {5, u"", 100, kEnglishUS},   {5, u"", 101, kEnglishUS}, {4, u"", 200, kEnglishUS}, {241, u"", 300, kEnglishUS},
        {0, u"PNG", 18011, kEnglishUS}, {6, u"", 1, kEnglishUS},  {6, u"", 2, kEnglishUS},  {6, u"", 3, kEnglishUS},
        {6, u"", 4, kEnglishUS},     {6, u"", 5, kEnglishUS},   {10, u"", 7, kEnglishUS}, {6, u"", 1, kGerman},
        {0, u"XML", 18007, kGerman},
    };
    const KelvoResTable* table = KelvoResourceTable();
    // Asserted rather than expected: the loop indexes expected[i] up to table->count, which would
    // run past the vector if the counts differed.
    ASSERT_EQ(table->count, static_cast<int>(expected.size()));
    // Compares entry by entry and position by position, so the test also pins the table to script
    // order, not just to the same set of resources.
    for (int i = 0; i < table->count; ++i) {
        const KelvoResEntry& e = table->entries[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(e.typeId, expected[i].typeId);
        // A numeric-type entry may carry a null typeName; mapping it to an empty string lets it
        // compare equal to the u"" of the expected rows.
        EXPECT_EQ(std::u16string(e.typeName ? e.typeName : u""), expected[i].typeName);
        EXPECT_EQ(e.id, expected[i].id);
        EXPECT_EQ(e.language, expected[i].language);
    }
}

TEST(ResourceTable, DialogHeaderCombinesStyleCaptionAndFont) {
    const KelvoResEntry* e = find(5, nullptr, 100, kEnglishUS);
    ASSERT_NE(e, nullptr);
    // The entry's data is a KelvoResDialog structure itself, not a serialized dialog template, so
    // its size must be exactly that structure's size before the cast below.
    ASSERT_EQ(e->size, sizeof(KelvoResDialog));
    const auto* d = static_cast<const KelvoResDialog*>(e->data);
    EXPECT_EQ(std::u16string(d->caption), u"Größe & Maß");
    // The expected style includes the font and modal-frame bits in addition to the listed window
    // styles, so styles implied by the header's other statements are checked to be combined into
    // this one value.
    EXPECT_EQ(d->style, kDsSetFont | kDsModalFrame | kPopup | kSysMenu | kCaption);
    EXPECT_EQ(d->exStyle, kExToolWindow);
    EXPECT_EQ(d->x, 0);
    EXPECT_EQ(d->y, 0);
    EXPECT_EQ(d->cx, 320);
    EXPECT_EQ(d->cy, 200);

    // Without STYLE or CAPTION a DIALOG is a bordered popup with a system menu and an empty caption.
    const KelvoResEntry* plain = find(5, nullptr, 101, kEnglishUS);
    ASSERT_NE(plain, nullptr);
    const auto* p = static_cast<const KelvoResDialog*>(plain->data);
    EXPECT_EQ(std::u16string(p->caption), u"");
    EXPECT_EQ(p->style, kPopup | kBorder | kSysMenu);
    // Asserted so that controls[0] below is known to exist.
    ASSERT_EQ(p->controlCount, 1);
    EXPECT_EQ(p->controls[0].style, kChild | kVisible | kSsCenter | kGroup);
}

TEST(ResourceTable, DialogControlsKeepTabOrderClassesAndImpliedStyles) {
    struct Row {
        const char* name;
        int id;
        std::u16string className;
        uint32_t style;
        uint32_t exStyle;
        std::u16string text;
        int x, y, cx, cy;
    };
    // Every control carries child and visible; each row adds only its own implied and explicit
    // bits on top.
    const uint32_t cv = kChild | kVisible;
    const std::vector<Row> rows = {
        {"LTEXT", -1, u"Static", cv | kGroup, 0, u"&Name:", 7, 9, 40, 8},
        {"EDITTEXT", 1001, u"Edit", cv | kBorder | kTabStop | kEsAutoHScroll, 0, u"", 50, 7, 120, 14},
        {"COMBOBOX", 1002, u"ComboBox", cv | kTabStop | kCbsDropDownList | kVScroll, 0, u"", 50, 25, 120, 80},
        {"LISTBOX", 1003, u"ListBox", cv | kLbsNotify | kBorder | kLbsOwnerDrawFixed | kLbsHasStrings | kVScroll,
         kExClientEdge, u"", 7, 45, 100, 90},
        {"CONTROL list view", 1004, u"SysListView32",
         cv | kLvsReport | kLvsSingleSel | kLvsShowSelAlways | kBorder | kTabStop, 0, u"", 115, 45, 198, 90},
        {"AUTOCHECKBOX", 1005, u"Button", cv | kBsAutoCheckBox | kTabStop, 0, u"Screenshots", 7, 140, 80, 10},
        {"AUTORADIOBUTTON first", 1006, u"Button", cv | kBsAutoRadioButton | kGroup | kTabStop, 0, u"Mode A", 7, 155, 50, 10},
        {"AUTORADIOBUTTON next", 1007, u"Button", cv | kBsAutoRadioButton, 0, u"Mode B", 60, 155, 50, 10},
        {"PUSHBUTTON NOT WS_TABSTOP", 1008, u"Button", cv | kDisabled, 0, u"Apply", 120, 179, 50, 14},
        {"CONTROL custom class", 1009, u"BCGPButton", cv | kTabStop, 0, u"Fancy", 175, 179, 30, 14},
        {"GROUPBOX", -1, u"Button", cv | kBsGroupBox, 0, u"Mode", 3, 145, 150, 25},
        {"DEFPUSHBUTTON", 1, u"Button", cv | kBsDefPushButton | kTabStop, 0, u"OK", 209, 179, 50, 14},
        {"PUSHBUTTON", 2, u"Button", cv | kTabStop, 0, u"Cancel", 263, 179, 50, 14},
    };
    const KelvoResEntry* e = find(5, nullptr, 100, kEnglishUS);
    ASSERT_NE(e, nullptr);
    const auto* d = static_cast<const KelvoResDialog*>(e->data);
    // Asserted because the loop reads d->controls[i] for every row; equal counts keep it in
    // bounds. Comparing in row order also checks that tab order follows script order.
    ASSERT_EQ(d->controlCount, static_cast<int>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        const KelvoResControl& c = d->controls[i];
        SCOPED_TRACE(r.name);
        EXPECT_EQ(c.id, r.id);
        EXPECT_EQ(std::u16string(c.className), r.className);
        // On failure the styles are also printed in hex, since a decimal bit mask says little
        // about which flag differs.
        EXPECT_EQ(c.style, r.style) << std::hex << c.style << " vs " << r.style;
        EXPECT_EQ(c.exStyle, r.exStyle);
        EXPECT_EQ(std::u16string(c.text), r.text);
        EXPECT_EQ(c.x, r.x);
        EXPECT_EQ(c.y, r.y);
        EXPECT_EQ(c.cx, r.cx);
        EXPECT_EQ(c.cy, r.cy);
    }
}

// Each entry's size counts UTF-16 code units rather than bytes. The character beyond the Basic
// Multilingual Plane in row three is therefore two units of size, one surrogate pair.
TEST(ResourceTable, StringsDecodeEscapesAndUtf8IntoUtf16) {
    struct Row {
        const char* name;
        int id;
        uint16_t language;
        std::u16string text;
    };
    const std::vector<Row> rows = {
        {"doubled and escaped quotes", 1, kEnglishUS, u"Say \"hi\" and \"bye\""},
        {"tab, newline, backslash", 2, kEnglishUS, u"a\tb\nc\\d"},
        {"umlauts and a character beyond the BMP", 3, kEnglishUS, u"Größe: 5 µm, \U0001D11E"},
        {"hex escapes are Latin-1 code points", 4, kEnglishUS, u"A\u00E4"},
        {"adjacent literals join", 5, kEnglishUS, u"one two"},
        {"same id in German", 1, kGerman, u"Sag \"hallo\""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const KelvoResEntry* e = find(6, nullptr, r.id, r.language);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->size, r.text.size());
        EXPECT_EQ(std::u16string(static_cast<const char16_t*>(e->data), e->size), r.text);
        EXPECT_EQ(static_cast<const char16_t*>(e->data)[e->size], u'\0');
    }
}

TEST(ResourceTable, MenuKeepsTreeOrderAndFlags) {
    const KelvoResEntry* e = find(4, nullptr, 200, kEnglishUS);
    ASSERT_NE(e, nullptr);
    const auto* menu = static_cast<const KelvoResMenu*>(e->data);
    // The menu has a single top-level popup; all other items sit below it as children.
    ASSERT_EQ(menu->itemCount, 1);
    const KelvoResMenuItem& popup = menu->items[0];
    EXPECT_EQ(std::u16string(popup.text), u"Context");
    EXPECT_EQ(popup.flags, kMfPopup);
    ASSERT_EQ(popup.childCount, 5);

    const KelvoResMenuItem* items = popup.children;
    EXPECT_EQ(items[0].id, 32771);
    EXPECT_EQ(std::u16string(items[0].text), u"&Open\tCtrl+O");
    EXPECT_EQ(items[0].flags, 0u);
    EXPECT_EQ(items[1].id, 32772);
    EXPECT_EQ(items[1].flags, kMfGrayed);
    // A separator is stored with id 0, a null text pointer and only the separator flag, not an
    // empty string.
    EXPECT_EQ(items[2].id, 0);
    EXPECT_EQ(items[2].text, nullptr);
    EXPECT_EQ(items[2].flags, kMfSeparator);
    EXPECT_EQ(std::u16string(items[3].text), u"&Zoom");
    EXPECT_EQ(items[3].flags, kMfPopup);
    ASSERT_EQ(items[3].childCount, 2);
    EXPECT_EQ(items[3].children[0].id, 32774);
    // The id is written in hex here to check that a hex id in the script reaches the table as its
    // numeric value.
    EXPECT_EQ(items[3].children[1].id, 0x8007);
    EXPECT_EQ(std::u16string(items[3].children[1].text), u"Out");
    EXPECT_EQ(items[4].id, 32773);
    EXPECT_EQ(items[4].flags, kMfChecked);
    EXPECT_EQ(items[4].childCount, 0);
}

TEST(ResourceTable, ToolbarListsButtonsWithZeroForSeparators) {
    const KelvoResEntry* e = find(241, nullptr, 300, kEnglishUS);
    ASSERT_NE(e, nullptr);
    const auto* tb = static_cast<const KelvoResToolbar*>(e->data);
    EXPECT_EQ(tb->width, 16);
    EXPECT_EQ(tb->height, 15);
    // Separators appear in the id list as 0, in place, so the list length counts separators as
    // well as buttons.
    EXPECT_EQ(std::vector<int>(tb->ids, tb->ids + tb->count), (std::vector<int>{32771, 32772, 0, 32773}));
}

TEST(ResourceTable, EmbeddedFilesAreByteForByteCopies) {
    struct Row {
        const char16_t* type;
        int id;
        uint16_t language;
        const char* file;
    };
    const Row rows[] = {
        {u"PNG", 18011, kEnglishUS, "rc/sample.png"},
        {u"XML", 18007, kGerman, "rc/res/layout.xml"},  // named as "res\\layout.xml" in the script
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        // Typed by name, so typeId 0 is passed and find matches on the name alone.
        const KelvoResEntry* e = find(0, r.type, r.id, r.language);
        ASSERT_NE(e, nullptr);
        // KELVO_TEST_DATA is the data folder the build passes in; the paths here use forward
        // slashes even where the script names the file with a backslash.
        std::vector<unsigned char> expected = readFile(fs::path(KELVO_TEST_DATA) / r.file);
        // Guards the comparison below: a missing data file reads as empty, and an empty resource
        // would then match it and pass unnoticed.
        ASSERT_FALSE(expected.empty());
        const auto* data = static_cast<const unsigned char*>(e->data);
        EXPECT_EQ(std::vector<unsigned char>(data, data + e->size), expected);
    }
}

TEST(ResourceTable, InlineDataIsLittleEndianWordsLongsAndStringBytes) {
    const KelvoResEntry* e = find(10, nullptr, 7, kEnglishUS);
    ASSERT_NE(e, nullptr);
    const auto* data = static_cast<const unsigned char*>(e->data);
    // Compares the raw bytes in order, so byte order and the absence of any padding or terminator
    // are both checked.
    EXPECT_EQ(std::vector<unsigned char>(data, data + e->size),
              (std::vector<unsigned char>{0x01, 0x00, 0x03, 0x02, 0x07, 0x06, 0x05, 0x04, 'a', 'b'}));
}

// ---------------------------------------------------------------------------------------------
// The compiler as a program.

class RcProgram : public ::testing::Test {
protected:
    void SetUp() override {
        // The current test's name becomes part of the folder name, so parameterized cases and
        // plain tests each get their own folder.
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Below this run's own temporary folder: another checkout may run the same test at once.
        m_dir = fs::path(kelvotest::TempDir("kelvo-rc-test")) / (std::string(info->name()) + " dir");
        // Clears anything left by an earlier run that stopped before TearDown, so the existence
        // checks on output and depfile start from nothing.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    void write(const std::string& name, const std::string& content) {
        std::ofstream out(m_dir / name, std::ios::binary);
        out << content;
    }

    // Runs kelvo-rc on a script of m_dir; returns its exit status, with stderr in m_stderr.
    int run(const std::string& script) {
        fs::path err = m_dir / "stderr.txt";
        std::string command = quote(KELVO_RC_PATH) + " " + quote((m_dir / script).string()) + " " + quote(output().string()) +
                              " " + quote(depfile().string()) + " 2> " + quote(err.string());
        int status = std::system(command.c_str());
        m_stderr = readText(err);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static std::string quote(const std::string& s) { return "'" + s + "'"; }
    // Both output paths sit in the test folder, so the existence checks in the error tests look
    // exactly where the compiler was told to write.
    fs::path output() const { return m_dir / "out.cpp"; }
    fs::path depfile() const { return m_dir / "out.cpp.d"; }

    fs::path m_dir;
    std::string m_stderr;
};

// One failing script per row. The message is compared with the whole of stderr, prefixed by the
// full path of the file named in where and a colon, and followed by one newline.
struct BadScript {
    const char* name;
    const char* script;
    const char* header;    // written as bad.h when given
    const char* where;     // the file the message names: "bad.rc" or "bad.h"
    const char* message;   // after "<path>:"
};

class RcBadScript : public RcProgram, public ::testing::WithParamInterface<BadScript> {};

// Besides exit status 1 and the exact message, checks that a failed run leaves neither the
// generated source nor the depfile behind.
TEST_P(RcBadScript, FailsWithFileLineAndReasonAndWritesNothing) {
    const BadScript& c = GetParam();
    write("bad.rc", c.script);
    if (c.header) write("bad.h", c.header);
    EXPECT_EQ(run("bad.rc"), 1);
    EXPECT_EQ(m_stderr, (m_dir / c.where).string() + ":" + c.message + "\n");
    EXPECT_FALSE(fs::exists(output()));
    EXPECT_FALSE(fs::exists(depfile()));
}

const BadScript kBadScripts[] = {
    {"UnknownControlKeyword", "1 DIALOGEX 0, 0, 10, 10\nBEGIN\n    BUTTONX \"a\", 1, 0, 0, 1, 1\nEND\n", nullptr, "bad.rc",
     "3: unknown keyword 'BUTTONX' in a dialog"},
    {"UnknownDialogHeaderKeyword", "1 DIALOGEX 0, 0, 10, 10\nTITLE \"x\"\nBEGIN\nEND\n", nullptr, "bad.rc",
     "2: unknown keyword 'TITLE' in the dialog's header"},
    {"UnknownTopLevelKeyword", "STRINGTABEL\nBEGIN\nEND\n", nullptr, "bad.rc", "1: unknown keyword or name 'STRINGTABEL'"},
    {"UnknownMenuKeyword", "1 MENU\nBEGIN\n  ITEM \"a\", 1\nEND\n", nullptr, "bad.rc", "3: unknown keyword 'ITEM' in a menu"},
    {"UnknownDefineName", "1 DIALOG 0, 0, 10, 10\nBEGIN\n    LTEXT \"a\", IDC_MISSING, 0, 0, 1, 1\nEND\n", nullptr, "bad.rc",
     "3: unknown name 'IDC_MISSING'"},
    {"MissingEmbeddedFile", "\n1 PNG \"missing.png\"\n", nullptr, "bad.rc", "2: cannot open file 'missing.png'"},
    {"MissingIncludeFile", "#include \"nothere.h\"\n", nullptr, "bad.rc", "1: cannot open include file 'nothere.h'"},
    {"UnterminatedString", "STRINGTABLE\nBEGIN\n  1 \"abc\nEND\n", nullptr, "bad.rc", "3: string without closing quote"},
    {"MissingEnd", "1 MENU\nBEGIN\n  MENUITEM \"a\", 1\n", nullptr, "bad.rc", "4: missing END of the menu"},
    {"DuplicateString", "STRINGTABLE\nBEGIN\n  1 \"a\"\n  1 \"b\"\nEND\n", nullptr, "bad.rc",
     "4: duplicate resource: id 1 of this type and language is already defined at line 3"},
    {"ResourceIdOutOfRange", "70000 RCDATA\nBEGIN\nEND\n", nullptr, "bad.rc", "1: resource id 70000 out of range (0 to 65535)"},
    {"IncompleteExpression", "STRINGTABLE\nBEGIN\n  1 + \"a\"\nEND\n", nullptr, "bad.rc", "3: expected a number but found string \"a\""},
    {"SelfReferencingDefine", "#define A (A + 1)\nSTRINGTABLE\nBEGIN\n  A \"a\"\nEND\n", nullptr, "bad.rc",
     "1: 'A' is defined in terms of itself"},  // the fault is in the definition
    {"CustomTypeWithoutFile", "1 FOO 3\n", nullptr, "bad.rc",
     "1: unknown resource type 'FOO' or missing file name: expected \"file\" or BEGIN but found number 3"},
    {"InvalidUtf8", "STRINGTABLE\nBEGIN\n  1 \"\xff\"\nEND\n", nullptr, "bad.rc", "3: string is not valid UTF-8"},
    {"ErrorDirective", "#if 1 + 1 == 2\n#error two is two\n#endif\n", nullptr, "bad.rc", "2: #error two is two"},
    {"EndifWithoutIf", "#endif\n", nullptr, "bad.rc", "1: #endif without #if"},
    {"SmallestValueOverMinusOneWraps",
     "#if 0x80000000 * 0x80000000 * 2 / -1 == 0x80000000 * 0x80000000 * 2 && 0x80000000 * 0x80000000 * 2 % -1 == 0\n"
     "#error wraps\n#endif\n",
     nullptr, "bad.rc", "2: #error wraps"},
    {"UnbalancedIfInHeader", "#include \"bad.h\"\n", "#define X 1\n#ifdef X\n", "bad.h", "2: #if without #endif"},
};

// The name lambda turns each row's name into the test-name suffix, so the names must remain valid
// identifiers of letters and digits only.
INSTANTIATE_TEST_SUITE_P(Errors, RcBadScript, ::testing::ValuesIn(kBadScripts),
                         [](const ::testing::TestParamInfo<BadScript>& info) { return std::string(info.param.name); });

TEST_F(RcProgram, DeepNestingIsAnErrorNotACrash) {
    auto repeat = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    std::string chain;
    for (int i = 0; i < 5000; ++i) chain += "#define A" + std::to_string(i) + " A" + std::to_string(i + 1) + "\n";
    const struct {
        std::string script, message;
    } cases[] = {
        {"#if " + repeat("(", 100000) + "1" + repeat(")", 100000) + "\n#endif\n", "1: expression nested too deeply"},
        {"#if " + repeat("-", 100000) + "1\n#endif\n", "1: expression nested too deeply"},
        {chain + "STRINGTABLE\nBEGIN\n  A0 \"a\"\nEND\n", "256: expression nested too deeply"},
        {"1 MENU\nBEGIN\n" + repeat("POPUP \"a\"\nBEGIN\n", 100000) + repeat("END\n", 100001), "515: popup menu nested too deeply"},
    };
    for (const auto& c : cases) {
        write("deep.rc", c.script);
        // Streams the expected message on failure, since the loop has no SCOPED_TRACE to tell the
        // cases apart.
        EXPECT_EQ(run("deep.rc"), 1) << c.message;
        EXPECT_EQ(m_stderr, (m_dir / "deep.rc").string() + ":" + c.message + "\n");
        // Only the generated source is checked here; the depfile is not.
        EXPECT_FALSE(fs::exists(output()));
    }
}

TEST_F(RcProgram, DepfileNamesTheScriptItsHeadersAndEmbeddedFiles) {
    write("ids.h", "#define IDB_ICON 5\n#define IDR_DATA 6\n");
    // Content only needs to be readable bytes; the compiler embeds the file without checking that
    // it is a PNG.
    write("icon.png", "\x89PNG not really");
    // Built with an explicit length so that the leading zero byte is kept in the string rather
    // than ending it.
    write("data.bin", std::string("\x00\x01\x02", 3));
    write("good.rc", "#include \"ids.h\"\nIDB_ICON PNG \"icon.png\"\nIDR_DATA RCDATA \"data.bin\"\n");
    ASSERT_EQ(run("good.rc"), 0) << m_stderr;
    // A successful run must write nothing at all to stderr, not even warnings.
    EXPECT_EQ(m_stderr, "");

    // The folder's name holds a space, which Make's syntax escapes.
    auto esc = [](const fs::path& p) {
        std::string out;
        for (char ch : p.string()) {
            if (ch == ' ') out += '\\';
            out += ch;
        }
        return out;
    };
    // The expected depfile has one rule: the output as target, then on continuation lines the
    // script, its included header and the embedded files in the order the script reaches them.
    EXPECT_EQ(readText(depfile()), esc(output()) + ": \\\n  " + esc(m_dir / "good.rc") + " \\\n  " + esc(m_dir / "ids.h") +
                                       " \\\n  " + esc(m_dir / "icon.png") + " \\\n  " + esc(m_dir / "data.bin") + "\n");
    EXPECT_NE(readText(output()).find("KelvoResourceTable()"), std::string::npos);
}

}  // namespace
