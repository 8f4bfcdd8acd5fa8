// The add-in shell through the loader: version answers, start-up with the resource library, the
// resource-handle switch and a library that several modules share.
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "app/host_app.h"
#include "test_support.h"

using kelvotest::Library;

namespace {

// Signature of `m_version`: the host version asked in, the version answered out.
typedef int (*VersionFn)(int);
typedef int (*CommandFn)(void*);

// A version from 2800 to 2899 is answered as asked. Anything else gets 2800: 2799 and 2900 both
// answer 2800, as do 0, -1 and the int limits.
TEST(ShellVersion, AnswersTheHostVersionInsideTheRangeAnd2800Otherwise) {
    Library sparvel(kelvotest::AddinPath("Sparvel"));
    ASSERT_TRUE(sparvel) << KelvoLastLoadError();
    auto version = sparvel.Proc<VersionFn>("m_version");
    ASSERT_NE(version, nullptr);
    struct Case {
        const char* name;
        int asked;
        int answer;
    } cases[] = {{"lowest", 2800, 2800},       {"highest", 2899, 2899}, {"inside", 2850, 2850},
                 {"just below", 2799, 2800},   {"just above", 2900, 2800}, {"zero", 0, 2800},
                 {"negative", -1, 2800},       {"most negative", INT32_MIN, 2800}, {"largest", INT32_MAX, 2800}};
    for (const auto& c : cases) EXPECT_EQ(version(c.asked), c.answer) << c.name;
}

// Each `Library` is destroyed at the end of its iteration, so the count drops back to `before`
// before the next module loads. Kelvoband adds one library and every other module adds two.
TEST(ShellStartup, EveryModuleLoadsWithItsResourceLibraryAndFreesItAgain) {
    int before = KelvoLoadedLibraryCount();
    for (const char* name : {"Sparvel", "Clampora", "Jigvanta", "Trazola", "Tiltavo", "Dentaro", "Gripanta", "Retikka",
                             "Meshlora", "Kelvoband"}) {
        Library module(kelvotest::AddinPath(name));
        ASSERT_TRUE(module) << name << ": " << KelvoLastLoadError();
        // The module itself plus its resource library (the ribbon tab loads none).
        EXPECT_EQ(KelvoLoadedLibraryCount(), before + (std::string(name) == "Kelvoband" ? 1 : 2)) << name;
    }
    EXPECT_EQ(KelvoLoadedLibraryCount(), before);
}

// The module's attach answers FALSE when MissingRes.so cannot be loaded. The loader must then
// report that reason, leave the library count unchanged and show no message box.
TEST(ShellStartup, ModuleWithoutItsResourceLibraryIsNotLoadedAndShowsNothing) {
    int before = KelvoLoadedLibraryCount();
    Library missing(kelvotest::TestAddinPath("TestAddinNoRes"));
    EXPECT_FALSE(missing);
    std::string why = KelvoLastLoadError();
    EXPECT_NE(why.find("attach answered FALSE"), std::string::npos) << why;
    EXPECT_NE(why.find("MissingRes.so"), std::string::npos) << why;
    EXPECT_EQ(KelvoLoadedLibraryCount(), before);
    EXPECT_FALSE(kelvotest::TranscriptHas("msgbox"));
}

// Every module in the test add-in folder is loaded and reported in the transcript. `UnloadAddins`
// frees them again so later tests start from the same library count.
TEST(ShellStartup, HostLoaderReportsWhyAModuleDidNotLoad) {
    camhost::LoadAddinFolder(KELVO_TEST_ADDIN_DIR);
    EXPECT_TRUE(kelvotest::TranscriptHas("loaded TestAddin: version 2850 answered 2850"));
    EXPECT_TRUE(kelvotest::TranscriptHas("not loaded TestAddinNoRes: attach answered FALSE"));
    EXPECT_FALSE(kelvotest::TranscriptHas("msgbox"));
    camhost::UnloadAddins();
}

// `NestedSwitch` must return 1 with the host handle back. `SwitchAndThrow` lets an int escape, and
// the host handle must be restored then too.
TEST(ShellSwitch, OutermostSwitchRestoresTheHostHandleAlsoOnAnException) {
    Library addin(kelvotest::TestAddinPath("TestAddin"));
    ASSERT_TRUE(addin) << KelvoLastLoadError();
    HINSTANCE host = AfxGetResourceHandle();
    EXPECT_EQ(addin.Proc<CommandFn>("NestedSwitch")(nullptr), 1);
    EXPECT_EQ(AfxGetResourceHandle(), host);
    EXPECT_THROW(addin.Proc<CommandFn>("SwitchAndThrow")(nullptr), int);
    EXPECT_EQ(AfxGetResourceHandle(), host);

    // A switch made while the library is already current leaves it current at its end.
    HINSTANCE library = addin.Proc<HINSTANCE (*)()>("TestResourceHandle")();
    // The library is made current first. The test sets the host handle back at the end so later
    // tests find it current.
    AfxSetResourceHandle(library);
    EXPECT_EQ(addin.Proc<CommandFn>("NestedSwitch")(nullptr), 1);
    EXPECT_EQ(AfxGetResourceHandle(), library);
    AfxSetResourceHandle(host);
}

// The do-while runs all 6 load orders, each with each of the 3 modules freed first: 18 rounds. In
// each round the three modules are loaded, one is freed, and then the rest are freed.
TEST(ShellSharedLibrary, ModulesSharingOneResourceLibraryLoadAndUnloadInAnyOrder) {
    const std::vector<std::string> names = {"Trazola", "Gripanta", "Retikka"};
    std::vector<int> loadOrder = {0, 1, 2};
    int before = KelvoLoadedLibraryCount();
    do {
        for (int firstFreed = 0; firstFreed < 3; ++firstFreed) {
            std::vector<std::unique_ptr<Library>> modules(3);
            for (int i : loadOrder) {
                modules[i] = std::make_unique<Library>(kelvotest::AddinPath(names[i]));
                ASSERT_TRUE(*modules[i]) << names[i] << ": " << KelvoLastLoadError();
            }
            // Three modules and one shared library.
            EXPECT_EQ(KelvoLoadedLibraryCount(), before + 4);
            // Freeing one module must not unload the library the other two still use; string 1 is
            // then loaded from it to prove it still works.
            modules[firstFreed].reset();
            // The others' library is still there: its strings still load.
            HMODULE shared = GetModuleHandleW(u"zezivo\\Kelvo\\KelvoRes.dll");
            ASSERT_NE(shared, nullptr);
            CString text;
            EXPECT_TRUE(text.LoadString(shared, 1));
            // With the last user gone, the shared library must be unloaded too, and its handle
            // lookup fails.
            modules.clear();
            EXPECT_EQ(KelvoLoadedLibraryCount(), before);
            EXPECT_EQ(GetModuleHandleW(u"zezivo\\Kelvo\\KelvoRes.dll"), nullptr);
        }
    } while (std::next_permutation(loadOrder.begin(), loadOrder.end()));
}

}  // namespace

namespace {

// `TestDocumentsPath` joins the documents folder, "\Kelvo" and the relative path, or returns
// nothing when the result plus its null exceeds 260 units. `folderOf(247)` gives a folder exactly
// 247 units long: the root, "/", then 'd's filling the rest.
TEST(ShellDocuments, PathBelowTheKelvoFolderOrNothingWhenItDoesNotFit) {
    Library addin(kelvotest::TestAddinPath("TestAddin"));
    ASSERT_TRUE(addin) << KelvoLastLoadError();
    auto path = [&](const char16_t* relative) {
        // A null return becomes an empty string, which is what the cases without a tail expect.
        return CString(addin.Proc<LPCWSTR (*)(LPCWSTR)>("TestDocumentsPath")(relative)).ToUtf8();
    };
    const std::string previous = KelvoCommonDocumentsFolder();
    const std::string root = kelvotest::TempDir("documents-path");
    // Folder lengths in UTF-16 units: "<root>/d...d" with the d's filling up to the length.
    auto folderOf = [&](size_t length) { return root + "/" + std::string(length - root.size() - 1, 'd'); };
    const struct {
        const char* name;
        size_t folderLength;  // 0: the temporary root itself
        const char16_t* relative;
        const char* tail;     // nullptr: no path
    } cases[] = {
        {"the Kelvo folder itself", 0, u"", "\\Kelvo"},
        {"null is the folder too", 0, nullptr, "\\Kelvo"},
        {"a file", 0, u"fixtures.ini", "\\Kelvo\\fixtures.ini"},
        {"slashes of the relative path stay", 0, u"templates/electrodes/backup.xml",
         "\\Kelvo\\templates/electrodes/backup.xml"},
        // 247 + "\Kelvo" (6) + "\abcde" (6) = 259 units: fits with its null.
        {"259 units fit", 247, u"abcde", "\\Kelvo\\abcde"},
        {"260 units do not", 247, u"abcdef", nullptr},
        {"the Kelvo folder that does not fit", 254, u"", nullptr},
        {"a documents folder that is unknown", 300, u"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A length of 0 uses the temporary root unchanged; the earlier folder is set back after
        // the loop.
        std::string folder = c.folderLength ? folderOf(c.folderLength) : root;
        KelvoSetCommonDocumentsFolder(folder.c_str());
        EXPECT_EQ(path(c.relative), c.tail ? folder + c.tail : std::string());
    }
    KelvoSetCommonDocumentsFolder(previous.c_str());
}

}  // namespace
