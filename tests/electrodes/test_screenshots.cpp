// Electrode screenshots: the part picture and one per checked electrode, what each shows, where
// they go, and the level visibility and graphics state put back afterwards.
#include <shlobj.h>

#include <filesystem>

#include "../host/graphics_fixture.h"
#include "cam_levels.h"
#include "session/session.h"
#include "sparvel_fixture.h"

namespace {

using namespace sparveltest;
namespace fs = std::filesystem;

// "level N on/off": another command of the host shows or hides a level while the dialog is open.
struct LevelVerb {
    // The global levelVerb runs this at static initialisation, so every script in this file can
    // use the level verb. The checker returns an empty string when exactly two arguments are given
    // and a usage message otherwise.
    LevelVerb() {
        camhost::Session::RegisterUiVerb(
            "level",
            [](const camhost::UserAction& a, HWND) {
                // Any second argument other than on hides the level.
                set_level_visible(std::stoi(a.args.at(0)), a.args.at(1) == "on");
                return true;
            },
            [](const std::vector<std::string>& args) { return args.size() == 2 ? "" : "expects level <n> on/off"; });
    }
} levelVerb;

// Screenshots are looked for under the shared documents folder in Kelvo/reports/png, converted to
// UTF-8.
std::string ImageFolder() {
    WCHAR docs[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_COMMON_DOCUMENTS, nullptr, SHGFP_TYPE_CURRENT, docs);
    return CString(docs).ToUtf8() + "/Kelvo/reports/png";
}

// What colours a picture holds: the part (red mesh), electrode 7 (green), electrode 12 (blue).
struct Shows {
    // Each flag is set when any pixel has that channel above 100 with both others below 40.
    bool part = false, seven = false, twelve = false;
    // The top-left pixel is white in every expected picture, even with a gradient background and
    // colour 146 set, so pictures are taken on white.
    bool whiteCorner = false;
    bool operator==(const Shows& o) const {
        return part == o.part && seven == o.seven && twelve == o.twelve && whiteCorner == o.whiteCorner;
    }
};

// Lets gtest print Shows values in failure messages.
std::ostream& operator<<(std::ostream& out, const Shows& s) {
    return out << "{part " << s.part << ", 7 " << s.seven << ", 12 " << s.twelve << ", white " << s.whiteCorner << "}";
}

// An unreadable file fails the test and returns all flags false, so the comparison also fails with
// a readable value. A readable file must be 400 by 400, and every pixel is scanned.
Shows Picture(const std::string& path) {
    Shows s;
    const kelvotest::PngPicture png = kelvotest::ReadPng(path);
    EXPECT_TRUE(png.ok) << path;
    if (!png.ok) return s;
    EXPECT_EQ(png.width, 400);
    EXPECT_EQ(png.height, 400);
    for (unsigned p : png.pixels) {
        const graphicstest::Rgb c = graphicstest::Channels(p);
        s.part |= c.r > 100 && c.g < 40 && c.b < 40;
        s.seven |= c.g > 100 && c.r < 40 && c.b < 40;
        s.twelve |= c.b > 100 && c.r < 40 && c.g < 40;
    }
    s.whiteCorner = graphicstest::IsWhite(graphicstest::Channels(png.At(0, 0)));
    return s;
}

class ScreenshotTest : public SparvelTest {
protected:
    // The image folder is emptied and recreated so images from earlier runs cannot satisfy a
    // check.
    void SetUp() override {
        SparvelTest::SetUp();
        camhost::ResetGraphicsView();
        fs::remove_all(ImageFolder());
        fs::create_directories(ImageFolder());
    }
    // Reverses SetUp in the opposite order, leaving no images and a reset view for the next test.
    void TearDown() override {
        fs::remove_all(ImageFolder());
        camhost::ResetGraphicsView();
        SparvelTest::TearDown();
    }
    // A part "bracket" on level 1 and electrodes on levels 7 and 12, each a mesh of its own colour
    // with a reference point; the visibility of 1, 7 and 12 as given.
    void OpenBracket(bool part, bool seven, bool twelve) {
        // The reference points at (20, 20, 30) and (70, 70, 30) put the electrodes on levels 7 and
        // 12.
        OpenPart(PartText({{1, "part", part}, {7, "E7", seven}, {12, "E12", twelve}},
                          {{71, 7, 20, 20, 30}, {121, 12, 70, 70, 30}}),
                 "bracket.kpart");
        // The meshes are built once and reused on every call; the last AddMesh argument is each
        // mesh's level.
        static const MeshSurface body = graphicstest::Square(0, 0, 100);
        static const MeshSurface e7 = graphicstest::Square(15, 15, 12, 20);
        static const MeshSurface e12 = graphicstest::Square(65, 65, 12, 20);
        graphicstest::AddMesh(body, 4, 1);
        graphicstest::AddMesh(e7, 2, 7);
        graphicstest::AddMesh(e12, 1, 12);
    }
    // The report lands beside bracket.kpart as bracket.html.
    std::vector<std::string> Report() { return ReadLines(Folder() + "/bracket.html"); }
    static std::string Url(const std::string& name) { return "file://" + ImageFolder() + "/" + name; }
};

// Unlike an exact line match, this finds text anywhere inside a line.
bool Has(const std::vector<std::string>& lines, const std::string& text) {
    for (const auto& l : lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

TEST_F(ScreenshotTest, PartPictureWithoutElectrodesAndOnePerCheckedElectrode) {
    OpenBracket(true, true, true);
    // Gradient and background colour are set first so the test can see that both come back
    // afterwards.
    SetUseGradientBkgnd(true);
    gr_back_color = 146;
    Run({"check 18029 on", "click 18021", "click 2"});

    // The part picture shows the part alone; each electrode picture shows the part plus that
    // electrode only.
    EXPECT_EQ(Picture(ImageFolder() + "/bracket.png"), (Shows{true, false, false, true}));
    EXPECT_EQ(Picture(ImageFolder() + "/7.png"), (Shows{true, true, false, true}));
    EXPECT_EQ(Picture(ImageFolder() + "/12.png"), (Shows{true, false, true, true}));
    const std::vector<std::string> report = Report();
    EXPECT_TRUE(Has(report, "<div class='part_screenshot'><img src='" + Url("bracket.png") + "'"));
    EXPECT_TRUE(Has(report, "<div class='electrode_screenshot'><img src='" + Url("7.png") + "' alt='7'>"));
    EXPECT_TRUE(Has(report, "<div class='electrode_screenshot'><img src='" + Url("12.png") + "' alt='12'>"));

    // All three levels are visible again after the pictures.
    EXPECT_EQ(get_visible_levels(), (std::vector<int>{1, 7, 12}));
    EXPECT_EQ(gr_back_color, 146) << "the background comes back";
    EXPECT_TRUE(UseGradientBkgnd());
    // Window updates are locked while the pictures are taken and unlocked afterwards.
    EXPECT_TRUE(kelvotest::TranscriptHas("window updates locked"));
    EXPECT_TRUE(kelvotest::TranscriptHas("window updates unlocked"));
}

TEST_F(ScreenshotTest, LevelsShownForThePicturesAndPutBackAsTheyWere) {
    struct Case {
        const char* name;
        bool part, seven, twelve;          // visible before
        std::vector<std::string> changes;  // what happens before the report (7 is item 0, 12 item 1)
        bool partPicture;
        Shows twelvePicture;
        std::vector<int> visibleAfter;
    } cases[] = {
        {"only electrodes visible", false, true, true, {}, false, {false, false, true, true}, {7, 12}},
        {"checked electrode hidden before", true, true, true, {"level 12 off"}, true, {true, false, true, true}, {1, 7}},
        {"unchecked electrode visible before", true, true, true, {"check-item 18009 0 off", "level 7 on"}, true,
         {true, false, true, true}, {1, 7, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole loop, so each case clears the images itself.
        fs::remove_all(ImageFolder());
        fs::create_directories(ImageFolder());
        OpenBracket(c.part, c.seven, c.twelve);
        std::vector<std::string> actions = c.changes;
        // The screenshot box is ticked and the report written after the case's own changes.
        actions.insert(actions.end(), {"check 18029 on", "click 18021", "click 2"});
        Run(actions);
        EXPECT_EQ(fs::exists(ImageFolder() + "/bracket.png"), c.partPicture);
        EXPECT_EQ(Has(Report(), "part_screenshot"), c.partPicture);
        EXPECT_EQ(Picture(ImageFolder() + "/12.png"), c.twelvePicture);
        EXPECT_EQ(get_visible_levels(), c.visibleAfter);
    }
}

TEST_F(ScreenshotTest, ASecondRunLinksOnlyItsOwnElectrodes) {
    OpenBracket(true, true, true);
    // The report is written twice; the second time item 0, level 7, is unchecked.
    Run({"check 18029 on", "click 18021", "check-item 18009 0 off", "click 18021", "click 2"});
    const std::vector<std::string> report = Report();
    // Only the links in the rewritten report are checked, not whether 7.png is still on disk.
    EXPECT_FALSE(Has(report, Url("7.png")));
    EXPECT_TRUE(Has(report, Url("12.png")));
}

TEST_F(ScreenshotTest, WithoutTheBoxNothingIsTakenAndNothingLinked) {
    OpenBracket(true, true, true);
    Run({"click 18021", "click 2"});
    // SetUp left the folder empty, so any file here was written by this run.
    EXPECT_TRUE(fs::is_empty(ImageFolder()));
    const std::vector<std::string> report = Report();
    EXPECT_FALSE(Has(report, "screenshot'><img"));
}

}  // namespace
