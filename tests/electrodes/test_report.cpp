// The electrode report as a user writes it: the page's lines, where it lands, what is left out.
#include <ctime>
#include <filesystem>

#include "cam_db.h"
#include "cam_levels.h"
#include "part/part_file.h"
#include "sparvel_fixture.h"

namespace {

using namespace sparveltest;
namespace fs = std::filesystem;

// Point 23 gets an angle of -kPi / 2, which the page prints in its C column as -90.0000, so the
// sixth point field is in radians and the report shows degrees.
const double kPi = 3.141592653589793;

// Builds the local date as zero-padded year-month-day to match the report's date line; tm_year
// counts from 1900 and tm_mon from 0, hence the two offsets.
std::string Today() {
    std::time_t now = std::time(nullptr);
    std::tm local = *std::localtime(&now);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return text;
}

// Three electrode levels; only the second is visible, so only it starts checked. Its points lie at
// Z 5, 20 and 10 in the top view, each in a colour of its own.
std::string ThreeElectrodes() {
    // Levels are {number, name, visible}; points are {id, level, x, y, z, angle, colour index},
    // and the colour index picks an entry of the "colours" list. Point 22's angle of 7 radians is
    // 401.0705 degrees, which the report shows as 41.0705. The level name mixes non-ASCII bytes
    // with &, <, > and an apostrophe so that escaping is checked.
    return PartText({{10, "Alpha", false}, {20, "\xC3\x89lectrode & <b> 'x'", true}, {30, "Gamma", false}},
                    {{11, 10, 0, 0, 1},
                     {21, 20, 1, 2, 5, 0, 20},
                     {22, 20, 1.5, -2.25, 20, 7, 21},
                     {23, 20, -3, 4, 10, -kPi / 2, 22},
                     {31, 30, 0, 0, 2}},
                    "\"colours\": [{\"index\": 20, \"rgb\": \"#ff8000\"}, {\"index\": 21, \"rgb\": \"#123456\"},"
                    " {\"index\": 22, \"rgb\": \"#abcdef\"}]");
}

// Expected lines of one reference point, in the order the report writes its divs. Values are
// passed already formatted because the comparison is on text.
std::vector<std::string> PointBlock(const char* x, const char* y, const char* z, const char* c, const char* index,
                                    const char* hex) {
    return {"<div class='ref_point'>",
            std::string("<div class='pos_x'>") + x + "</div>",
            std::string("<div class='pos_y'>") + y + "</div>",
            std::string("<div class='pos_z'>") + z + "</div>",
            std::string("<div class='pos_c'>") + c + "</div>",
            std::string("<div class='color_index'>") + index + "</div>",
            std::string("<div class='color_hex'>") + hex + "</div>",
            "</div>"};
}

// Matches whole lines only, so a line that merely contains the text does not count.
bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

using ReportTest = SparvelTest;

TEST_F(ReportTest, PageOfTheCheckedElectrodeLineForLine) {
    std::string part = OpenPart(ThreeElectrodes());
    EXPECT_EQ(Run({"click 18021", "click 2"}), static_cast<int>(0x80000000u));
    // The report sits beside the part under the part's name with .html; OpenPart's default name
    // gives part.html here.
    std::string report = Folder() + "/part.html";
    // The whole transcript is printed on failure so the host's actual open request can be seen.
    EXPECT_TRUE(kelvotest::TranscriptHas("file: host opens \"" + report + "\"")) << kelvotest::TranscriptText();

    std::vector<std::string> expected = {
        "<!DOCTYPE html>", "<html>", "<head>", "<meta charset='utf-8' />",
        "<meta name='viewport' content='width = device-width, initial-scale = 1.0' />",
        "<title>Kelvo Sparvel</title>", "</head>", "<body>", "<div class='report'>", "<div class='report_header'>",
        "<div class='date'>" + Today() + "</div>", "<div class='user'>tester</div>",
        "<div class='part_file_path'>" + Folder() + "</div>", "<div class='part_file_name'>part</div>", "</div>",
        "<div class='notes'>"};
    // Eight note lines always appear, empty here because no notes were typed.
    for (int i = 0; i < 8; ++i) expected.push_back("<div class='note'></div>");
    // Only level 20 is checked, so it is the only electrode block. In its name &, < and > become
    // entities but the apostrophe stays. The set name is the literal placeholder !GroupName!.
    for (const char* line : {"</div>", "<div class='electrodes'>", "<div class='electrode'>", "<div class='level'>",
                             "<div class='level_name'>\xC3\x89lectrode &amp; &lt;b&gt; 'x'</div>",
                             "<div class='level_set_name'>!GroupName!</div>", "<div class='level_number'>20</div>",
                             "</div>", "<div class='ref_points'>"})
        expected.push_back(line);
    // Points come in falling Z order (20, 10, 5), not in id order, and with four decimals.
    for (const auto& block : {PointBlock("1.5000", "-2.2500", "20.0000", "41.0705", "21", "#123456"),
                              PointBlock("-3.0000", "4.0000", "10.0000", "-90.0000", "22", "#abcdef"),
                              PointBlock("1.0000", "2.0000", "5.0000", "0.0000", "20", "#ff8000")})
        expected.insert(expected.end(), block.begin(), block.end());
    // Closes ref_points, electrode, electrodes and report, then body and html.
    for (const char* line : {"</div>", "</div>", "</div>", "</div>", "</body>", "</html>"}) expected.push_back(line);
    EXPECT_EQ(ReadLines(report), expected);
    // The first three bytes must differ from this sequence, so the file opens with the doctype
    // itself.
    EXPECT_NE(ReadText(report).substr(0, 3), "\xEF\xBB\xBF");
}

// folderLine is appended to Folder() for the expected path line; nameLine is the expected name
// line.
struct PathCase {
    const char* name;
    std::string partName;  // below the test's folder
    std::string report;    // expected report, below the test's folder
    std::string folderLine;
    std::string nameLine;
};

TEST_F(ReportTest, ReportLiesBesideThePartUnderItsName) {
    // Only the last extension is replaced, so cover.rev.3.kpart gives cover.rev.3.html. A name
    // with no extension gets .html appended. A name that is only a leading dot plus letters, like
    // .kpart, counts as having no extension. Dots in the folder names never matter.
    const PathCase cases[] = {
        {"several dots", "job.v1.2/cover.rev.3.kpart", "job.v1.2/cover.rev.3.html", "/job.v1.2", "cover.rev.3"},
        {"no extension", "job.v1/cover", "job.v1/cover.html", "/job.v1", "cover"},
        {"only a leading dot", "sub/.kpart", "sub/.kpart.html", "/sub", ".kpart"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens the part under its own path, so the reports of earlier cases cannot be
        // read by mistake.
        OpenPart(ThreeElectrodes(), c.partName);
        Run({"click 18021", "click 2"});
        std::vector<std::string> lines = ReadLines(Folder() + "/" + c.report);
        EXPECT_TRUE(HasLine(lines, "<div class='part_file_path'>" + Folder() + c.folderLine + "</div>"));
        EXPECT_TRUE(HasLine(lines, "<div class='part_file_name'>" + c.nameLine + "</div>"));
    }
}

TEST_F(ReportTest, PartWithoutPathWritesDotHtmlInTheCurrentFolder) {
    OpenPart(ThreeElectrodes());
    // A part saved under no name: the same entities in a new part.
    std::vector<ent> records;
    // Copies every entity record before NewPart clears the database, so the same entities can be
    // stored into the unnamed part.
    for (DB_LIST_ENT* n = Cnc::Globals::Database::DbStart(); n; n = n->next) records.push_back(*n->eptr);
    camhost::NewPart();
    // The new part starts with its levels as NewPart leaves them; level 20 is made visible so it
    // starts checked and the report has an electrode.
    set_level_visible(20, true);
    for (ent e : records) {
        DB_LIST_ENT* node = nullptr;
        bool ok = false;
        store_ent(&e, &node, 0, 0, 0, 0, &ok, false);
        // Stops the test at the first entity that fails to store, since the report would otherwise
        // be missing points.
        ASSERT_TRUE(ok);
    }
    // With no part path the report is written relative to the current folder. The folder is
    // switched to the test's own and restored right after, so later tests do not run elsewhere.
    fs::path here = fs::current_path();
    fs::current_path(Folder());
    Run({"click 18021", "click 2"});
    fs::current_path(here);
    // An empty name plus the extension gives .html. Its name line shows .html, just as .kpart
    // showed .kpart.
    std::vector<std::string> lines = ReadLines(Folder() + "/.html");
    EXPECT_TRUE(HasLine(lines, "<div class='part_file_path'></div>"));
    EXPECT_TRUE(HasLine(lines, "<div class='part_file_name'>.html</div>"));
    EXPECT_TRUE(kelvotest::TranscriptHas("file: host opens \".html\""));
}

TEST_F(ReportTest, NoCheckedLevelWritesNothingAndOpensNothing) {
    OpenPart(ThreeElectrodes());
    // Item 1 of the level list is level 20, the only checked one, so after unchecking it nothing
    // is reported.
    Run({"check-item 18009 1 off", "click 18021", "click 2"});
    EXPECT_FALSE(fs::exists(Folder() + "/part.html"));
    EXPECT_FALSE(kelvotest::TranscriptHas("host opens"));
}

TEST_F(ReportTest, NotesPathsAndPointsGoOnThePageAsTheyAre) {
    OpenPart(ThreeElectrodes());
    std::string longPath = "/" + std::string(300, 'a') + ".js";
    // Items 0 and 2 check levels 10 and 30 while level 20 is unchecked. Precision 2 makes level
    // 30's Z of 2 read 2.00. Erasing entity 11 removes level 10's only point after the list is
    // filled.
    Run({"check-item 18009 0 on", "check-item 18009 1 off", "check-item 18009 2 on",
         "type 18100 \"<b>Spark gap</b> & 'finish'\"", "type 18107 \"Ende \xC3\xBC\"",
         "type 18014 \"/styles/a b#1.css\"", "type 18027 " + longPath, "type 18025 2", "erase 11", "click 18021",
         "click 2"});
    std::vector<std::string> lines = ReadLines(Folder() + "/part.html");
    ASSERT_GT(lines.size(), 8u);
    // The style sheet as a file URL; the script's URL does not fit, so the page names no script.
    EXPECT_EQ(lines[5], "<link rel='stylesheet' href='file:///styles/a%20b%231.css' />");
    EXPECT_EQ(lines[6], "<title>Kelvo Sparvel</title>");
    EXPECT_EQ(lines[17], "<div class='note'><b>Spark gap</b> & 'finish'</div>");
    EXPECT_EQ(lines[24], "<div class='note'>Ende \xC3\xBC</div>");
    // Level 10 lost its only point after the list was made: its block has an empty point list.
    auto level10 = std::find(lines.begin(), lines.end(), "<div class='level_number'>10</div>");
    ASSERT_NE(level10, lines.end());
    EXPECT_EQ(*(level10 + 2), "<div class='ref_points'>");
    EXPECT_EQ(*(level10 + 3), "</div>");
    EXPECT_FALSE(HasLine(lines, "<div class='level_number'>20</div>"));
    EXPECT_TRUE(HasLine(lines, "<div class='level_number'>30</div>"));
    EXPECT_TRUE(HasLine(lines, "<div class='pos_z'>2.00</div>"));
}

// What comes from the part or the machine cannot add markup to the page, nor end an attribute early;
// the notes are the user's own and may.
TEST_F(ReportTest, TextsFromThePartAndTheMachineAreEscapedAndNotesAreNot) {
    // The part's folder and file name hold an apostrophe, an ampersand and angle brackets, and the
    // level name holds a script tag.
    OpenPart(PartText({{20, "E<7><script>alert(1)</script>", true}}, {{21, 20, 1, 2, 5}}), "O'Neil & Co/<part>.kpart");
    KelvoSetUserName(u"ann<b>");
    const std::string css = Folder() + "/O'Neil & Co/style.css";
    Run({"type 18014 \"" + css + "\"", "type 18027 \"/js/x.js' onload='alert(1)\"", "type 18100 \"<i>fine</i>\"",
         "click 18021", "click 2"});
    std::vector<std::string> lines = ReadLines(Folder() + "/O'Neil & Co/<part>.html");
    ASSERT_GT(lines.size(), 8u);
    // Inside the href the apostrophe becomes &#39; and & becomes &amp; while spaces become %20, so
    // the single-quoted attribute cannot end early.
    EXPECT_EQ(lines[5], "<link rel='stylesheet' href='file://" + Folder() + "/O&#39;Neil%20&amp;%20Co/style.css' />");
    // The script path's quote and onload text stay inside the src value, escaped the same way as
    // the stylesheet's.
    EXPECT_EQ(lines[6], "<script src='file:///js/x.js&#39;%20onload=&#39;alert(1)' defer></script>");
    EXPECT_TRUE(HasLine(lines, "<div class='level_name'>E&lt;7&gt;&lt;script&gt;alert(1)&lt;/script&gt;</div>"));
    EXPECT_TRUE(HasLine(lines, "<div class='user'>ann&lt;b&gt;</div>"));
    // In element text the apostrophe stays as it is and only & is escaped; only attribute values
    // get &#39;.
    EXPECT_TRUE(HasLine(lines, "<div class='part_file_path'>" + Folder() + "/O'Neil &amp; Co</div>"));
    EXPECT_TRUE(HasLine(lines, "<div class='part_file_name'>&lt;part&gt;</div>"));
    // The note's tags are written unescaped.
    EXPECT_TRUE(HasLine(lines, "<div class='note'><i>fine</i></div>"));
}

// A NUL in a level name read from the part file ends the name there: the line keeps its closing tag.
TEST_F(ReportTest, ALevelNameReadWithANulIsTheTextBeforeIt) {
    OpenPart(PartText({{20, "E1\\u0000x", true}}, {{21, 20, 1, 2, 5}}));
    Run({"click 18021", "click 2"});
    const std::vector<std::string> lines = ReadLines(Folder() + "/part.html");
    const auto name = std::find(lines.begin(), lines.end(), "<div class='level_name'>E1</div>");
    ASSERT_NE(name, lines.end()) << ReadText(Folder() + "/part.html");
    // Guards the next line's name[1] read when the name line is last.
    ASSERT_NE(name + 1, lines.end());
    EXPECT_EQ(name[1], "<div class='level_set_name'>!GroupName!</div>");
}

TEST_F(ReportTest, ReportThatCannotBeWrittenIsPassedOverAndTheHostStillOpensIt) {
    std::string part = OpenPart(ThreeElectrodes(), "gone/part.kpart");
    // The part's folder is deleted after opening, so writing the report must fail.
    fs::remove_all(Folder() + "/gone");
    Run({"click 18021", "click 2"});
    EXPECT_FALSE(fs::exists(Folder() + "/gone/part.html"));
    EXPECT_TRUE(kelvotest::TranscriptHas("file: host opens \"" + Folder() + "/gone/part.html\""));
    // The failed write shows no message box.
    EXPECT_FALSE(kelvotest::TranscriptHas("msgbox"));
}

TEST_F(ReportTest, ReportFollowsTheChosenPlane) {
    // Plane 8 lies in view 8 (turned a quarter about Z) with its origin at (10, 0, 0). Plane 9 bears
    // the name of the active work plane Top in other letters; the search for that name starts after
    // the first entry, so plane 9 is chosen at opening.
    std::string planes =
        "\"views\": [{\"number\": 8, \"name\": \"Turned\", \"matrix\": [[0, 1, 0], [-1, 0, 0], [0, 0, 1]]}],\n"
        "\"planes\": [{\"id\": 8, \"name\": \"Turned\", \"view\": 8, \"origin\": [10, 0, 0]},\n"
        "             {\"id\": 9, \"name\": \"top\", \"view\": 1, \"origin\": [0, 0, 100]}]";
    OpenPart(PartText({{20, "E", true}}, {{21, 20, 1, 2, 5}}, planes));
    // Eight peeks are recorded in order: the plane list, the second list, and the three coordinate
    // fields of the current point before and after Top is chosen.
    Run({"peek 18026", "peek 18030", "peek 18018", "peek 18017", "peek 18019", "select 18026 Top", "peek 18018",
         "peek 18017", "peek 18019", "select 18026 Turned", "click 18021", "click 2"});
    ASSERT_EQ(Peeks().size(), 8u);
    // Plane 9, named top, is the last item and is the one selected at opening.
    EXPECT_EQ(Peeks()[0].items.back(), "top");
    EXPECT_EQ(Peeks()[0].selection, static_cast<int>(Peeks()[0].items.size()) - 1);
    EXPECT_EQ(Peeks()[1].items.back(), "Active graphics view");
    // The second list's selection follows the plane list's index.
    EXPECT_EQ(Peeks()[1].selection, Peeks()[0].selection);
    // In plane 9: world minus its origin.
    EXPECT_EQ(Peeks()[2].text + " " + Peeks()[3].text + " " + Peeks()[4].text, "1.0000 2.0000 -95.0000");
    // After choosing Top the fields show 1, 2, 5, the point's world values.
    EXPECT_EQ(Peeks()[5].text + " " + Peeks()[6].text + " " + Peeks()[7].text, "1.0000 2.0000 5.0000");
    // Plane 8: X along world Y.
    std::vector<std::string> lines = ReadLines(Folder() + "/part.html");
    // Point (1, 2, 5) minus origin (10, 0, 0) is (-9, 2, 5). Row [0, 1, 0] gives X = 2 and row
    // [-1, 0, 0] gives Y = 9.
    EXPECT_TRUE(HasLine(lines, "<div class='pos_x'>2.0000</div>"));
    EXPECT_TRUE(HasLine(lines, "<div class='pos_y'>9.0000</div>"));
}

TEST_F(ReportTest, PlaneNamedInDigitsIsChosenByItsName) {
    // Plane 8 is named "08": quoted, the name is text, not item 8 of the list.
    std::string planes =
        "\"views\": [{\"number\": 8, \"name\": \"08\", \"matrix\": [[0, 1, 0], [-1, 0, 0], [0, 0, 1]]}],\n"
        "\"planes\": [{\"id\": 8, \"name\": \"08\", \"view\": 8, \"origin\": [10, 0, 0]}]";
    OpenPart(PartText({{20, "E", true}}, {{21, 20, 1, 2, 5}}, planes));
    // The quoted 08 selects by name; plane 8 has the same matrix and origin as before, so the same
    // X 2 and Y 9 follow.
    Run({"select 18026 \"08\"", "peek 18026", "click 18021", "click 2"});
    ASSERT_EQ(Peeks().size(), 1u);
    ASSERT_GE(Peeks()[0].selection, 0);
    EXPECT_EQ(Peeks()[0].items[Peeks()[0].selection], "08");
    std::vector<std::string> lines = ReadLines(Folder() + "/part.html");
    EXPECT_TRUE(HasLine(lines, "<div class='pos_x'>2.0000</div>"));
    EXPECT_TRUE(HasLine(lines, "<div class='pos_y'>9.0000</div>"));
}

}  // namespace
