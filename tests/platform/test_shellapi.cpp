// Shell paths, file URLs, attributes, directory search and the file dialogs.
#include <afxwin.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// A UTF-8 string as the UTF-16 string the wide calls take.
std::u16string U(const char* s) { return KelvoUtf8ToUtf16(s); }

// The buffer starts as path, more is appended to it, ok is the expected answer and result the
// buffer afterwards.
struct PathCase {
    const char* name;
    const char16_t* path;
    const char16_t* more;
    BOOL ok;
    const char16_t* result;
};

TEST(ShellPaths, AppendJoinsWithOneBackslashAndRefusesWhatDoesNotFit) {
    const std::u16string long250(250, u'a');
    // A backslash is added only when the folder does not already end in a separator, and a leading
    // backslash of more is dropped. An empty folder gives more alone, and 250 + 1 + 10 characters
    // exceed MAX_PATH, so the buffer stays unchanged.
    const PathCase cases[] = {
        {"plain join", u"C:\\docs", u"Kelvo\\fixtures.ini", TRUE, u"C:\\docs\\Kelvo\\fixtures.ini"},
        {"folder with separator", u"/tmp/docs/", u"Kelvo/templates/electrodes/backup.xml", TRUE,
         u"/tmp/docs/Kelvo/templates/electrodes/backup.xml"},
        {"leading backslash of more", u"/tmp/docs", u"\\Kelvo", TRUE, u"/tmp/docs\\Kelvo"},
        {"forward slashes stay", u"/tmp/docs", u"Kelvo/reports/png", TRUE, u"/tmp/docs\\Kelvo/reports/png"},
        {"empty folder", u"", u"name.smk", TRUE, u"name.smk"},
        {"too long", long250.c_str(), u"0123456789", FALSE, long250.c_str()},
    };
    for (const auto& c : cases) {
        WCHAR buf[MAX_PATH];
        // PathAppendW works in place, so the path is copied into a MAX_PATH buffer and terminated.
        std::u16string p(c.path);
        std::copy(p.begin(), p.end(), buf);
        buf[p.size()] = 0;
        EXPECT_EQ(PathAppendW(buf, c.more), c.ok) << c.name;
        EXPECT_EQ(std::u16string(buf), std::u16string(c.result)) << c.name;
    }
}

TEST(ShellPaths, NamePartsAndExtensions) {
    struct Case {
        const char* name;
        const char16_t* path;
        const char16_t* stripped;
        const char16_t* noExtension;
        const char16_t* withSmk;
    } cases[] = {
        {"windows path", u"C:\\lib\\vise.v2.smk", u"vise.v2.smk", u"C:\\lib\\vise.v2", u"C:\\lib\\vise.v2.smk"},
        {"no extension", u"/lib/vise", u"vise", u"/lib/vise", u"/lib/vise.smk"},
        {"dot in folder only", u"/a.b/vise", u"vise", u"/a.b/vise", u"/a.b/vise.smk"},
        {"name only", u"vise.smk", u"vise.smk", u"vise", u"vise.smk"},
    };
    for (const auto& c : cases) {
        WCHAR a[MAX_PATH], b[MAX_PATH], d[MAX_PATH];
        // Each of the three buffers gets its own terminated copy, since each call changes its
        // buffer in place.
        for (WCHAR* buf : {a, b, d}) std::u16string(c.path).copy(buf, MAX_PATH), buf[KelvoWcslen(c.path)] = 0;
        PathStripPathW(a);
        // Only the last dot of the name starts the extension: vise.v2.smk loses .smk, and a dot in
        // a folder name such as a.b is left alone.
        PathRemoveExtensionW(b);
        // An extension is added only when the name has none, so vise.smk stays vise.smk.
        PathAddExtensionW(d, u".smk");
        EXPECT_EQ(std::u16string(a), c.stripped) << c.name;
        EXPECT_EQ(std::u16string(b), c.noExtension) << c.name;
        EXPECT_EQ(std::u16string(d), c.withSmk) << c.name;
    }
    WCHAR full[MAX_PATH] = u"/lib";
    EXPECT_NE(PathAddBackslashW(full), nullptr);
    EXPECT_EQ(std::u16string(full), u"/lib\\");
    // A second call adds no second backslash, because the path already ends in one.
    EXPECT_NE(PathAddBackslashW(full), nullptr);
    EXPECT_EQ(std::u16string(full), u"/lib\\");
}

TEST(ShellPaths, FileUrlsOpenInABrowserAndTooSmallBuffersAreRefused) {
    struct Case {
        const char* name;
        const char16_t* path;
        HRESULT hr;
        const char16_t* url;
    } cases[] = {
        {"linux path", u"/home/a b/report #1.html", S_OK, u"file:///home/a%20b/report%20%231.html"},
        {"mixed separators", u"/docs\\Kelvo/reports/png\\part.png", S_OK, u"file:///docs/Kelvo/reports/png/part.png"},
        {"drive path", u"C:\\x\\y.css", S_OK, u"file:///C:/x/y.css"},
        {"accents stay", u"/t/élektrode.html", S_OK, u"file:///t/élektrode.html"},
        {"relative stays text", u"style.css", S_FALSE, u"style.css"},
    };
    for (const auto& c : cases) {
        WCHAR url[MAX_PATH];
        DWORD size = MAX_PATH;
        EXPECT_EQ(UrlCreateFromPathW(c.path, url, &size, 0), c.hr) << c.name;
        EXPECT_EQ(std::u16string(url), c.url) << c.name;
        // On success, size is the length of the URL without its terminator.
        EXPECT_EQ(size, KelvoWcslen(c.url)) << c.name;
    }
    WCHAR small[8];
    DWORD size = 8;
    EXPECT_EQ(UrlCreateFromPathW(u"/a/long/path.html", small, &size, 0), E_POINTER);
    EXPECT_EQ(size, 25u);
}

TEST(ShellFiles, HiddenAttributeIsKeptAndDeleteForgetsIt) {
    std::string dir = kelvotest::TempDir("attributes");
    std::u16string file = U((dir + "/backup.xml").c_str());
    std::ofstream(dir + "/backup.xml") << "x";
    EXPECT_EQ(GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN));
    // Once set, the attributes are exactly FILE_ATTRIBUTE_HIDDEN and nothing else.
    EXPECT_EQ(GetFileAttributesW(file.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
    EXPECT_TRUE(DeleteFileW(file.c_str()));
    // After the delete no attributes are found, and a second delete fails.
    EXPECT_EQ(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(DeleteFileW(file.c_str()));
    // A file made again under the same name does not take on the old hidden flag.
    std::ofstream(dir + "/backup.xml") << "y";
    EXPECT_EQ(GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u) << "a new file is not hidden";
    EXPECT_FALSE(SetFileAttributesW(U((dir + "/missing.xml").c_str()).c_str(), FILE_ATTRIBUTE_HIDDEN));
}

TEST(ShellFiles, SearchFindsMatchingNamesInOrderAndNothingElse) {
    std::string dir = kelvotest::TempDir("search");
    // b.smk is made before a.smk, yet the search returns names in sorted order. *.smk also matches
    // c.SMK regardless of case, but not a.png.
    for (const char* name : {"b.smk", "a.smk", "a.png", "c.SMK"}) std::ofstream(dir + "/" + name) << "x";
    std::u16string pattern = U((dir + "\\*.smk").c_str());
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(pattern.c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::vector<std::u16string> names{data.cFileName};
    while (FindNextFileW(h, &data)) names.push_back(data.cFileName);
    FindClose(h);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"a.smk", u"b.smk", u"c.SMK"}));
    // A pattern that matches nothing gives INVALID_HANDLE_VALUE at once.
    EXPECT_EQ(FindFirstFileW(U((dir + "/*.xyz").c_str()).c_str(), &data), INVALID_HANDLE_VALUE);
}

TEST(ShellFolders, CommonDocumentsAndUserName) {
    WCHAR path[MAX_PATH];
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_DOCUMENTS, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
    EXPECT_EQ(KelvoUtf16ToUtf8(path), KelvoCommonDocumentsFolder());
    EXPECT_TRUE(PathIsDirectoryW(path));
    // CSIDL_APPDATA does not give S_OK.
    EXPECT_NE(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, path), S_OK);

    KelvoSetUserName(u"Anna");
    WCHAR name[3];
    // Anna needs 5 slots with its terminator, so 3 are too few: the call fails and sets size to 5.
    DWORD size = 3;
    EXPECT_FALSE(GetUserNameW(name, &size));
    EXPECT_EQ(size, 5u);
    WCHAR enough[UNLEN + 1];
    size = UNLEN + 1;
    EXPECT_TRUE(GetUserNameW(enough, &size));
    EXPECT_EQ(std::u16string(enough), u"Anna");
    // Clearing the name keeps it from reaching later tests.
    KelvoSetUserName(nullptr);
}

TEST(FileDialogs, TheUserChoosesCancelsOrIsAskedAgain) {
    std::string dir = kelvotest::TempDir("dialogs");
    std::ofstream(dir + "/exists.xml") << "x";
    std::string existing = dir + "/exists.xml";

    // actions are the script lines queued for the dialog, open picks an open or a save dialog, and
    // path is what GetPathName must give after IDOK.
    struct Case {
        const char* name;
        bool open;
        DWORD flags;
        std::vector<std::string> actions;
        INT_PTR result;
        std::string path;
    } cases[] = {
        {"open an existing file", true, 0, {"choose-file \"" + existing + "\""}, IDOK, existing},
        {"cancel", true, 0, {"cancel"}, IDCANCEL, ""},
        {"nothing queued is a cancel", true, 0, {}, IDCANCEL, ""},
        {"open a missing file is refused, then cancel", true, 0,
         {"choose-file \"" + dir + "/missing.xml\"", "answer ok", "cancel"}, IDCANCEL, ""},
        {"save adds the default extension", false, 0, {"choose-file \"" + dir + "/new\""}, IDOK, dir + "/new.xml"},
        {"replace question answered no, then another name", false, OFN_OVERWRITEPROMPT,
         {"choose-file \"" + existing + "\"", "answer no", "choose-file \"" + dir + "/other.xml\""}, IDOK,
         dir + "/other.xml"},
        {"no replace question without the flag", false, 0, {"choose-file \"" + existing + "\""}, IDOK, existing},
    };
    // A missing file in an open dialog brings a message that answer ok dismisses before the
    // cancel. The save dialog adds the default extension .xml, and with OFN_OVERWRITEPROMPT
    // answering no to the replace question leads to a second choice.
    for (const auto& c : cases) {
        kelvotest::Queue(c.actions);
        CFileDialog dlg(c.open, u".xml", nullptr, c.flags, u"XML Files (*.xml)|*.xml||");
        EXPECT_EQ(dlg.DoModal(), c.result) << c.name;
        if (c.result == IDOK) {
            EXPECT_EQ(dlg.GetPathName().ToUtf8(), c.path) << c.name;
        }
        // The session must report itself empty after each dialog.
        EXPECT_TRUE(camhost::Session::Current().Empty()) << c.name;
    }

    // A relative answer is a full path: from the script's folder, or the working folder without one.
    fs::create_directories(dir + "/sub");
    // The working folder is saved here and restored at the end, since the checks below change it.
    const fs::path here = fs::current_path();
    fs::current_path(dir + "/sub");
    const struct {
        const char* name;
        std::string base;
        std::string typed;
        std::string path;
    } relative[] = {
        {"from the working folder", "", "../exists.xml", existing},
        {"from the script's folder", dir, "exists.xml", existing},
        {"from a relative script folder", "..", "./sub/../exists.xml", existing},
    };
    for (const auto& c : relative) {
        // An empty base folder means the working folder, dir/sub; .. is taken from that working
        // folder, so it also leads to dir.
        camhost::Session::Current().SetBaseFolder(c.base);
        kelvotest::Queue({"choose-file " + c.typed});
        CFileDialog dlg(TRUE, u".xml", nullptr, 0, u"XML Files (*.xml)|*.xml||");
        EXPECT_EQ(dlg.DoModal(), IDOK) << c.name;
        EXPECT_EQ(dlg.GetPathName().ToUtf8(), c.path) << c.name;
    }
    camhost::Session::Current().SetBaseFolder("");
    // With no base folder, . names the working folder, dir/sub.
    kelvotest::Queue({"choose-folder ."});
    CFolderPickerDialog workingFolder;
    EXPECT_EQ(workingFolder.DoModal(), IDOK);
    EXPECT_EQ(workingFolder.GetPathName().ToUtf8(), dir + "/sub");
    fs::current_path(here);

    // A folder that does not exist is refused with a message; answer ok dismisses it, and the next
    // choice is taken.
    kelvotest::Queue({"choose-folder \"" + dir + "/nowhere\"", "answer ok", "choose-folder \"" + dir + "\""});
    CFolderPickerDialog picker;
    // The title set here shows up in the transcript line of the folder choice.
    picker.m_ofn.lpstrTitle = u"Fixture folder";
    EXPECT_EQ(picker.DoModal(), IDOK);
    EXPECT_EQ(picker.GetPathName().ToUtf8(), dir);
    EXPECT_TRUE(kelvotest::TranscriptHas("choose folder \"Fixture folder\""));
}

}  // namespace
