// SysFile: folder and name joined as on Windows; a name a Windows file name cannot be never opens.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cam_sysfile.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// Each name is opened for writing in a folder below root; names holding a path separator, a parent
// step or a character Windows forbids, and the empty name, must fail.
TEST(SysFileTest, NamesThatAWindowsFileNameCannotHoldNeverOpen) {
    const std::string root = kelvotest::TempDir("sysfile-names");
    const std::string folder = root + "/in";
    fs::create_directories(folder);
    struct Case {
        const char16_t* name;
        bool opens;
    } cases[] = {
        {u"plain.stl", true},       {u"with blank, dot. (1).stl", true}, {u"\u00C4rmel \u00B0.stl", true},
        {u"..\\x.stl", false},      {u"../x.stl", false},                {u"a/b.stl", false},
        {u"c:d.stl", false},        {u"e*.stl", false},                  {u"f?.stl", false},
        {u"\"g\".stl", false},      {u"<h>.stl", false},                 {u"i|j.stl", false},
        {u"tab\there.stl", false},  {u"line\nbreak.stl", false},         {u"", false},
    };
    for (const auto& c : cases) {
        // Labels any failure in this iteration with the name, converted to UTF-8.
        SCOPED_TRACE(KelvoUtf16ToUtf8(c.name));
        SysFile file;
        const CString path = CString(folder.c_str());
        // Open's answer and IsOpen must agree, so a refused name leaves no half-open file behind.
        EXPECT_EQ(file.Open(path, c.name, u"wb", 64), c.opens);
        EXPECT_EQ(file.IsOpen(), c.opens);
        if (c.opens) {
            EXPECT_TRUE(file.Write("abc", 3));
            EXPECT_TRUE(file.Close());
            // The file is found under the plain folder/name join, so an accepted name, blanks and
            // non-Latin letters included, is used exactly as given.
            EXPECT_EQ(kelvotest::ReadText(folder + "/" + KelvoUtf16ToUtf8(c.name)), "abc");
        }
    }
    // A name such as ../x.stl, had it been accepted, would have put a file into root beside in;
    // the first entry of root must be that folder.
    EXPECT_EQ(fs::directory_iterator(root)->path().filename(), "in") << "nothing beside the folder";
}

TEST(SysFileTest, OpensOncePathsStayWithinTheBufferAndWbEmptiesTheFile) {
    const std::string folder = kelvotest::TempDir("sysfile-open");
    SysFile file;
    const CString dir(folder.c_str());
    // The folder is given with a trailing backslash; GetPath below shows the join still uses a
    // single separator.
    ASSERT_TRUE(file.Open(dir + u"\\", u"a.bin", u"wb", 64)) << "a trailing separator is not doubled";
    EXPECT_EQ(file.GetPath(), dir + u"\\a.bin");
    // The refused second Open leaves the first file open, as the Write and Close that follow show.
    EXPECT_FALSE(file.Open(dir, u"b.bin", u"wb", 64)) << "one file at a time";
    file.Write("12345", 5);
    EXPECT_TRUE(file.Close());
    // A second Close, with nothing open, answers false.
    EXPECT_FALSE(file.Close());
    // Reopening a.bin with wb empties the five bytes written before, as the empty read below
    // shows.
    ASSERT_TRUE(file.Open(dir, u"a.bin", u"wb", 64));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(kelvotest::ReadText(folder + "/a.bin"), "");

    // folder\name of 259 characters opens, of 260 does not.
    const std::string deep = folder + "/" + std::string(250 - folder.size(), 'd');
    fs::create_directories(deep);
    const CString longer(deep.c_str());
    // With the folder padded to 251 characters, a 7-character name gives 251 + 1 + 7 = 259 and
    // opens, while an 8-character name gives 260 and is refused.
    ASSERT_EQ(deep.size(), 251u);
    EXPECT_TRUE(file.Open(longer, u"1234567", u"wb", 64));
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.Open(longer, u"12345678", u"wb", 64));
    // A missing folder makes Open fail; it is not created.
    EXPECT_FALSE(file.Open(CString((folder + "/missing").c_str()), u"x", u"wb", 64));
    EXPECT_FALSE(file.Write("x", 1)) << "nothing open";
}

// A write the file system does not take: the write or, for bytes still buffered, the close answers
// false, and the Windows last error says why.
TEST(SysFileTest, AWriteTheDiskDoesNotTakeFailsWithTheReason) {
    const std::string folder = kelvotest::TempDir("sysfile-full");
    const CString dir(folder.c_str());
    // Writes to /dev/full fail on Linux as on a full disk, so a link to it under the name full.bin
    // stands for a full disk.
    fs::create_symlink("/dev/full", folder + "/full.bin");
    const std::string big(1 << 20, 'x');
    struct Case {
        const char* name;
        const char16_t* file;
        size_t bytes;
        unsigned long long limit;  // 0: none
        bool written, closed;
        DWORD error;
    } cases[] = {
        {"a full disk refuses a large write at once", u"full.bin", big.size(), 0, false, false, ERROR_DISK_FULL},
        {"a full disk refuses a small write when it is closed", u"full.bin", 3, 0, true, false, ERROR_DISK_FULL},
        {"a file may grow no further", u"limited.bin", big.size(), 4096, false, false, ERROR_FILE_TOO_LARGE},
        {"a small write within the limit", u"small.bin", 3, 4096, true, true, ERROR_SUCCESS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SysFile file;
        ASSERT_TRUE(file.Open(dir, c.file, u"wb", 64));
        // Clears the last error so the value checked below comes from this case's write or close,
        // not from Open or an earlier case; the last case expects it to stay ERROR_SUCCESS.
        SetLastError(ERROR_SUCCESS);
        bool written, closed;
        {
            // The block holds the size limit over both the write and the close, since either one
            // may be where the failure shows; a limit of 0 sets none.
            kelvotest::FileSizeLimit limit(c.limit);
            // Every case writes from the same 1 MiB string, taking only c.bytes of it; 3 bytes
            // stay buffered, so that write succeeds and the full disk shows only at Close.
            written = file.Write(big.data(), c.bytes);
            closed = file.Close();
        }
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(closed, c.closed);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

}  // namespace
