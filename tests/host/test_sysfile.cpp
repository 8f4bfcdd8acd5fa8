// SysFile: folder and name joined as on Windows; a name a Windows file name cannot be never opens.
#include <gtest/gtest.h>

#include <filesystem>

#include "cam_sysfile.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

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
        SCOPED_TRACE(KelvoUtf16ToUtf8(c.name));
        SysFile file;
        const CString path = CString(folder.c_str());
        EXPECT_EQ(file.Open(path, c.name, u"wb", 64), c.opens);
        EXPECT_EQ(file.IsOpen(), c.opens);
        if (c.opens) {
            EXPECT_TRUE(file.Write("abc", 3));
            EXPECT_TRUE(file.Close());
            EXPECT_EQ(kelvotest::ReadText(folder + "/" + KelvoUtf16ToUtf8(c.name)), "abc");
        }
    }
    EXPECT_EQ(fs::directory_iterator(root)->path().filename(), "in") << "nothing beside the folder";
}

TEST(SysFileTest, OpensOncePathsStayWithinTheBufferAndWbEmptiesTheFile) {
    const std::string folder = kelvotest::TempDir("sysfile-open");
    SysFile file;
    const CString dir(folder.c_str());
    ASSERT_TRUE(file.Open(dir + u"\\", u"a.bin", u"wb", 64)) << "a trailing separator is not doubled";
    EXPECT_EQ(file.GetPath(), dir + u"\\a.bin");
    EXPECT_FALSE(file.Open(dir, u"b.bin", u"wb", 64)) << "one file at a time";
    file.Write("12345", 5);
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.Close());
    ASSERT_TRUE(file.Open(dir, u"a.bin", u"wb", 64));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(kelvotest::ReadText(folder + "/a.bin"), "");

    // folder\name of 259 characters opens, of 260 does not.
    const std::string deep = folder + "/" + std::string(250 - folder.size(), 'd');
    fs::create_directories(deep);
    const CString longer(deep.c_str());
    ASSERT_EQ(deep.size(), 251u);
    EXPECT_TRUE(file.Open(longer, u"1234567", u"wb", 64));
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.Open(longer, u"12345678", u"wb", 64));
    EXPECT_FALSE(file.Open(CString((folder + "/missing").c_str()), u"x", u"wb", 64));
    EXPECT_FALSE(file.Write("x", 1)) << "nothing open";
}

}  // namespace
