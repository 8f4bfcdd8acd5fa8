// The NCI renamer's options dialog and retikka.cfg, driven by the simulated user over KelvoRes.
#include <afxwin.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CMyDialog.h"
#include "retikka_fixture.h"
#include "session/session.h"

using namespace retikkatest;

namespace {

const char kDefaultBytes[] =
    "\x01\x00\x00\x00"
    "\x01\x00\x00\x00"
    "\xFF\xFE\xFF\x03\x50\x00\x52\x00\x47\x00"
    "\x01\x00\x00\x00"
    "\x74\x46\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00";

Options Stored() {
    Options o;
    o.start = 5;
    o.step = -2;
    o.digits = 4;
    o.text = u"ABC";
    o.mode = 18038;
    o.appendNumber = 1;
    o.restartPerGroup = 1;
    return o;
}

// "cfg": notes the settings file's bytes at that moment (empty when there is none).
std::string g_cfgPath;
std::vector<std::string> g_cfgSeen;
struct CfgVerb {
    CfgVerb() {
        camhost::Session::RegisterUiVerb("cfg", [](const camhost::UserAction&, HWND) {
            g_cfgSeen.push_back(kelvotest::ReadText(g_cfgPath));
            return true;
        });
    }
} cfgVerb;

// The run showed one message box, with this text.
void ExpectTheOnlyMessage(const char* message) {
    std::vector<std::string> boxes;
    for (const auto& line : camhost::TranscriptLines())
        if (line.rfind("msgbox: ", 0) == 0) boxes.push_back(line);
    ASSERT_EQ(boxes.size(), 1u) << kelvotest::TranscriptText();
    EXPECT_EQ(boxes[0].rfind(std::string("msgbox: \"") + message + "\"", 0), 0u) << boxes[0];
}

class OptionsDialog : public RetikkaDialogTest {
protected:
    INT_PTR Run(CMyDialog& dialog, const std::vector<std::string>& actions) {
        kelvotest::Queue(actions);
        INT_PTR result = dialog.DoModal();
        EXPECT_TRUE(camhost::Session::Current().Empty()) << "actions left over";
        return result;
    }
    INT_PTR Run(const std::vector<std::string>& actions) {
        CMyDialog dialog;
        return Run(dialog, actions);
    }
    void WriteCfg(const std::string& bytes) {
        MakeKelvoFolder();
        kelvotest::WriteText(CfgPath(), bytes);
    }
};

TEST_F(OptionsDialog, WithoutSettingsTheDefaultsShowAndOkWritesThe42Bytes) {
    MakeKelvoFolder();
    ASSERT_EQ(CfgBytes(Options{}), std::string(kDefaultBytes, 42));
    CMyDialog dialog;
    EXPECT_EQ(Run(dialog, {"snap", "click 18030", "focus 1", "key enter"}), IDOK);
    ASSERT_EQ(Snaps().size(), 1u);
    const DialogView& v = Snaps()[0];
    EXPECT_EQ(v.text.at(18032), "1");
    EXPECT_EQ(v.text.at(18033), "1");
    EXPECT_EQ(v.text.at(18034), "1");
    EXPECT_EQ(v.text.at(18035), "PRG");
    EXPECT_EQ(v.check.at(18030), BST_CHECKED) << "a first run appends the number";
    EXPECT_EQ(v.check.at(18031), BST_UNCHECKED);
    EXPECT_EQ(v.check.at(18036), BST_CHECKED);
    for (int id : {18037, 18038, 18039, 18040, 18041}) EXPECT_EQ(v.check.at(id), BST_UNCHECKED) << id;
    for (int id : {18032, 18033, 18034, 18035}) EXPECT_TRUE(v.enabled.at(id)) << id;
    for (int id : {18040, 18041}) EXPECT_FALSE(v.enabled.at(id)) << id;
    EXPECT_EQ(kelvotest::ReadText(CfgPath()), std::string(kDefaultBytes, 42));
    EXPECT_EQ(dialog.mode, 18036);
    EXPECT_FALSE(kelvotest::TranscriptHas("msgbox")) << kelvotest::TranscriptText();
}

TEST_F(OptionsDialog, StoredSettingsShowExactlyAndOkWritesThemBack) {
    const std::string bytes = CfgBytes(Stored());
    WriteCfg(bytes);
    CMyDialog dialog;
    EXPECT_EQ(Run(dialog, {"snap", "click 1"}), IDOK);
    ASSERT_EQ(Snaps().size(), 1u);
    const DialogView& v = Snaps()[0];
    EXPECT_EQ(v.text.at(18032), "5");
    EXPECT_EQ(v.text.at(18033), "-2");
    EXPECT_EQ(v.text.at(18034), "4");
    EXPECT_EQ(v.text.at(18035), "ABC");
    EXPECT_EQ(v.check.at(18038), BST_CHECKED);
    for (int id : {18036, 18037, 18039}) EXPECT_EQ(v.check.at(id), BST_UNCHECKED) << id;
    EXPECT_EQ(v.check.at(18041), BST_CHECKED);
    EXPECT_TRUE(v.enabled.at(18041));
    EXPECT_FALSE(v.enabled.at(18035));
    EXPECT_FALSE(v.enabled.at(18040));
    EXPECT_EQ(kelvotest::ReadText(CfgPath()), bytes);
    EXPECT_EQ(dialog.start, 5u);
    EXPECT_EQ(dialog.step, -2);
    EXPECT_EQ(dialog.digits, 4u);
    EXPECT_EQ(dialog.text, CString(_T("ABC")));
    EXPECT_EQ(dialog.mode, 18038);
    EXPECT_EQ(dialog.restartPerGroup, 1);
}

// Values from the file are not held to the dialog's limits, and a mode outside the four checks no radio.
TEST_F(OptionsDialog, ModeZeroChecksNoRadioAndIsSavedAsZero) {
    Options o;
    o.mode = 0;
    o.digits = 40;
    o.start = 123456;
    WriteCfg(CfgBytes(o));
    CMyDialog dialog;
    EXPECT_EQ(Run(dialog, {"snap", "click 1"}), IDOK);
    ASSERT_EQ(Snaps().size(), 1u);
    for (int id : {18036, 18037, 18038, 18039}) EXPECT_EQ(Snaps()[0].check.at(id), BST_UNCHECKED) << id;
    EXPECT_EQ(Snaps()[0].text.at(18034), "40");
    EXPECT_EQ(Snaps()[0].text.at(18032), "123456");
    EXPECT_EQ(dialog.mode, 0);
    EXPECT_EQ(kelvotest::ReadText(CfgPath()), CfgBytes(o));
}

struct RuleCase {
    const char* name;
    std::vector<std::string> actions;  // before the closing snap
    std::vector<std::pair<int, const char*>> texts;
    std::vector<std::pair<int, bool>> enabled;
};

TEST_F(OptionsDialog, FieldLimitsAndEnablingRules) {
    const RuleCase cases[] = {
        {"start above 9999 becomes 9999 on leaving", {"type 18032 12345", "focus 18033"}, {{18032, "9999"}}, {}},
        {"start 9999 stays", {"type 18032 9999", "focus 18033"}, {{18032, "9999"}}, {}},
        {"digits 0 becomes 1", {"type 18034 0", "focus 18033"}, {{18034, "1"}}, {}},
        {"digits 9 becomes 6", {"type 18034 9", "focus 18033"}, {{18034, "6"}}, {}},
        {"digits 6 stays", {"type 18034 6", "focus 18033"}, {{18034, "6"}}, {}},
        {"leaving step only reads it", {"type 18033 \" -7 \"", "focus 18034"}, {{18033, " -7 "}}, {}},
        {"leaving digits writes every field back", {"type 18033 \" -7 \"", "focus 18034", "focus 18032"},
         {{18033, "-7"}}, {}},
        {"group-name mode enables only restart per group", {"click 18038"}, {},
         {{18035, false}, {18040, false}, {18041, true}}},
        {"tool-number mode enables only the T prefix", {"click 18037"}, {}, {{18035, false}, {18040, true}, {18041, false}}},
        {"operation-text mode enables none of the three", {"click 18039"}, {},
         {{18035, false}, {18040, false}, {18041, false}}},
        {"fixed-text mode enables only the text", {"click 18038", "click 18036"}, {},
         {{18035, true}, {18040, false}, {18041, false}}},
        {"no number: the number edits are disabled", {"click 18030"}, {},
         {{18032, false}, {18033, false}, {18034, false}}},
        {"set-operation-number alone enables them", {"click 18030", "click 18031"}, {},
         {{18032, true}, {18033, true}, {18034, true}}},
        {"both numbers on", {"click 18031"}, {}, {{18032, true}, {18033, true}, {18034, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Snaps().clear();
        std::vector<std::string> actions = c.actions;
        actions.push_back("snap");
        actions.push_back("click 2");
        EXPECT_EQ(Run(actions), IDCANCEL);
        ASSERT_EQ(Snaps().size(), 1u);
        for (const auto& [id, text] : c.texts) EXPECT_EQ(Snaps()[0].text.at(id), text) << id;
        for (const auto& [id, on] : c.enabled) EXPECT_EQ(Snaps()[0].enabled.at(id), on) << id;
    }
    EXPECT_FALSE(CfgExists());
}

TEST_F(OptionsDialog, CancelAndEnterInAFieldWriteNothing) {
    const std::string bytes = CfgBytes(Stored());
    WriteCfg(bytes);
    EXPECT_EQ(Run({"type 18032 77", "click 18036", "type 18035 NEW", "focus 18032", "key enter", "key escape"}),
              IDCANCEL);
    EXPECT_EQ(kelvotest::ReadText(CfgPath()), bytes);
    kelvotest::WriteText(CfgPath(), "");
    std::remove(CfgPath().c_str());
    EXPECT_EQ(Run({"type 18035 NEW", "click 2"}), IDCANCEL);
    EXPECT_FALSE(CfgExists());
}

struct InvalidCase {
    const char* name;
    int field;           // where the refused text is typed
    const char* typed;
    int next;            // where the person goes next
    const char* message;
};

// The framework's message, once: the refused field takes the focus back, and the field that had just
// got it starts no check of its own. The refused text stays for the person to mend, and what was typed
// elsewhere stays too; the dialog goes on.
TEST_F(OptionsDialog, InvalidInputGetsTheStandardMessageOnce) {
    const InvalidCase cases[] = {
        {"step above 1000", 18033, "1001", 18034, "Please enter an integer between -1000 and 1000."},
        {"step below -1000", 18033, "-1001", 18032, "Please enter an integer between -1000 and 1000."},
        {"step is no number", 18033, "x", 18034, "Please enter an integer."},
        {"negative start", 18032, "-5", 18033, "Please enter a positive integer."},
        {"start is no number", 18032, "abc", 18034, "Please enter a positive integer."},
        {"negative digits", 18034, "-1", 18033, "Please enter a positive integer."},
        {"digits is no number", 18034, "abc", 18032, "Please enter a positive integer."},
        {"empty start", 18032, "", 18033, "Please enter a positive integer."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        camhost::ClearTranscript();
        Snaps().clear();
        const std::string field = std::to_string(c.field);
        EXPECT_EQ(Run({"type 18035 NEW", "type " + field + " \"" + c.typed + "\"", "focus " + std::to_string(c.next),
                       "answer ok", "snap", "key escape"}),
                  IDCANCEL);
        ExpectTheOnlyMessage(c.message);
        ASSERT_EQ(Snaps().size(), 1u);
        EXPECT_EQ(Snaps()[0].focus, c.field);
        EXPECT_EQ(Snaps()[0].text.at(c.field), c.typed);
        EXPECT_EQ(Snaps()[0].text.at(18035), "NEW");
    }
}

TEST_F(OptionsDialog, TextIsHeldToTwelveCharacters) {
    MakeKelvoFolder();
    CMyDialog dialog;
    EXPECT_EQ(Run(dialog, {"type 18035 ABCDEFGHIJKLMNO", "snap", "click 1"}), IDOK);
    EXPECT_EQ(Snaps().at(0).text.at(18035), "ABCDEFGHIJKL");
    EXPECT_EQ(dialog.text, CString(_T("ABCDEFGHIJKL")));
}

// OK after a value the exchange refuses: the framework's message once, nothing is written and the
// dialog stays open with the focus in that field; mended, OK writes the file and closes. The refused
// value is typed, or a text longer than the field takes that the settings file holds.
TEST_F(OptionsDialog, OkAfterARefusedValueWritesNothingUntilTheFieldIsMended) {
    Options typedBefore, typedAfter;
    typedAfter.appendNumber = 1;  // the defaults without a file
    typedAfter.step = 3;
    Options longBefore = Stored(), longAfter = Stored();
    longBefore.mode = longAfter.mode = 18036;
    longBefore.text = u"THIRTEENCHARS";
    longAfter.text = u"SHORT";
    const struct {
        const char* name;
        const Options* stored;  // the settings file before, if any
        std::vector<std::string> refused;
        std::string mend;
        const char* message;
        int field;
        const Options& written;
    } cases[] = {
        {"typed step", nullptr, {"type 18033 2000"}, "type 18033 3", "Please enter an integer between -1000 and 1000.",
         18033, typedAfter},
        {"long text from the file", &longBefore, {}, "type 18035 SHORT", "Please enter no more than 12 characters.",
         18035, longAfter},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        camhost::ClearTranscript();
        Snaps().clear();
        MakeKelvoFolder();
        std::remove(CfgPath().c_str());
        if (c.stored) WriteCfg(CfgBytes(*c.stored));
        const std::string before = kelvotest::ReadText(CfgPath());
        g_cfgPath = CfgPath();
        g_cfgSeen.clear();
        std::vector<std::string> actions = c.refused;
        for (const std::string& more : {std::string("click 1"), std::string("answer ok"), std::string("snap"),
                                        std::string("cfg"), c.mend, std::string("click 1")})
            actions.push_back(more);
        CMyDialog dialog;
        EXPECT_EQ(Run(dialog, actions), IDOK);
        ExpectTheOnlyMessage(c.message);
        ASSERT_EQ(Snaps().size(), 1u);
        EXPECT_EQ(Snaps()[0].focus, c.field);
        EXPECT_EQ(g_cfgSeen, std::vector<std::string>{before}) << "nothing is written while the value is refused";
        EXPECT_EQ(kelvotest::ReadText(CfgPath()), CfgBytes(c.written));
    }
}

// A value from the settings file that a disabled field holds is left out of the check, so it blocks
// nothing, neither the check of a field the person leaves nor the press that enables it; once enabled,
// OK checks it and the person mends it there.
TEST_F(OptionsDialog, AFileValueIsCheckedOnlyOnceItsFieldIsEnabled) {
    Options bigStep;
    bigStep.step = 5000;  // numbering off: start, step and digits disabled
    Options longText = Stored();
    longText.text = u"SIXTEENCHARACTER";  // group-name mode: the text disabled
    Options stepMended = bigStep, textMended = longText;
    stepMended.appendNumber = 1;
    stepMended.step = 7;
    textMended.start = 6;
    textMended.mode = 18036;
    textMended.text = u"SHORT";
    const struct {
        const char* name;
        const Options& stored;
        std::vector<std::string> enable;  // ends with the press that enables the field
        int field;
        const char* message;
        const char* mend;
        const Options& written;
    } cases[] = {
        {"step", bigStep, {"click 18030"}, 18033, "Please enter an integer between -1000 and 1000.", "type 18033 7",
         stepMended},
        {"text", longText, {"type 18032 6", "click 18036"}, 18035, "Please enter no more than 12 characters.", "type 18035 SHORT",
         textMended},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        camhost::ClearTranscript();
        Snaps().clear();
        WriteCfg(CfgBytes(c.stored));
        CMyDialog dialog;
        std::vector<std::string> actions{"snap"};
        actions.insert(actions.end(), c.enable.begin(), c.enable.end());
        for (const char* more : {"click 1", "answer ok", "snap", c.mend, "click 1"}) actions.push_back(more);
        EXPECT_EQ(Run(dialog, actions), IDOK);
        ExpectTheOnlyMessage(c.message);
        ASSERT_EQ(Snaps().size(), 2u);
        EXPECT_FALSE(Snaps()[0].enabled.at(c.field));
        EXPECT_TRUE(Snaps()[1].enabled.at(c.field)) << "the enabling press is not lost";
        EXPECT_EQ(Snaps()[1].focus, c.field);
        EXPECT_EQ(kelvotest::ReadText(CfgPath()), CfgBytes(c.written));
    }
}

// A field that refuses its text and is then disabled (numbering turned off after the focus went to
// Cancel) is not refused: the exchange keeps its value, so every press works and OK writes the
// settings with the start number as it was.
TEST_F(OptionsDialog, ARefusedFieldThatBecomesDisabledTrapsNobody) {
    const struct {
        const char* field;
        const char* typed;
    } cases[] = {{"18032", "12,5"}, {"18033", "5000"}, {"18034", "two"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        camhost::ClearTranscript();
        WriteCfg(CfgBytes(Stored()));
        CMyDialog dialog;
        EXPECT_EQ(Run(dialog, {std::string("type ") + c.field + " \"" + c.typed + "\"", "focus 2", "click 18030",
                               "key tab", "click 1"}),
                  IDOK);
        EXPECT_FALSE(kelvotest::TranscriptHas("msgbox: ")) << kelvotest::TranscriptText();
        EXPECT_FALSE(kelvotest::TranscriptHas("lost")) << kelvotest::TranscriptText();
        Options written = Stored();
        written.appendNumber = 0;
        if (std::string(c.field) == "18033") written.step = 5000;  // it reads: taken as it stands
        EXPECT_EQ(kelvotest::ReadText(CfgPath()), CfgBytes(written));
    }
}

TEST_F(OptionsDialog, WithoutTheKelvoFolderOkWritesNothingAndSaysNothing) {
    CMyDialog dialog;
    EXPECT_EQ(Run(dialog, {"click 18039", "click 1"}), IDOK);
    EXPECT_FALSE(CfgExists());
    EXPECT_EQ(dialog.mode, 18039) << "the chosen mode still goes to the run";
    EXPECT_FALSE(kelvotest::TranscriptHas("msgbox")) << kelvotest::TranscriptText();
}

// The archive's error leaves the dialog's set-up unfinished: the framework reports it, the dialog
// still opens, and the members read before the cut keep the file's values without being shown.
TEST_F(OptionsDialog, ACutFileIsReportedAndTheDialogStillOpens) {
    const std::string bytes = CfgBytes(Stored());
    WriteCfg(bytes.substr(0, 20));
    CMyDialog dialog;
    EXPECT_EQ(Run(dialog, {"answer ok", "snap", "click 2"}), IDCANCEL);
    EXPECT_TRUE(kelvotest::TranscriptHas("msgbox: \"An unexpected end of file was found while reading"))
        << kelvotest::TranscriptText();
    ASSERT_EQ(Snaps().size(), 1u);
    // The fields show the defaults the framework's own set-up exchanged, before the file was read.
    EXPECT_EQ(Snaps()[0].text.at(18034), "1");
    EXPECT_EQ(Snaps()[0].text.at(18035), "PRG");
    for (int id : {18036, 18037, 18038, 18039}) EXPECT_EQ(Snaps()[0].check.at(id), BST_UNCHECKED) << id;
    EXPECT_EQ(dialog.digits, 4u);
    EXPECT_EQ(dialog.step, -2);
    EXPECT_EQ(dialog.text, CString(_T("ABC")));
    EXPECT_EQ(dialog.start, 1u);
    EXPECT_EQ(dialog.mode, 18036);
    EXPECT_EQ(kelvotest::ReadText(CfgPath()), bytes.substr(0, 20)) << "Cancel writes nothing";
}

// A file cut anywhere: the fields before the cut take the file's values, the others keep theirs.
TEST_F(RetikkaTest, EveryCutLengthOfTheFileKeepsWhatWasReadBeforeIt) {
    MakeKelvoFolder();
    Options o = Stored();
    o.setOpNumber = 1;
    o.toolPrefixT = 1;
    const std::string bytes = CfgBytes(o);
    ASSERT_EQ(bytes.size(), 42u);
    // The offset where each field ends, in file order.
    const size_t ends[] = {4, 8, 18, 22, 26, 30, 34, 38, 42};
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        kelvotest::WriteText(CfgPath(), bytes.substr(0, cut));
        CMyDialog dialog;
        bool thrown = false;
        try {
            LoadRenameSettings(dialog);
        } catch (CArchiveException* e) {
            thrown = e->m_cause == CArchiveException::endOfFile;
            e->Delete();
        }
        EXPECT_TRUE(thrown);
        auto read = [&](int field) { return ends[field] <= cut; };
        EXPECT_EQ(dialog.digits, read(0) ? o.digits : 1u);
        EXPECT_EQ(dialog.step, read(1) ? o.step : 1);
        EXPECT_EQ(dialog.text, CString(read(2) ? _T("ABC") : _T("PRG")));
        EXPECT_EQ(dialog.start, read(3) ? o.start : 1u);
        EXPECT_EQ(dialog.mode, read(4) ? o.mode : 18036);
        EXPECT_EQ(dialog.appendNumber, read(5) ? 1 : 0);
        EXPECT_EQ(dialog.setOpNumber, read(6) ? 1 : 0);
        EXPECT_EQ(dialog.toolPrefixT, read(7) ? 1 : 0);
        EXPECT_EQ(dialog.restartPerGroup, 0);
    }
    kelvotest::WriteText(CfgPath(), bytes);
    CMyDialog dialog;
    EXPECT_TRUE(LoadRenameSettings(dialog));
    EXPECT_EQ(dialog.restartPerGroup, 1);
    std::remove(CfgPath().c_str());
    EXPECT_FALSE(LoadRenameSettings(dialog));
}

}  // namespace
