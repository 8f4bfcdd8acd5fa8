// The tool holder builder run as a person runs it: the machine-group check, the dialog's name,
// buttons, tooltips and Enter rule, Select, Flip and Add, the preview's pixels and the tool library
// read back through SQLite.
#include <afxwin.h>
#include <gdiplus.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>

#include "ModelessDialog.h"
#include "addin_shell.h"
#include "part/part_db.h"
#include "part/part_file.h"
#include "session/session.h"
#include "sqlite_states.h"
#include "test_support.h"
#include "win/bitmap.h"
#include "win/wndimpl.h"

namespace fs = std::filesystem;

namespace {

typedef int (*CommandFn)(void*);

// What a control showed when the person looked at it ("look <id> <label>").
struct Look {
    std::string text;
    bool enabled = false;
    bool focused = false;
};

// The map is reached through a function so that it is made on its first use, whatever the order in
// which namespace-scope objects such as lookVerb are built. Each test clears it in SetUp, and a
// label that is looked at twice keeps only the last look.
std::map<std::string, Look>& Looks() {
    static std::map<std::string, Look> looks;
    return looks;
}

// Its single static instance registers the "look" verb when the test program starts, before any
// test queues an action. A queued "look 18051 count" then stores what control 18051 showed under
// the label "count", and the test reads it back once Run returns.
struct LookVerb {
    LookVerb() {
        camhost::Session::RegisterUiVerb(
            "look",
            [](const camhost::UserAction& a, HWND dialog) {
                // The validator below requires two arguments, the control id and the label, so
                // args.at(1) is the label. An id that names no control in the dialog makes the
                // verb return false instead of storing an empty Look.
                HWND c = camhost::ActionControl(dialog, a);
                if (!c) return false;
                // Focus is compared with GetFocus at the moment of the look. This lets the Enter
                // test see where focus went after each key.
                Looks()[a.args.at(1)] = Look{KelvoUtf16ToUtf8(c->text), IsWindowEnabled(c) != FALSE, GetFocus() == c};
                return true;
            },
            [](const std::vector<std::string>& args) { return camhost::CheckIdArgs(args, 2, "look <control id> <label>"); });
    }
} lookVerb;

// The fields take the three holder_stages columns in the order they are selected: first_diameter,
// second_diameter, height.
struct Stage {
    double first, second, height;
};

struct LibraryHolder {
    std::string name, units;
    std::vector<Stage> stages;
};

// The holders of a tool library, read with SQLite itself.
std::vector<LibraryHolder> ReadLibrary(const std::string& path) {
    std::vector<LibraryHolder> holders;
    sqlite3* db = nullptr;
    // sqlite3_open_v2 may hand back a handle even when it fails, so the handle is closed before
    // the failure is reported. The empty list that comes back then makes the callers' size checks
    // fail too.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        ADD_FAILURE() << "cannot open " << path;
        return holders;
    }
    sqlite3_stmt* h = nullptr;
    // Holders come back in id order and, in the loop below, their stages in position order. The
    // tests compare against this order, so a library made with one holder gives index 0.
    sqlite3_prepare_v2(db, "SELECT id, name, units FROM holders ORDER BY id", -1, &h, nullptr);
    while (h && sqlite3_step(h) == SQLITE_ROW) {
        LibraryHolder holder{reinterpret_cast<const char*>(sqlite3_column_text(h, 1)),
                             reinterpret_cast<const char*>(sqlite3_column_text(h, 2)),
                             {}};
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT first_diameter, second_diameter, height FROM holder_stages WHERE holder_id = ? "
                           "ORDER BY position",
                           -1, &s, nullptr);
        // The inner statement is prepared again for each holder and bound to that holder's id.
        // Stages are therefore never mixed between holders.
        sqlite3_bind_int64(s, 1, sqlite3_column_int64(h, 0));
        while (sqlite3_step(s) == SQLITE_ROW)
            holder.stages.push_back(Stage{sqlite3_column_double(s, 0), sqlite3_column_double(s, 1), sqlite3_column_double(s, 2)});
        sqlite3_finalize(s);
        holders.push_back(holder);
    }
    sqlite3_finalize(h);
    sqlite3_close(db);
    return holders;
}

// A part with a machine group (unless told otherwise) and these entities.
std::string PartJson(const std::string& units, const std::string& entities, bool machineGroup = true) {
    // The machining group is the one thing the add-in checks before it opens its dialog. Passing
    // false leaves the "machining" key out, which is the case the first test uses.
    std::string json = "{\"format\": \"kelvo-part\", \"version\": 1, \"units\": \"" + units + "\", \"entities\": [" +
                       entities + "]";
    if (machineGroup)
        json += ", \"machining\": {\"groups\": [{\"id\": 1, \"name\": \"Machine Group-1\", \"machine_kind\": 0, "
                "\"stock\": {\"shape\": 0, \"size\": [1, 1, 1], \"origin\": [0, 0, 0], \"cylinder_origin_position\": 0, "
                "\"origin_anchor\": 0}, \"stock_plane\": {\"matrix\": [[1, 0, 0], [0, 1, 0], [0, 0, 1]], "
                "\"origin\": [0, 0, 0], \"view\": 1}}]}";
    return json + "}";
}

// The start always lies at z 0, and z2 moves only the end. A nonzero z2 is what lifts a contour
// out of its plane in the refused-contour case. %g prints 12.3456 as 12.3456, so the stages get
// the exact coordinate.
std::string LineJson(int id, double x1, double y1, double x2, double y2, double z2 = 0) {
    char text[200];
    std::snprintf(text, sizeof text, "{\"id\": %d, \"kind\": \"line\", \"level\": 1, \"start\": [%g, %g, 0], \"end\": [%g, %g, %g]}",
                  id, x1, y1, x2, y2, z2);
    return text;
}

// Each test writes its files under a folder named after the test. It runs the add-in's command
// once per Run call and leaves the host with a new, empty part afterwards.
class GripantaTest : public testing::Test {
protected:
    void SetUp() override {
        // A failed load of the add-in stops the test here with the loader's reason, instead of
        // failing later inside Run.
        ASSERT_TRUE(m_addin) << KelvoLastLoadError();
        m_root = kelvotest::TempDir(testing::UnitTest::GetInstance()->current_test_info()->name());
        Looks().clear();
    }
    // The part a test loaded would otherwise stay open in the host for the next test.
    void TearDown() override { camhost::NewPart(); }

    // The bundled sample holder part, as a file of that name in the test's folder.
    void OpenSample(const std::string& name = "holder.kpart") {
        const std::string path = m_root + "/" + name;
        // overwrite_existing lets a test open the sample more than once in the same folder, as the
        // refused-library cases do once per case.
        fs::copy_file(kelvotest::BinDir() + "/examples/parts/holder.kpart", path, fs::copy_options::overwrite_existing);
        ASSERT_TRUE(camhost::LoadPartFile(path));
    }
    void OpenPart(const std::string& json) {
        const std::string path = m_root + "/part.kpart";
        kelvotest::WriteText(path, json);
        // The JSON is printed with the failure, so a part the host refuses can be read in the test
        // output.
        const camhost::PartFileResult r = camhost::LoadPartFile(path);
        ASSERT_TRUE(r) << r.description << "\n" << json;
    }

    // Each call starts a fresh transcript, so TranscriptHas sees only this run. The queued actions
    // are the person's clicks, keys and answers that the command consumes in order.
    void Run(const std::vector<std::string>& actions) {
        camhost::ClearTranscript();
        kelvotest::Queue(actions);
        EXPECT_EQ(static_cast<unsigned>(m_addin.Proc<CommandFn>("m_main")(nullptr)), 0x80000000u);
        // An empty session means every queued action was used up. A leftover action shows the
        // transcript, and Clear below keeps it from reaching the next Run.
        EXPECT_TRUE(camhost::Session::Current().Empty()) << kelvotest::TranscriptText();
        camhost::Session::Current().Clear();
    }

    // The library file the add-in is told to store into. The tests remove it, or make it in some
    // state, before they run.
    std::string Library() const { return m_root + "/holders.tooldb"; }
    // Select on the sample: the axis picked near its lower end (the tool's), the contour chained.
    static std::vector<std::string> SelectSample() {
        // Control 18046 is Select. The axis, entity 1, is picked at y -4, near its lower end, and
        // chain 2 is the holder contour.
        return {"click 18046", "pick-entity 1 0 -4", "pick-chain 2"};
    }
    std::vector<std::string> AddToLibrary() const {
        // Control 18047 is Add. The file dialog gets the library path, and "ok" answers the
        // message that follows.
        return {"click 18047", "choose-file \"" + Library() + "\"", "answer ok"};
    }

    kelvotest::Library m_addin{kelvotest::AddinPath("Gripanta")};
    std::string m_root;
};

// Joins lists of actions in order, so a test can write its scenario as SelectSample(), its own
// steps, then AddToLibrary().
std::vector<std::string> Steps(std::initializer_list<std::vector<std::string>> lists) {
    std::vector<std::string> all;
    for (const std::vector<std::string>& list : lists) all.insert(all.end(), list.begin(), list.end());
    return all;
}

// The low byte of an ARGB pixel is its blue channel. For the grey preview pixels this equals the
// grey level, so 0xffa5a5a5 gives 0xa5.
int Grey(unsigned argb) { return static_cast<int>(argb & 0xff); }

TEST_F(GripantaTest, WithoutAMachineGroupOnlyTheMessageShows) {
    OpenPart(PartJson("mm", LineJson(1, 0, 0, 0, 10), false));
    // "ok" answers the message box that replaces the dialog.
    Run({"answer ok"});
    EXPECT_TRUE(kelvotest::TranscriptHas("msgbox: \"No machine group!\"")) << kelvotest::TranscriptText();
    EXPECT_FALSE(kelvotest::TranscriptHas("opened dialog"));
}

TEST_F(GripantaTest, TheSampleBecomesAHolderOfItsNineStagesInTheChosenLibrary) {
    OpenSample("Holder12.kpart");
    // The looks are taken before Select, after Select and before Add. They show that Add and Flip
    // only come on once a profile exists.
    Run(Steps({{"look 18047 add-before", "look 18049 flip-before", "look 18048 name"}, SelectSample(),
              {"look 18051 count", "look 18047 add-after", "look 18049 flip-after"}, AddToLibrary()}));
    EXPECT_EQ(Looks()["name"].text, "Holder12");
    EXPECT_FALSE(Looks()["add-before"].enabled);
    EXPECT_FALSE(Looks()["flip-before"].enabled);
    EXPECT_EQ(Looks()["count"].text, "Segments: 9");
    // The count as the person sees it, once, right after the dialog comes back.
    const std::vector<std::string>& lines = camhost::TranscriptLines();
    const auto shown = std::find(lines.begin(), lines.end(),
                                 "dialog: control 18051 of dialog 29000 \"Tool holder\" shows \"Segments: 9\"");
    ASSERT_NE(shown, lines.end()) << kelvotest::TranscriptText();
    EXPECT_EQ(*(shown - 1), "dialog: restored dialog 29000 \"Tool holder\"");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), *shown), 1);
    EXPECT_TRUE(Looks()["add-after"].enabled);
    EXPECT_TRUE(Looks()["flip-after"].enabled);
    EXPECT_TRUE(kelvotest::TranscriptHas("minimised dialog 29000")) << kelvotest::TranscriptText();
    EXPECT_TRUE(kelvotest::TranscriptHas("msgbox: \"The holder is saved in the tool library.\""));
    EXPECT_TRUE(kelvotest::TranscriptHas("closed dialog 29000"));
    // GDI+ ran only while the dialog was open.
    Gdiplus::GpPath* path = nullptr;
    // After the dialog closes, a GDI+ call answers GdiplusNotInitialized. That shows the add-in's
    // GDI+ session was started and shut down with the dialog.
    EXPECT_EQ(Gdiplus::DllExports::GdipCreatePath(Gdiplus::FillModeAlternate, &path), Gdiplus::GdiplusNotInitialized);

    // From the tool's end: the three horizontal lines give no stage, the fillet of radius 5 four
    // chords at the tolerance 0.1.
    const std::vector<LibraryHolder> holders = ReadLibrary(Library());
    ASSERT_EQ(holders.size(), 1u);
    EXPECT_EQ(holders[0].name, "Holder12");
    EXPECT_EQ(holders[0].units, "mm");
    // Each entry is first diameter, second diameter and height. The last two, {63, 63, 12} and
    // {63, 44, 13}, are the ones a flip puts first.
    const Stage expected[] = {{24, 24, 20}, {24, 40, 10}, {40, 40, 15}, {40, 40.76, 1.91}, {40.76, 42.93, 1.62},
                              {42.93, 46.17, 1.08}, {46.17, 50, 0.38}, {63, 63, 12}, {63, 44, 13}};
    ASSERT_EQ(holders[0].stages.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(holders[0].stages[i].first, expected[i].first);
        EXPECT_DOUBLE_EQ(holders[0].stages[i].second, expected[i].second);
        EXPECT_DOUBLE_EQ(holders[0].stages[i].height, expected[i].height);
    }
}

// The holder Add stores is the profile of the tolerance the field shows: a tolerance taken after
// Select chords the chained contour anew (flipped as it was), and the count says so at once.
TEST_F(GripantaTest, AToleranceTakenAfterSelectIsTheOneTheCountAndTheHolderFollow) {
    OpenSample();
    // The comparison is made both for the profile as picked and for the flipped one.
    for (bool flipped : {false, true}) {
        SCOPED_TRACE(flipped ? "flipped" : "as picked");
        const std::vector<std::string> flip = flipped ? std::vector<std::string>{"click 18049"} : std::vector<std::string>{};
        std::vector<std::vector<LibraryHolder>> holders;
        // before true types the tolerance before Select, and false types it after Select and the
        // flip. The two stored holders must be equal stage by stage.
        for (bool before : {true, false}) {
            Looks().clear();
            fs::remove(Library());
            // Tab leaves the edit, which is when the typed 0.05 is taken. At 0.05 the count is 11,
            // against 9 at the default tolerance.
            const std::vector<std::string> tolerance = {"type 18045 0.05", "key tab"};
            Run(Steps({before ? tolerance : std::vector<std::string>{}, SelectSample(), flip,
                       before ? std::vector<std::string>{} : tolerance, {"look 18051 count"}, AddToLibrary()}));
            EXPECT_EQ(Looks()["count"].text, "Segments: 11");
            holders.push_back(ReadLibrary(Library()));
        }
        ASSERT_EQ(holders[0].size(), 1u);
        ASSERT_EQ(holders[1].size(), 1u);
        ASSERT_EQ(holders[1][0].stages.size(), holders[0][0].stages.size());
        for (size_t i = 0; i < holders[0][0].stages.size(); ++i) {
            // Exact equality rather than EXPECT_DOUBLE_EQ, since both runs must give the same
            // chords from the same contour and tolerance.
            EXPECT_EQ(holders[1][0].stages[i].first, holders[0][0].stages[i].first) << i;
            EXPECT_EQ(holders[1][0].stages[i].second, holders[0][0].stages[i].second) << i;
            EXPECT_EQ(holders[1][0].stages[i].height, holders[0][0].stages[i].height) << i;
        }
    }
}

TEST_F(GripantaTest, ANameWithTwoDotsKeepsAllButTheLastExtension) {
    // Only ".kpart" is cut, so "shrink.fit.kpart" gives the name "shrink.fit". Click 2, the
    // standard cancel id, closes the dialog.
    OpenSample("shrink.fit.kpart");
    Run({"look 18048 name", "click 2"});
    EXPECT_EQ(Looks()["name"].text, "shrink.fit");
}

TEST_F(GripantaTest, FlipTurnsTheHolderEndForEndAndTheNameTypedIsKept) {
    OpenSample();
    Run(Steps({SelectSample(), {"click 18049", "type 18048 \"HSK63 shrink fit\""}, AddToLibrary()}));
    const std::vector<LibraryHolder> holders = ReadLibrary(Library());
    ASSERT_EQ(holders.size(), 1u);
    EXPECT_EQ(holders[0].name, "HSK63 shrink fit");
    ASSERT_EQ(holders[0].stages.size(), 9u);
    // The flipped order starts with the sample's last stage {63, 44, 13}, its diameters swapped,
    // so 44 then 63. It ends with the first stage, 24 wide and 20 high.
    EXPECT_DOUBLE_EQ(holders[0].stages.front().first, 44);
    EXPECT_DOUBLE_EQ(holders[0].stages.front().second, 63);
    EXPECT_DOUBLE_EQ(holders[0].stages.back().first, 24);
    EXPECT_DOUBLE_EQ(holders[0].stages.back().height, 20);
}

// The stages follow the chain either way; the profile's y, and so the preview, runs from the
// picked end.
TEST_F(GripantaTest, AnAxisPickedNearItsSecondEndShowsTheHolderAsFlipShowsIt) {
    OpenSample();
    const std::string first = m_root + "/first.png", flipped = m_root + "/flipped.png", top = m_root + "/top.png";
    Run(Steps({SelectSample(), {"control-picture 18050 \"" + first + "\"", "click 18049",
                               "control-picture 18050 \"" + flipped + "\"", "click 2"}}));
    // The second run picks the axis at y 79, near its other end, and saves the preview as top.png.
    Run({"click 18046", "pick-entity 1 0 79", "pick-chain 2", "control-picture 18050 \"" + top + "\"", "click 2"});
    const kelvotest::PngPicture a = kelvotest::ReadPng(first), f = kelvotest::ReadPng(flipped), t = kelvotest::ReadPng(top);
    ASSERT_TRUE(a.ok && f.ok && t.ok);
    int fromFlip = 0, fromFirst = 0;
    for (size_t i = 0; i < t.pixels.size(); ++i) {
        // A pixel counts as different only if its grey level differs by more than 2, which leaves
        // room for antialiasing. Top must match the flipped picture everywhere and differ from the
        // first one in over 1000 pixels.
        fromFlip += std::abs(Grey(t.pixels[i]) - Grey(f.pixels[i])) > 2;
        fromFirst += std::abs(Grey(t.pixels[i]) - Grey(a.pixels[i])) > 2;
    }
    EXPECT_EQ(fromFlip, 0);
    EXPECT_GT(fromFirst, 1000);
}

TEST_F(GripantaTest, ACancelledPickOrChainKeepsTheProfileTheCountAndTheButtons) {
    OpenSample();
    // The first cancel leaves the axis pick and the second leaves the chain pick. Both go back to
    // the dialog with the earlier nine-stage profile in place.
    Run(Steps({SelectSample(), {"click 18046", "cancel", "look 18051 after-pick", "look 18049 flip-after-pick",
                               "click 18046", "pick-entity 1 0 -4", "cancel", "look 18051 after-chain",
                               "look 18047 add-after-chain"},
              AddToLibrary()}));
    EXPECT_EQ(Looks()["after-pick"].text, "Segments: 9");
    EXPECT_TRUE(Looks()["flip-after-pick"].enabled);
    EXPECT_EQ(Looks()["after-chain"].text, "Segments: 9");
    EXPECT_TRUE(Looks()["add-after-chain"].enabled);
    EXPECT_TRUE(kelvotest::TranscriptHas("restored dialog 29000"));
    const std::vector<LibraryHolder> holders = ReadLibrary(Library());
    ASSERT_EQ(holders.size(), 1u);
    EXPECT_EQ(holders[0].stages.size(), 9u);
}

TEST_F(GripantaTest, AContourWithoutHeightKeepsThePreviousProfileForAdd) {
    OpenPart(PartJson("mm", LineJson(1, 0, 0, 0, 10) + "," + LineJson(2, 12.3456, 0, 12.3456, 10) + "," +
                                LineJson(3, 20, 20, 30, 20)));
    Run(Steps({{"click 18046", "pick-entity 1 0 0.5", "pick-chain 2", "click 18046", "pick-entity 1 0 0.5",
                "pick-chain 3", "look 18051 count"},
               AddToLibrary()}));
    EXPECT_EQ(Looks()["count"].text, "Segments: 1");
    const std::vector<LibraryHolder> holders = ReadLibrary(Library());
    ASSERT_EQ(holders.size(), 1u);
    ASSERT_EQ(holders[0].stages.size(), 1u);
    // The diameter is 2 × 12.3456 = 24.6912. It is stored in millimetres as 24.69, against 24.691
    // for the inch part below.
    EXPECT_DOUBLE_EQ(holders[0].stages[0].first, 24.69);
    EXPECT_DOUBLE_EQ(holders[0].stages[0].height, 10);
}

TEST_F(GripantaTest, RefusedContoursShowTheirMessageAndChangeNothing) {
    struct Case {
        const char* name;
        std::string entities;
        const char* message;
    } cases[] = {
        {"a contour out of its plane",
         LineJson(1, 0, 0, 0, 50) + "," + LineJson(2, 0, 0, 10, 0) + "," + LineJson(3, 10, 0, 10, 20, 5) + "," +
             "{\"id\": 4, \"kind\": \"line\", \"level\": 1, \"start\": [10, 20, 5], \"end\": [0, 20, 0]}",
         "msgbox: \"The contour does not lie in one plane.\""},
        {"a spline in the contour",
         LineJson(1, 0, 0, 0, 50) + "," + LineJson(2, 0, 0, 10, 0) +
             ", {\"id\": 3, \"kind\": \"spline\", \"level\": 1, \"degree\": 1, \"points\": [[10, 0, 0], [12, 10, 0], [10, 20, 0]]}",
         "msgbox: \"The contour holds a curve that is neither a line nor an arc; chain lines and arcs only.\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenPart(PartJson("mm", c.entities));
        // "answer ok" dismisses the refusal. The count then stays empty and Add stays off, because
        // no profile was ever made.
        Run({"click 18046", "pick-entity 1 0 1", "pick-chain 2", "answer ok", "look 18051 count", "look 18047 add",
             "click 2"});
        EXPECT_TRUE(kelvotest::TranscriptHas(c.message)) << kelvotest::TranscriptText();
        EXPECT_EQ(Looks()["count"].text, "");
        EXPECT_FALSE(Looks()["add"].enabled);
    }
}

TEST_F(GripantaTest, ACancelledLibraryChoiceShowsTheMessageAndClosesTheDialog) {
    OpenSample();
    Run(Steps({SelectSample(), {"click 18047", "cancel", "answer ok"}}));
    EXPECT_TRUE(kelvotest::TranscriptHas("msgbox: \"The holder was not saved in a tool library.\""))
        << kelvotest::TranscriptText();
    EXPECT_TRUE(kelvotest::TranscriptHas("closed dialog 29000"));
    // No library file may be made when the file choice is cancelled.
    EXPECT_FALSE(fs::exists(Library()));
}

TEST_F(GripantaTest, ALibraryFileThatIsNoToolLibraryIsRefusedAndKeepsItsBytes) {
    std::string noDatabase = "SQLite format 3";
    // The text is the start of a SQLite header followed by filler bytes, so only the content tells
    // that the file is no database.
    noDatabase += std::string(200, '\x5a') + "not a database\n";
    // The one connection is shared by the cases that need a program holding the file open. It is
    // closed at the end of each case, so no lock carries over into the next.
    sqlitestates::OtherProgram other;
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* why;  // the host's reason
        // The host's wording before the path; only the read-lock case says "nothing stored in ".
        const char* step = "cannot use ";
    } cases[] = {
        {"no database", [&](const std::string& p) { kelvotest::WriteText(p, noDatabase); }, "file is not a database"},
        // Someone's database that holds no table: a view only.
        {"a view only",
         [](const std::string& p) {
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
             EXPECT_EQ(sqlite3_exec(db, "CREATE VIEW answer AS SELECT 42", nullptr, nullptr, nullptr), SQLITE_OK);
             sqlite3_close(db);
         },
         "the file is no tool library"},
        // A library that another program made its own in the write-ahead log beside it.
        {"a library taken over in its log",
         [](const std::string& p) {
             sqlitestates::CopyOpenDatabase(p, sqlitestates::LibrarySchema() + sqlitestates::kReplaceLibraryInLog);
         },
         "the file is no tool library"},
        // A library that another program is writing to at this moment.
        {"a library being written",
         [&](const std::string& p) {
             sqlitestates::Exec(p, sqlitestates::LibrarySchema());
             // The exclusive transaction stays open in other until Close, so the add-in finds the
             // file locked for reading too.
             other.Run(p, "BEGIN EXCLUSIVE; DELETE FROM kelvo_tool_library");
         },
         "another program has it open"},
        // The add is what waits for a program that only reads.
        {"a library being read",
         [&](const std::string& p) {
             sqlitestates::Exec(p, sqlitestates::LibrarySchema());
             // A read transaction only blocks writing, so the add-in can read the library but
             // cannot store into it.
             other.Run(p, "BEGIN; SELECT count(*) FROM holders");
         },
         "another program has it open and holds it locked", "nothing stored in "},
        // The chosen name is a link: the log beside the file it leads to counts.
        {"a library taken over in its log, chosen through a link",
         [&](const std::string& p) {
             const std::string file = m_root + "/store/holders.tooldb";
             // The store folder is emptied first, so the copy made by CopyOpenDatabase never meets
             // a file left from an earlier case. The library name itself then becomes a link to
             // the copied file.
             fs::remove_all(m_root + "/store");
             fs::create_directories(m_root + "/store");
             sqlitestates::CopyOpenDatabase(file, sqlitestates::LibrarySchema() + sqlitestates::kReplaceLibraryInLog);
             fs::create_symlink(file, p);
         },
         "the file is no tool library"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenSample();
        // Any journal, log or shared index left by the previous case is removed before the file is
        // made again.
        for (const char* side : {"", "-journal", "-wal", "-shm"}) fs::remove(Library() + side);
        c.make(Library());
        // The snapshot covers every file and link under the test folder. After the run, Changed
        // must name nothing, so the library, its side files and its link all keep their bytes.
        const std::map<std::string, std::string> bytes = sqlitestates::FolderBytes(m_root);
        Run(Steps({SelectSample(), AddToLibrary()}));
        EXPECT_TRUE(kelvotest::TranscriptHas("host: tool library: " + std::string(c.step) + Library() + ": " + c.why))
            << kelvotest::TranscriptText();
        EXPECT_TRUE(kelvotest::TranscriptHas("msgbox: \"The holder was not saved in a tool library.\""));
        EXPECT_FALSE(kelvotest::TranscriptHas("tool library: stored"));
        EXPECT_EQ(sqlitestates::Changed(bytes, sqlitestates::FolderBytes(m_root)), "") << "the file and what lies beside it";
        other.Close();
    }
}

TEST_F(GripantaTest, AnInchPartRoundsTheStagesToThreeDecimals) {
    OpenPart(PartJson("inch", LineJson(1, 0, 0, 0, 10) + "," + LineJson(2, 12.3456, 0, 12.3456, 10)));
    Run(Steps({{"click 18046", "pick-entity 1 0 0.5", "pick-chain 2"}, AddToLibrary()}));
    const std::vector<LibraryHolder> holders = ReadLibrary(Library());
    ASSERT_EQ(holders.size(), 1u);
    EXPECT_EQ(holders[0].units, "inch");
    ASSERT_EQ(holders[0].stages.size(), 1u);
    // 2 × 12.3456 = 24.6912, kept to three decimals as 24.691 for an inch part.
    EXPECT_DOUBLE_EQ(holders[0].stages[0].first, 24.691);
    EXPECT_DOUBLE_EQ(holders[0].stages[0].second, 24.691);
    EXPECT_DOUBLE_EQ(holders[0].stages[0].height, 10);
}

TEST_F(GripantaTest, EnterInAnEditMovesOnAndTheDialogStaysOpen) {
    OpenSample();
    // Enter in the tolerance edit, 18045, moves focus to the name, 18048, and Enter there moves it
    // to Select, 18046. Only Enter on button 1 closes the dialog.
    Run({"focus 18045", "key enter", "look 18048 after-tolerance", "key enter", "look 18046 after-name", "focus 1",
         "key enter"});
    EXPECT_TRUE(Looks()["after-tolerance"].focused);
    EXPECT_TRUE(Looks()["after-name"].focused);
    const std::string transcript = kelvotest::TranscriptText();
    // The first Enter must come before the close, so neither Enter in an edit closed the dialog.
    EXPECT_LT(transcript.find("user: key enter"), transcript.find("closed dialog 29000"));
    EXPECT_TRUE(kelvotest::TranscriptHas("closed dialog 29000"));
}

TEST_F(GripantaTest, TheImageButtonsShowTheirCaptionsAsTooltipsThroughTheRelay) {
    OpenSample();
    Run({"hover 18046", "hover 18049", "hover 18047", "hover 18045", "click 2"});
    for (const char* tip : {"tooltip \"Select the axis and the contour\"", "tooltip \"Flip the holder end for end\"",
                            "tooltip \"Add the holder to a tool library\""})
        EXPECT_TRUE(kelvotest::TranscriptHas(tip)) << tip << "\n" << kelvotest::TranscriptText();
    // Hovering the tolerance edit, 18045, is what records "no tooltip".
    EXPECT_TRUE(kelvotest::TranscriptHas("no tooltip")) << "the tolerance edit has none";
}

TEST_F(GripantaTest, TheButtonsCarryTheirIconsAt24PixelsAndTheIconsGoWithTheDialog) {
    OpenSample();
    const int before = KelvoLiveIconCount();
    Run({"look 18046 select", "click 2"});
    // The live icon count returning to its value from before the run shows that the dialog's icons
    // were destroyed when it closed.
    EXPECT_EQ(KelvoLiveIconCount(), before);
    // The icons themselves, as the dialog loads them.
    kelvotest::Library resources(kelvotest::BinDir() + "/zezivo/Kelvo/KelvoRes.so");
    for (int id : {18042, 18043, 18044}) {
        // Each icon is loaded at 24 by 24 from the resource library, and its bitmap must report
        // that size.
        HICON icon = static_cast<HICON>(LoadImageW(reinterpret_cast<HINSTANCE>(resources.get()), MAKEINTRESOURCEW(id),
                                                   IMAGE_ICON, 24, 24, 0));
        ASSERT_TRUE(icon) << id;
        int w = 0, h = 0;
        EXPECT_TRUE(KelvoBitmapSize(KelvoIconBitmap(icon), &w, &h));
        EXPECT_EQ(w, 24);
        EXPECT_EQ(h, 24);
        EXPECT_TRUE(DestroyIcon(icon));
    }
}

TEST(HolderMessages, TextsLongerThanTheMessageBufferAreCutTo127Characters) {
    // The module's own message routine over a resource library whose texts 209 and 210 run longer.
    HMODULE self = GetModuleHandleW(nullptr);
    ASSERT_TRUE(ShellDllMain(self, DLL_PROCESS_ATTACH, _T("zezivo\\KelvoTest\\HolderLongTexts.dll")))
        << KelvoLastLoadError();
    camhost::ClearTranscript();
    kelvotest::Queue({"answer ok", "answer ok"});
    // Each message text is 127 characters: 41 for the sentence with its space, 77 for seven digit
    // groups, then 9 for "this part". The second sentence is 44 characters long, so only "this p"
    // fits.
    ShowStringMessage(IDS_HOLDER_ADDED);
    ShowStringMessage(IDS_HOLDER_NOT_ADDED);
    ShellDllMain(self, DLL_PROCESS_DETACH, nullptr);
    const std::string digits = "0123456789 0123456789 0123456789 0123456789 0123456789 0123456789 0123456789 ";
    EXPECT_TRUE(kelvotest::TranscriptHas("msgbox: \"The holder is saved in the tool library. " + digits + "this part\""))
        << kelvotest::TranscriptText();
    EXPECT_TRUE(kelvotest::TranscriptHas("msgbox: \"The holder was not saved in a tool library. " + digits + "this p\""));
    EXPECT_TRUE(camhost::Session::Current().Empty());
    camhost::Session::Current().Clear();
}

TEST_F(GripantaTest, ThePreviewShowsTheSilhouetteOnTheGreyGradientAndFlipsBack) {
    OpenSample();
    const std::string first = m_root + "/first.png", flipped = m_root + "/flipped.png", back = m_root + "/back.png";
    Run(Steps({SelectSample(), {"control-picture 18050 \"" + first + "\"", "click 18049",
                               "control-picture 18050 \"" + flipped + "\"", "click 18049",
                               "control-picture 18050 \"" + back + "\"", "click 2"}}));
    const kelvotest::PngPicture p = kelvotest::ReadPng(first);
    ASSERT_TRUE(p.ok);
    // The expected picture is 156 by 210, so mid is 78 and row is 105.
    ASSERT_EQ(p.width, 156);
    ASSERT_EQ(p.height, 210);
    // The background: grey 0xa5 at the top to 0xfa at the bottom, the same across.
    EXPECT_NEAR(Grey(p.At(0, 0)), 0xa5, 1);
    EXPECT_NEAR(Grey(p.At(0, p.height - 1)), 0xfa, 1);
    EXPECT_EQ(p.At(0, 0), p.At(p.width - 1, 0));
    EXPECT_LT(Grey(p.At(0, p.height / 4)), Grey(p.At(0, 3 * p.height / 4)));
    // The silhouette: 90 % of the width at its widest (this holder is wider than tall for the
    // area), centred from top to bottom; white along the axis on the middle column, dark at its
    // outline, and the same on both sides of the axis (antialiased edges within a few levels).
    const int mid = p.width / 2, row = p.height / 2;
    int top = -1, bottom = -1, widest = 0;
    for (int y = 0; y < p.height; ++y) {
        // Rows where the middle column shows the background belong to no part of the silhouette.
        // The pixel at column 0 stands in for the background of its row, which the gradient makes
        // the same across.
        if (p.At(mid, y) == p.At(0, y)) continue;
        if (top < 0) top = y;
        bottom = y;
        int covered = 0;
        for (int x = 0; x < p.width; ++x) covered += p.At(x, y) != p.At(0, y);
        widest = std::max(widest, covered);
    }
    EXPECT_NEAR(top, p.height - 1 - bottom, 1);
    // 0.9 × 156 = 140.4, so the widest row must cover 138 to 142 pixels.
    EXPECT_NEAR(widest, 0.9 * p.width, 2);
    EXPECT_GE(Grey(p.At(mid, row)), 0xf0);
    EXPECT_GE(Grey(p.At(mid - 1, row)), 0xf0);
    int darkest = 255;
    for (int x = mid; x < p.width; ++x) darkest = std::min(darkest, Grey(p.At(x, row)));
    EXPECT_LE(darkest, 0x30);
    int asymmetric = 0;
    for (int y = 0; y < p.height; ++y)
        for (int i = 0; i < mid; ++i)
            if (std::abs(Grey(p.At(mid - 1 - i, y)) - Grey(p.At(mid + i, y))) > 8) ++asymmetric;
    EXPECT_EQ(asymmetric, 0);

    // Flipped: the wide end changes sides; flipped back: the first picture again.
    const kelvotest::PngPicture f = kelvotest::ReadPng(flipped), b = kelvotest::ReadPng(back);
    ASSERT_TRUE(f.ok && b.ok);
    auto width = [](const kelvotest::PngPicture& pic, int y) {
        int n = 0;
        for (int x = 0; x < pic.width; ++x) n += pic.At(x, y) != pic.At(0, y);
        return n;
    };
    // Rows 30 and 180 sit near the top and bottom. The wide end is at the bottom as picked and at
    // the top after the flip.
    EXPECT_LT(width(p, 30), width(p, 180));
    EXPECT_GT(width(f, 30), width(f, 180));
    int differ = 0;
    // Flipping twice must give back the first picture to within 2 grey levels per pixel.
    for (size_t i = 0; i < p.pixels.size(); ++i) differ += std::abs(Grey(p.pixels[i]) - Grey(b.pixels[i])) > 2;
    EXPECT_EQ(differ, 0);
}

}  // namespace
