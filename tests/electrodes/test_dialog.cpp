// The electrode report dialog as a user works it: levels and their visibility, reference points in
// order with their coordinates, the number of decimals, colours and the screenshot box.
#include "cam_levels.h"
#include "win/bitmap.h"
#include "sparvel_fixture.h"

namespace {

using namespace sparveltest;

// RefPoint angles are radians; the cases below give them as fractions of this.
const double kPi = 3.141592653589793;

using DialogTest = SparvelTest;

// The lines of the transcript from the one that starts with `from` up to the next user action.
std::vector<std::string> TranscriptAfter(const std::string& from) {
    std::vector<std::string> out;
    bool in = false;
    for (const auto& line : camhost::TranscriptLines()) {
        // The match is tested after collecting, so the from line itself is never collected; if
        // from is absent the answer is empty.
        if (in && line.rfind("user: ", 0) == 0) break;
        if (in) out.push_back(line);
        if (line == from) in = true;
    }
    return out;
}

TEST_F(DialogTest, EveryControlIsThereAndTheButtonsShowTheirImages) {
    // One reference point, id 21 on level 20 at (0, 0, 1).
    OpenPart(PartText({{20, "E", true}}, {{21, 20, 0, 0, 1}}));
    // Each of these buttons must show an image; the index of an id in buttons then others is the
    // index of its peek.
    const std::vector<int> buttons = {18010, 18011, 18021, 18015, 18028, 18033, 18034};
    std::vector<int> others = {18009, 18016, 18018, 18017, 18019, 18020, 18026, 18025, 18014, 18027,
                               18029, 18030, 18031, 18032, 1, 2};
    // Adds the eight ids 18100 to 18107 after the sixteen listed, 24 in all.
    for (int id = 18100; id <= 18107; ++id) others.push_back(id);
    // Counted before the run, so an equal count after it shows every bitmap the dialog made was
    // deleted.
    const int bitmaps = KelvoLiveBitmapCount();
    std::vector<std::string> actions;
    for (int id : buttons) actions.push_back("peek " + std::to_string(id));
    for (int id : others) actions.push_back("peek " + std::to_string(id));
    actions.push_back("click 2");
    Run(actions);
    ASSERT_EQ(Peeks().size(), buttons.size() + others.size()) << kelvotest::TranscriptText();
    for (size_t i = 0; i < buttons.size(); ++i) EXPECT_TRUE(Peeks()[i].image) << "button " << buttons[i];
    EXPECT_EQ(KelvoLiveBitmapCount(), bitmaps) << "the button images go with the dialog";
    // The view combo ends with the active graphics view; the precision field shows 4.
    EXPECT_EQ(Peeks()[buttons.size() + 11].items.back(), "Active graphics view");
    // buttons.size() + 7 is others[7], id 18025, the field the precision tests type into.
    EXPECT_EQ(Peeks()[buttons.size() + 7].text, "4");
}

struct OrderCase {
    const char* name;
    std::vector<RefPoint> points;           // all on level 20
    const char* precision;                  // typed into 18025, or nullptr
    std::vector<std::string> angles;        // C box for each entry of the point list, in list order
    std::vector<std::string> heights;       // Z box likewise
};

TEST_F(DialogTest, PointsAreListedHighestFirstWithTheirAngles) {
    // Listed by Z, highest first: in the first case Z 20, 10, 5 give -pi/2 as -90, 3pi/2 as 270
    // and 7 rad, 401.0705 degrees, as 41.0705; in the second Z 3 then 1, with -0.5 rad as -28.65.
    const OrderCase cases[] = {
        {"precision 4",
         {{21, 20, 0, 0, 5, 7}, {22, 20, 0, 0, 20, -kPi / 2}, {23, 20, 0, 0, 10, 3 * kPi / 2}},
         nullptr,
         {"-90.0000", "270.0000", "41.0705"},
         {"20.0000", "10.0000", "5.0000"}},
        {"precision 2", {{21, 20, 0, 0, 1, -0.5}, {22, 20, 0, 0, 3, 7}}, "2", {"41.07", "-28.65"}, {"3.00", "1.00"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenPart(PartText({{20, "E", true}}, c.points));
        std::vector<std::string> actions;
        // Typed before any peek, so the list and boxes already show the new decimals.
        if (c.precision) actions.push_back(std::string("type 18025 ") + c.precision);
        actions.push_back("peek 18016");
        for (size_t i = 0; i < c.angles.size(); ++i) {
            actions.push_back("select 18016 " + std::to_string(i));
            actions.push_back("peek 18020");
            actions.push_back("peek 18019");
        }
        actions.push_back("click 2");
        Run(actions);
        // One peek of the point list, then one each of the C and Z boxes per entry.
        ASSERT_EQ(Peeks().size(), 1 + 2 * c.angles.size());
        std::vector<std::string> texts;
        // Entries are named by position in the list, not by point id.
        for (size_t i = 1; i <= c.angles.size(); ++i) texts.push_back("Reference point " + std::to_string(i));
        EXPECT_EQ(Peeks()[0].items, texts);
        EXPECT_EQ(Peeks()[0].selection, 0);
        for (size_t i = 0; i < c.angles.size(); ++i) {
            EXPECT_EQ(Peeks()[1 + 2 * i].text, c.angles[i]);
            EXPECT_EQ(Peeks()[2 + 2 * i].text, c.heights[i]);
        }
    }
}

struct PrecisionCase {
    const char* typed;
    const char* field;  // what 18025 shows afterwards
    const char* x;      // what the X box shows afterwards
    bool message;       // the framework's integer message
};

TEST_F(DialogTest, DecimalsOutsideTwoToFiveBecomeFourAndTextThatIsNoNumberKeepsThem) {
    // 7, 1 and 0 lie outside two to five and turn into 4, so X shows 1.2500; 2 and 5 are kept;
    // empty and "-" stay in the field, keep 4 decimals and bring the integer message.
    const PrecisionCase cases[] = {
        {"7", "4", "1.2500", false}, {"1", "4", "1.2500", false}, {"0", "4", "1.2500", false},
        {"2", "2", "1.25", false},   {"5", "5", "1.25000", false}, {"", "", "1.2500", true},
        {"-", "-", "1.2500", true},
    };
    OpenPart(PartText({{20, "E", true}}, {{21, 20, 1.25, 0, 5}}));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
        // Cleared per case so TranscriptHas sees only this run's message.
        camhost::ClearTranscript();
        // The typed text is quoted so the empty case types an empty string.
        Run({std::string("type 18025 \"") + c.typed + "\"", "peek 18025", "peek 18018", "click 2"});
        ASSERT_EQ(Peeks().size(), 2u);
        EXPECT_EQ(Peeks()[0].text, c.field);
        EXPECT_EQ(Peeks()[1].text, c.x);
        EXPECT_EQ(kelvotest::TranscriptHas("msgbox: \"Please enter an integer.\""), c.message);
    }
}

// OK after a precision the field refuses: the framework's message once more, nothing is stored and
// the dialog stays open for the field to be mended; Escape then closes it.
TEST_F(DialogTest, OkAfterARefusedPrecisionStoresNothingAndStaysOpen) {
    OpenPart(PartText({{20, "E", true}}, {{21, 20, 1.25, 0, 5}}));
    Run({"type 18025 -", "click 1", "peek 18025", "key escape"});
    const std::vector<std::string> seen = kelvotest::MessagesAfter("click 1");
    ASSERT_EQ(seen.size(), 1u) << kelvotest::TranscriptText();
    EXPECT_NE(seen[0].find("Please enter an integer."), std::string::npos) << seen[0];
    ASSERT_EQ(Peeks().size(), 1u) << "the dialog is still open";
    EXPECT_EQ(Peeks()[0].text, "-");
    // SetUp removed the backup, so any text here was written by this run.
    EXPECT_EQ(ReadText(BackupPath()), "") << "no settings are stored";
}

TEST_F(DialogTest, OnlyLevelsWithReferencePointsAreListedWithTheirVisibility) {
    // A 600-character name must be listed whole, with its level number after it.
    std::string longName(600, 'n');
    // Level 40's arcs are no reference points, one with sub-kind 3 and one with flag 0, so it is
    // not listed.
    OpenPart(PartText({{10, "Alpha", true}, {20, "Beta", false}, {30, longName, true}, {40, "Plain", true}},
                      {{11, 10, 0, 0, 1},
                       {21, 20, 0, 0, 1},
                       {31, 30, 0, 0, 1},
                       {41, 40, 0, 0, 1, 0, 10, 1, 1, 3},
                       {42, 40, 0, 0, 1, 0, 10, 1, 0}}));
    Run({"peek 18009", "check-item 18009 1 on", "peek 18009", "click 18010", "peek 18009", "check-item 18009 2 on",
         "click 2"});
    ASSERT_EQ(Peeks().size(), 3u);
    EXPECT_EQ(Peeks()[0].items, (std::vector<std::string>{"Alpha - 10", "Beta - 20", longName + " - 30"}));
    EXPECT_EQ(Peeks()[0].checks, (std::vector<int>{1, 0, 1}));
    // A click on the check box of another entry selects it and applies its check.
    EXPECT_EQ(Peeks()[1].selection, 1);
    EXPECT_EQ(Peeks()[1].checks, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(Peeks()[2].checks, (std::vector<int>{0, 0, 0}));
    // Hiding all tells the levels manager of each level and repaints once.
    std::vector<std::string> hideAll = TranscriptAfter("user: click 18010");
    EXPECT_EQ(std::count(hideAll.begin(), hideAll.end(), "graphics: repaint"), 1);
    EXPECT_EQ(std::count_if(hideAll.begin(), hideAll.end(),
                            [](const std::string& l) { return l.rfind("host: levels manager updated", 0) == 0; }),
              3);
    // What the user set stays after the dialog.
    EXPECT_FALSE(is_level_visible(10));
    EXPECT_FALSE(is_level_visible(20));
    EXPECT_TRUE(is_level_visible(30));
    EXPECT_TRUE(is_level_visible(40));
}

TEST_F(DialogTest, RefreshKeepsTheSelectedPositionAndOldEntriesWhenNoPointIsLeft) {
    OpenPart(PartText({{10, "A"}, {20, "B"}, {30, "C"}, {40, "D"}},
                      {{11, 10, 0, 0, 1}, {21, 20, 0, 0, 1}, {31, 30, 0, 0, 1}, {41, 40, 0, 0, 1}, {42, 40, 0, 0, 2}}));
    // Selection 2 is C - 30; once level 10 has no point, the refresh keeps position 2, which is
    // now D - 40 with its two points.
    Run({"select 18009 2", "erase 11", "event 0x8000 54", "peek 18009", "peek 18016", "erase 21", "erase 31",
         "erase 41", "erase 42", "event 0x8000 54", "peek 18009", "peek 18016", "select 18009 0", "peek 18016",
         "click 2"});
    ASSERT_EQ(Peeks().size(), 5u);
    EXPECT_EQ(Peeks()[0].items, (std::vector<std::string>{"B - 20", "C - 30", "D - 40"}));
    EXPECT_EQ(Peeks()[0].selection, 2);
    EXPECT_EQ(Peeks()[1].items.size(), 2u);
    // With no point left the refresh keeps the old entries and the selection.
    EXPECT_EQ(Peeks()[2].items, Peeks()[0].items);
    EXPECT_EQ(Peeks()[2].selection, 2);
    // Both before and after reselecting entry 0, the point list is empty since no point exists.
    EXPECT_TRUE(Peeks()[3].items.empty());
    EXPECT_TRUE(Peeks()[4].items.empty());
}

TEST_F(DialogTest, CoordinateBoxesTakeThePointsColourWhileThePointExists) {
    // Point 21 has colour 20, which the part's colour table maps to #ff8000.
    OpenPart(PartText({{20, "E", true}}, {{21, 20, 0, 0, 1, 0, 20}},
                      "\"colours\": [{\"index\": 20, \"rgb\": \"#ff8000\"}]"));
    // 18017 and 18020 are painted while point 21 exists, 18025 for contrast, and 18018 only after
    // the erase.
    Run({"paint 18017", "paint 18020", "paint 18025", "erase 21", "paint 18018", "click 2"});
    auto painted = [](const std::string& from) {
        std::vector<std::string> lines = TranscriptAfter(from);
        // The paint's line is the first one after its user action; empty text when none follows.
        return lines.empty() ? std::string() : lines.front();
    };
    EXPECT_NE(painted("user: paint 18017").find("background #ff8000 (brush), text #000000 on #ff8000"), std::string::npos)
        << kelvotest::TranscriptText();
    EXPECT_NE(painted("user: paint 18020").find("#ff8000"), std::string::npos);
    EXPECT_EQ(painted("user: paint 18025").find("#ff8000"), std::string::npos);
    EXPECT_EQ(painted("user: paint 18018").find("#ff8000"), std::string::npos);
}

TEST_F(DialogTest, ScreenshotBoxEnablesTheViewCombo) {
    OpenPart(PartText({{20, "E", true}}, {{21, 20, 0, 0, 1}}));
    // Each click toggles the screenshot box, and the combo's enabled state follows it.
    Run({"peek 18030", "click 18029", "peek 18030", "click 18029", "peek 18030", "click 2"});
    ASSERT_EQ(Peeks().size(), 3u);
    EXPECT_FALSE(Peeks()[0].enabled);
    EXPECT_TRUE(Peeks()[1].enabled);
    EXPECT_FALSE(Peeks()[2].enabled);
}

TEST_F(DialogTest, ClosingRemovesTheAxesAndRepaints) {
    OpenPart(PartText({{20, "E", true}}, {{21, 20, 0, 0, 1}}));
    // Cancel answers 0x80000000, read through unsigned because as an int it is the most negative
    // value.
    EXPECT_EQ(Run({"click 2"}), static_cast<int>(0x80000000u));
    // Exactly these two lines, in this order, follow the close before the next user action.
    std::vector<std::string> after = TranscriptAfter("dialog: closed dialog 29888 \"Electrode report\"");
    EXPECT_EQ(after, (std::vector<std::string>{"graphics: temporary graphics removed", "graphics: repaint"}));
    // The axes stood at point 21's centre (0, 0, 1) while the dialog was open.
    EXPECT_TRUE(kelvotest::TranscriptHas("graphics: temporary axes at (0.0000, 0.0000, 1.0000)"));
}

}  // namespace
