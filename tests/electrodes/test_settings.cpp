// The electrode report's settings: files the user saves and loads, the hidden backup that OK
// writes, and the block in the part that wins over the backup at opening.
#include <filesystem>

#include "part/part_file.h"
#include "sparvel_fixture.h"

namespace {

using namespace sparveltest;
namespace fs = std::filesystem;

using SettingsTest = SparvelTest;

// Two planes besides the standard ones, one with a name outside ASCII.
const char* kPlanes =
    "\"planes\": [{\"id\": 8, \"name\": \"Seite\", \"view\": 1, \"origin\": [0, 0, 0]},\n"
    "             {\"id\": 9, \"name\": \"Zentrum \xC3\xBC\", \"view\": 1, \"origin\": [0, 0, 10]}]";

// One visible level 20 with a point at (1, 2, 3), plus the two extra planes.
std::string SmallPart() { return PartText({{20, "E", true}}, {{21, 20, 1, 2, 3}}, kPlanes); }

// Prefixes a bare XML declaration, without an encoding, and ends the text with a newline.
std::string Document(const std::string& body) { return "<?xml version=\"1.0\"?>\n" + body + "\n"; }

// Peeks of the settings' controls, in this order.
const std::vector<int> kControls = {18032, 18014, 18027, 18025, 18100, 18101, 18102, 18103,
                                    18104, 18105, 18106, 18107, 18029, 18030, 18031};

// One peek per control in kControls order, so Peeks()[i] belongs to kControls[i].
std::vector<std::string> PeekAll() {
    std::vector<std::string> actions;
    for (int id : kControls) actions.push_back("peek " + std::to_string(id));
    return actions;
}

// Looks up a control by its position in kControls; an id not listed gives an index equal to the
// size, and at() throws.
const Peek& Seen(int id) {
    auto at = std::find(kControls.begin(), kControls.end(), id) - kControls.begin();
    return Peeks().at(static_cast<size_t>(at));
}

// Takes a by value so the caller's vector is untouched, then appends b and returns the copy.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(SettingsTest, SavedFileLoadsBackIntoEveryControl) {
    OpenPart(SmallPart());
    std::string file = Folder() + "/mine.xml";
    // The doubled backslashes reach the typing command as \r\n and \", which it types as CR LF and
    // quotes, as the peek later shows. Then 18029 and 18031 are ticked, a plane is chosen, and
    // 18034 saves to the chosen file.
    Run({"type 18014 /styles/report.css", "type 18027 \"/scripts/a&b.js\"", "type 18025 3",
         "type 18100 \"first line\\r\\nsecond \\\"quoted\\\" & more\"", "type 18107 \"<last>\"", "click 18029",
         "select 18030 \"Zentrum \xC3\xBC\"", "click 18031", "click 18034", "choose-file " + file, "click 2"});

    std::string text = ReadText(file);
    // The note's CR LF is stored without any carriage-return byte in the file.
    EXPECT_EQ(text.find('\r'), std::string::npos);
    // rfind at 0 is a starts-with test. The file records its own path as xml-template-file, with
    // two-space indents.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KelvoSparvelDlg>\n  <xml-template-file value=\"" +
                             file + "\" />\n  <css-file value=\"/styles/report.css\" />\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("  <screenshot-view value=\"Zentrum \xC3\xBC\" />\n  <save-settings-with-part-file value=\"1\" "
                        "/>\n</KelvoSparvelDlg>\n"),
              std::string::npos)
        << text;

    // A second dialog loads the file with 18033, then peeks every control.
    Run(Concat({"click 18033", "choose-file " + file}, Concat(PeekAll(), {"click 2"})));
    ASSERT_EQ(Peeks().size(), kControls.size());
    EXPECT_EQ(Seen(18032).text, file);
    EXPECT_EQ(Seen(18014).text, "/styles/report.css");
    EXPECT_EQ(Seen(18027).text, "/scripts/a&b.js");
    EXPECT_EQ(Seen(18025).text, "3");
    EXPECT_EQ(Seen(18100).text, "first line\r\nsecond \"quoted\" & more");
    // The second note was never typed, so it loads empty.
    EXPECT_EQ(Seen(18101).text, "");
    EXPECT_EQ(Seen(18107).text, "<last>");
    EXPECT_EQ(Seen(18029).check, 1);
    // 18030 is enabled because 18029 loaded checked.
    EXPECT_TRUE(Seen(18030).enabled);
    EXPECT_EQ(Seen(18030).text, "Zentrum \xC3\xBC");
    EXPECT_EQ(Seen(18031).check, 1);
}

struct ApplyCase {
    const char* name;
    std::string document;  // loaded with button 18033
    std::vector<std::pair<int, std::string>> texts;  // control id, its text afterwards
    int screenshots;        // check of 18029 afterwards (the dialog opens with it clear)
};

TEST_F(SettingsTest, LoadedDocumentSetsWhatItHoldsAndLeavesTheRest) {
    // Before each load the user has typed these.
    const std::vector<std::string> typed = {"type 18025 5", "type 18014 before.css"};
    std::string notes10, notes3;
    for (int i = 0; i < 10; ++i) notes10 += "<note value=\"n" + std::to_string(i) + "\"/>";
    for (int i = 0; i < 3; ++i) notes3 += "<note value=\"m" + std::to_string(i) + "\"/>";
    // An invalid precision (7, -1, no value, nan, -inf) sets 4, while an absent element keeps the
    // typed 5; 3e999 yields its leading 3. Of ten notes only the eight fields take n0 to n7; three
    // notes fill the first three fields and leave keep in the rest. Elements are found at any
    // depth under any root, and the first occurrence wins. A view is matched regardless of letter
    // case and shown in the plane's own spelling; an unknown one becomes Top. Text that is not
    // XML, or is empty, changes nothing.
    const ApplyCase cases[] = {
        {"precision 7", Document("<KelvoSparvelDlg><precision value=\"7\"/></KelvoSparvelDlg>"), {{18025, "4"}}, 0},
        {"precision -1", Document("<KelvoSparvelDlg><precision value=\"-1\"/></KelvoSparvelDlg>"), {{18025, "4"}}, 0},
        {"precision 3", Document("<KelvoSparvelDlg><precision value=\"3\"/></KelvoSparvelDlg>"), {{18025, "3"}}, 0},
        {"precision without value", Document("<KelvoSparvelDlg><precision/></KelvoSparvelDlg>"), {{18025, "4"}}, 0},
        // Whole numbers read from the text: one that is not finite holds no number (or its leading digits).
        {"precision nan", Document("<r><precision value=\"nan\"/></r>"), {{18025, "4"}}, 0},
        {"precision -inf", Document("<r><precision value=\"-inf\"/></r>"), {{18025, "4"}}, 0},
        {"precision 3e999", Document("<r><precision value=\"3e999\"/></r>"), {{18025, "3"}}, 0},
        {"screenshots inf", Document("<r><screenshots value=\"inf\"/></r>"), {{18025, "5"}}, 0},
        {"no precision", Document("<KelvoSparvelDlg><css-file value=\"x.css\"/></KelvoSparvelDlg>"),
         {{18025, "5"}, {18014, "x.css"}}, 0},
        {"ten notes", Document("<KelvoSparvelDlg>" + notes10 + "</KelvoSparvelDlg>"),
         {{18100, "n0"}, {18107, "n7"}}, 0},
        {"three notes", Document("<KelvoSparvelDlg>" + notes3 + "</KelvoSparvelDlg>"),
         {{18102, "m2"}, {18103, "keep"}, {18107, "keep"}}, 0},
        {"other root, deeper elements, the first of two",
         Document("<Other><a><css-file value=\"first.css\"/></a><css-file value=\"second.css\"/>"
                  "<b><screenshots value=\"1\"/></b></Other>"),
         {{18014, "first.css"}}, 1},
        {"view in other letters", Document("<r><screenshot-view value=\"SEITE\"/></r>"), {{18030, "Seite"}}, 0},
        {"unknown view", Document("<r><screenshot-view value=\"Nowhere\"/></r>"), {{18030, "Top"}}, 0},
        {"not XML", "this is no XML <", {{18014, "before.css"}, {18025, "5"}}, 0},
        {"empty file", "", {{18014, "before.css"}}, 0},
        {"another stored path", Document("<r><xml-template-file value=\"/elsewhere/s.xml\"/></r>"),
         {{18032, "/elsewhere/s.xml"}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenPart(SmallPart());
        std::string file = Folder() + "/load.xml";
        WriteText(file, c.document);
        std::vector<std::string> actions = typed;
        // Every note field holds keep, so notes a document does not set can be seen to stay.
        for (int id = 18100; id <= 18107; ++id) actions.push_back("type " + std::to_string(id) + " keep");
        actions.push_back("click 18033");
        actions.push_back("choose-file " + file);
        Run(Concat(actions, Concat(PeekAll(), {"click 2"})));
        ASSERT_EQ(Peeks().size(), kControls.size());
        for (const auto& [id, text] : c.texts) EXPECT_EQ(Seen(id).text, text) << "control " << id;
        EXPECT_EQ(Seen(18029).check, c.screenshots);
        // 18030 is enabled exactly when 18029 is checked.
        EXPECT_EQ(Seen(18030).enabled, c.screenshots == 1);
        // Even an unparseable file records its path in 18032, unless the document names another
        // path.
        if (c.texts.front().first != 18032) {
            EXPECT_EQ(Seen(18032).text, file);
        }
    }
}

TEST_F(SettingsTest, LoadedDecimalsRefreshThePointsOnlyWhenTheyChange) {
    struct Case {
        const char* precision;
        int selection;  // of the point list afterwards; the user had chosen the second point
        const char* z;
    };
    // Loading 4, the current precision, leaves the list as it was: the second point stays selected
    // with Z 1.0000. Loading 3 refills the list, so selection returns to 0, the point with Z 3,
    // shown as 3.000.
    const Case cases[] = {{"4", 1, "1.0000"}, {"3", 0, "3.000"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.precision);
        OpenPart(PartText({{20, "E", true}}, {{21, 20, 1, 2, 3}, {22, 20, 1, 2, 1}}, kPlanes));
        std::string file = Folder() + "/decimals.xml";
        WriteText(file, Document(std::string("<r><precision value=\"") + c.precision + "\"/></r>"));
        Run({"select 18016 1", "click 18033", "choose-file " + file, "peek 18016", "peek 18019", "click 2"});
        ASSERT_EQ(Peeks().size(), 2u);
        EXPECT_EQ(Peeks()[0].selection, c.selection);
        EXPECT_EQ(Peeks()[1].text, c.z);
    }
}

TEST_F(SettingsTest, CancelledFileDialogsChangeNothing) {
    OpenPart(SmallPart());
    // Each cancel dismisses a file dialog opened by the click before it.
    Run({"type 18032 /kept.xml", "click 18033", "cancel", "click 18034", "cancel", "click 18015", "cancel",
         "peek 18032", "peek 18014", "click 2"});
    ASSERT_EQ(Peeks().size(), 2u);
    EXPECT_EQ(Peeks()[0].text, "/kept.xml");
    // The stylesheet field was never typed and no cancelled dialog filled it.
    EXPECT_EQ(Peeks()[1].text, "");
}

TEST_F(SettingsTest, OkWritesTheHiddenBackupAndCancelAndEnterWriteNothing) {
    OpenPart(SmallPart());
    // Enter in the decimals field moves the focus on; Cancel then closes without a word.
    Run({"type 18025 3", "key enter", "click 2"});
    // Cancel after Enter leaves neither a backup nor a part block.
    EXPECT_FALSE(fs::exists(BackupPath()));
    std::string block;
    EXPECT_FALSE(PartBlock(block));

    // A hidden backup already exists, to check that it is overwritten and stays hidden.
    WriteText(BackupPath(), "old");
    SetFileAttributesW(KelvoUtf8ToUtf16(BackupPath()).c_str(), FILE_ATTRIBUTE_HIDDEN);
    // Enter with the focus on button 1 closes with OK, which writes the backup.
    Run({"type 18025 3", "type 18101 \"a & b\"", "focus 1", "key enter"});
    std::string text = ReadText(BackupPath());
    // No settings file was loaded or saved, so the template path is empty.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KelvoSparvelDlg>\n  <xml-template-file value=\"\" />\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("\n  <precision value=\"3\" />\n"), std::string::npos);
    EXPECT_NE(text.find("\n  <note value=\"a &amp; b\" />\n"), std::string::npos);
    // The attributes afterwards are exactly hidden, nothing added.
    EXPECT_EQ(GetFileAttributesW(KelvoUtf8ToUtf16(BackupPath()).c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
    // With the part-file box clear the part's block is emptied.
    ASSERT_TRUE(PartBlock(block));
    EXPECT_EQ(block, "");

    // Cancel after a change leaves the backup byte for byte as OK wrote it.
    Run({"type 18025 2", "click 2"});
    EXPECT_EQ(ReadText(BackupPath()), text);
}

TEST_F(SettingsTest, PartBlockWinsOverTheBackupAtOpening) {
    std::string part = OpenPart(SmallPart());
    // OK with the part-file box ticked: the block holds the document without indentation.
    Run({"type 18025 3", "type 18100 \"in the part\"", "click 18031", "click 1"});
    std::string block;
    ASSERT_TRUE(PartBlock(block));
    // The part block has no indentation, unlike the backup's two spaces.
    EXPECT_EQ(block.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KelvoSparvelDlg>\n<xml-template-file value=\"\" />\n", 0),
              0u)
        << block;
    EXPECT_NE(block.find("\n<save-settings-with-part-file value=\"1\" />\n</KelvoSparvelDlg>\n"), std::string::npos);

    // The block travels in the part file.
    camhost::PartFileResult saved = camhost::SavePartFile(part);
    ASSERT_TRUE(saved) << saved.description;
    camhost::NewPart();
    ASSERT_TRUE(camhost::LoadPartFile(part));
    // A backup with another note is written after loading, yet the dialog shows the part's values.
    WriteText(BackupPath(), Document("<KelvoSparvelDlg><note value=\"from the backup\"/></KelvoSparvelDlg>"));
    Run({"peek 18100", "peek 18025", "peek 18031", "click 2"});
    ASSERT_EQ(Peeks().size(), 3u);
    EXPECT_EQ(Peeks()[0].text, "in the part");
    EXPECT_EQ(Peeks()[1].text, "3");
    EXPECT_EQ(Peeks()[2].check, 1);

    struct BlockCase {
        const char* name;
        bool block;
        std::string bytes;
        bool backup;
        std::string note;       // 18100 at opening
        std::string precision;  // 18025 at opening
    };
    // An empty or non-XML block falls back to the backup. Precision stays 4 unless a document sets
    // it. With neither block nor backup the note is empty.
    const BlockCase cases[] = {
        {"empty block", true, "", true, "from the backup", "4"},
        {"block that is no XML", true, "<<<", true, "from the backup", "4"},
        {"no block", false, "", true, "from the backup", "4"},
        {"neither block nor backup", false, "", false, "", "4"},
        {"block beside a backup", true, Document("<r><note value=\"block\"/><precision value=\"2\"/></r>"), true, "block",
         "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens a fresh other.kpart, so the block saved earlier in this test is not in
        // it.
        OpenPart(SmallPart(), "other.kpart");
        if (c.block) SetPartBlock(c.bytes);
        // The backup is removed first and rewritten only when the case wants one.
        fs::remove(BackupPath());
        if (c.backup)
            WriteText(BackupPath(), Document("<KelvoSparvelDlg><note value=\"from the backup\"/></KelvoSparvelDlg>"));
        Run({"peek 18100", "peek 18025", "click 2"});
        ASSERT_EQ(Peeks().size(), 2u);
        EXPECT_EQ(Peeks()[0].text, c.note);
        EXPECT_EQ(Peeks()[1].text, c.precision);
    }
}

}  // namespace
