// The rename run over the host's main operation list, and the command as the host runs it.
#include <afxwin.h>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "RenameRun.h"
#include "cam_groups.h"
#include "cam_nci.h"
#include "cam_operations.h"
#include "machining/machining.h"
#include "part/part_db.h"
#include "part/part_file.h"
#include "retikka_fixture.h"

using retikkatest::RetikkaTest;

namespace {

struct Op {
    const char16_t* group;
    bool selected;
    int tool = 1;
    const char16_t* comment = u"";
};

struct Options {
    int mode = 18036;
    std::u16string text = u"PRG";
    UINT start = 1;
    int step = 1;
    UINT digits = 1;
    int appendNumber = 1;
    int setOpNumber = 0;
    int toolPrefixT = 0;
    int restartPerGroup = 0;
};

// Every operation is created with this NCI name, and an expected name of nullptr in the cases
// means the operation still carries exactly this name after the run, without the host's prefix.
const char16_t kOldName[] = u"old.nci";

// Names are compared as UTF-8 std::string, which gtest prints in full on a mismatch.
std::string Utf8(const CString& s) { return s.ToUtf8(); }

// A part with one machine group, the operation groups the operations name (in order of first use)
// and the operations, each with the NCI name "old.nci" and operation number 0.
class RenameRun : public RetikkaTest {
protected:
    // Each test starts from an empty part and TearDown leaves one, so no operations or groups
    // carry over between tests.
    void SetUp() override {
        RetikkaTest::SetUp();
        camhost::NewPart();
    }
    void TearDown() override {
        camhost::NewPart();
        RetikkaTest::TearDown();
    }

    // Replaces the part, then adds one machine group; each operation joins the first non-machine
    // group of its name, or a new one under the machine group, so equal names share a group. The
    // selection is set once at the end from the ids the operations received.
    void MakeOperations(const std::vector<Op>& ops) {
        camhost::NewPart();
        camhost::Machining& m = camhost::CurrentMachining();
        op_group* machine = m.AddMachineGroup(CString(u"Machine Group-1"), MACHINE_MILL);
        // A fatal assertion in this helper returns only from the helper, so the calling test goes
        // on with whatever was made so far.
        ASSERT_NE(machine, nullptr);
        IDArray selected;
        for (const Op& o : ops) {
            op_group* group = nullptr;
            for (const auto& g : m.Groups())
                if (!g->machine && g->name == CString(o.group)) group = g.get();
            if (!group) group = m.AddOperationGroup(machine->id, CString(o.group));
            ASSERT_NE(group, nullptr);
            operation op;
            // Zeroed so that every field not set below is 0, including the comment and NCI name
            // buffers before the copies.
            std::memset(&op, 0, sizeof op);
            op.opcode = OP_CONTOUR;
            bool ok = false;
            DB_LIST_ENT* node = nullptr;
            // The operation is passed to operation_manager twice, first with 10 and then, with its
            // fields filled, with 1; op_idn is read only after the second call.
            operation_manager(&op, 10, &node, &ok);
            ASSERT_TRUE(ok);
            op.group = group->id;
            op.tool.tool_number = o.tool;
            // The copy includes the terminator (length + 1), as does std::size(kOldName) below.
            std::char_traits<char16_t>::copy(op.comment, o.comment, std::char_traits<char16_t>::length(o.comment) + 1);
            std::char_traits<char16_t>::copy(op.nci_name, kOldName, std::size(kOldName));
            op.op_num = 0;
            operation_manager(&op, 1, &node, &ok);
            ASSERT_TRUE(ok);
            if (o.selected) selected.Add(op.op_idn);
        }
        // Tests read this selection back through SelectedIds to check that a run gives it back
        // unchanged.
        OMselectOpIds(selected, false);
    }

    static void Rename(const Options& r) {
        // Forwards the fields in their declaration order, which is the order of
        // RenameOperationNci's parameters.
        RenameOperationNci(r.mode, CString(r.text.c_str()), r.start, r.step, r.digits, r.appendNumber, r.setOpNumber,
                           r.toolPrefixT, r.restartPerGroup);
    }

    // The cases index this list in the order MakeOperations created the operations.
    static const std::vector<std::unique_ptr<operation>>& Ops() { return camhost::CurrentMachining().Operations(); }
    static CString NciName(const operation& op) { return CString(op.nci_name); }
    // NCIPrefixStr takes a non-const pointer, hence the const_cast.
    static CString Prefix(const operation& op) { return NCIPrefixStr(const_cast<operation*>(&op)); }
    // Copies the host's selection into a vector so that whole selections compare with one
    // EXPECT_EQ.
    static std::vector<int> SelectedIds() {
        IDArray ids;
        OMgetSelectedOpIds(ids);
        std::vector<int> out;
        for (int i = 0; i < ids.GetSize(); ++i) out.push_back(ids.GetAt(i));
        return out;
    }
};

// One run over one freshly made part; names must have one entry per operation, which the loop
// asserts before comparing.
struct RunCase {
    const char* name;
    std::vector<Op> ops;
    Options run;
    // The name after the host's prefix and before ".nci" for each operation; nullptr: unchanged.
    std::vector<const char*> names;
    std::vector<int> opNumbers;  // empty: all stay 0
};

// A case changes only what its lambda sets and keeps the defaults for the rest; the lambdas
// capture nothing, so they convert to this function pointer.
Options With(void (*set)(Options&)) {
    Options r;
    set(r);
    return r;
}

TEST_F(RenameRun, NamesByModeNumberAndGroup) {
    const std::vector<Op> threeInG1 = {{u"G1", true}, {u"G1", true}, {u"G1", true}};
    const std::vector<Op> twoGroups = {{u"G1", true}, {u"G1", true}, {u"G2", true}, {u"G2", true}};
    // With a negative step the counter moves by the step's size only where the group changes: -1
    // over A,A,B,B,C gives 1,1,2,2,3, and start 10 with -5 over A,B gives 10,15. The counter is a
    // signed 32-bit value, so 2147483647 is followed by -2147483648, and a start of 4294967295 is
    // -1, which three digits pad to "-01".
    const RunCase cases[] = {
        {"fixed text with three digits", threeInG1, With([](Options& r) { r.digits = 3; }),
         {"PRG001", "PRG002", "PRG003"}, {}},
        {"empty text without number is noname", threeInG1, With([](Options& r) { r.text.clear(), r.appendNumber = 0; }),
         {"noname", "noname", "noname"}, {}},
        {"fixed text without number: every name the same", threeInG1, With([](Options& r) { r.appendNumber = 0; }),
         {"PRG", "PRG", "PRG"}, {}},
        {"tool number with T", {{u"G1", true, 12}}, With([](Options& r) { r.mode = 18037, r.toolPrefixT = 1, r.appendNumber = 0; }),
         {"T12"}, {}},
        {"tool number without T", {{u"G1", true, 12}}, With([](Options& r) { r.mode = 18037, r.appendNumber = 0; }),
         {"12"}, {}},
        {"T prefix only in the tool-number mode", {{u"G1", true, 12}}, With([](Options& r) { r.toolPrefixT = 1; }),
         {"PRG1"}, {}},
        {"operation text", {{u"G1", true, 1, u"Roughing"}, {u"G1", true, 1, u"Finish"}},
         With([](Options& r) { r.mode = 18039, r.digits = 2; }), {"Roughing01", "Finish02"}, {}},
        {"unselected operations do not advance the counter",
         {{u"G1", true}, {u"G1", false}, {u"G1", true}, {u"G1", false}, {u"G1", true}}, Options{},
         {"PRG1", nullptr, "PRG2", nullptr, "PRG3"}, {}},
        {"group name with restart per group", twoGroups, With([](Options& r) { r.mode = 18038, r.restartPerGroup = 1; }),
         {"G11", "G12", "G21", "G22"}, {}},
        {"group name runs on without restart", twoGroups, With([](Options& r) { r.mode = 18038; }),
         {"G11", "G12", "G23", "G24"}, {}},
        {"restart per group only in the group-name mode", twoGroups, With([](Options& r) { r.restartPerGroup = 1; }),
         {"PRG1", "PRG2", "PRG3", "PRG4"}, {}},
        {"negative step numbers by group",
         {{u"A", true}, {u"A", true}, {u"B", true}, {u"B", true}, {u"C", true}}, With([](Options& r) { r.step = -1; }),
         {"PRG1", "PRG1", "PRG2", "PRG2", "PRG3"}, {}},
        {"negative step: the first selected operation in another group than the list's first",
         {{u"A", false}, {u"B", true}, {u"B", true}, {u"C", true}}, With([](Options& r) { r.step = -1; }),
         {nullptr, "PRG2", "PRG2", "PRG3"}, {}},
        {"negative step of five", {{u"A", true}, {u"B", true}}, With([](Options& r) { r.step = -5, r.start = 10; }),
         {"PRG10", "PRG15"}, {}},
        {"negative step with restart: every operation gets the start", twoGroups,
         With([](Options& r) { r.mode = 18038, r.step = -1, r.restartPerGroup = 1, r.start = 7; }),
         {"G17", "G17", "G27", "G27"}, {}},
        {"more digits than asked for are written in full", {{u"G1", true}},
         With([](Options& r) { r.start = 123, r.digits = 2; }), {"PRG123"}, {}},
        {"digits 0 is no padding", {{u"G1", true}}, With([](Options& r) { r.start = 5, r.digits = 0; }), {"PRG5"}, {}},
        {"operation numbers without a number in the name", threeInG1,
         With([](Options& r) { r.appendNumber = 0, r.setOpNumber = 1, r.start = 10, r.step = 5; }),
         {"PRG", "PRG", "PRG"}, {10, 15, 20}},
        {"operation numbers only for the selected", {{u"G1", true}, {u"G1", false}, {u"G1", true}},
         With([](Options& r) { r.setOpNumber = 1; }), {"PRG1", nullptr, "PRG2"}, {1, 0, 2}},
        {"a mode outside the four gives noname", {{u"G1", true}}, With([](Options& r) { r.mode = 0, r.appendNumber = 0; }),
         {"noname"}, {}},
        {"a mode outside the four with a number", {{u"G1", true}}, With([](Options& r) { r.mode = 0, r.digits = 3; }),
         {"001"}, {}},
        {"the counter wraps as a signed 32-bit number", {{u"G1", true}, {u"G1", true}},
         With([](Options& r) { r.start = 2147483647u; }), {"PRG2147483647", "PRG-2147483648"}, {}},
        {"a start above the signed range is negative", {{u"G1", true}}, With([](Options& r) { r.start = 4294967295u, r.digits = 3; }),
         {"PRG-01"}, {}},
        // Digits go into the format as "%d": 2^32 - N is -N there, and "%0-Nd" writes the number
        // left-aligned in N places.
        {"digits of 2^32 - 1 are -1: the number as it is", {{u"G1", true}, {u"G1", true}},
         With([](Options& r) { r.digits = 4294967295u; }), {"PRG1", "PRG2"}, {}},
        {"digits of 2^32 - 3 are -3: the number left-aligned in three places", {{u"G1", true}},
         With([](Options& r) { r.digits = 4294967293u, r.start = 7; }), {"PRG7  "}, {}},
        {"a left-aligned number wider than its places is written in full", {{u"G1", true}},
         With([](Options& r) { r.digits = 4294967294u, r.start = 123; }), {"PRG123"}, {}},
        {"nothing selected changes nothing", {{u"G1", false}, {u"G2", false}}, Options{}, {nullptr, nullptr}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // MakeOperations starts a new part, so each case sees only its own operations and names.
        MakeOperations(c.ops);
        // Read before the run; the run must leave exactly this selection behind, whichever
        // operations it renamed.
        const std::vector<int> selectedBefore = SelectedIds();
        Rename(c.run);
        // A fatal failure here ends the whole test, so the cases after a wrong operation count are
        // not run.
        ASSERT_EQ(Ops().size(), c.names.size());
        for (size_t i = 0; i < c.names.size(); ++i) {
            const operation& op = *Ops()[i];
            const std::string expected =
                c.names[i] ? Utf8(Prefix(op)) + c.names[i] + ".nci" : KelvoUtf16ToUtf8(kOldName);
            EXPECT_EQ(Utf8(NciName(op)), expected) << "operation " << i;
            // An empty opNumbers means every operation keeps the 0 that MakeOperations gave it.
            EXPECT_EQ(op.op_num, c.opNumbers.empty() ? 0 : c.opNumbers[i]) << "operation " << i;
        }
        EXPECT_EQ(SelectedIds(), selectedBefore) << "the selection is the user's again";
    }
}

TEST_F(RenameRun, AnEmptyListEndsTheRunAtOnce) {
    // The first run meets a part with no operations at all, the second one with only a machine
    // group; neither adds an operation.
    Rename(Options{});
    EXPECT_EQ(Ops().size(), 0u);
    MakeOperations({});
    Rename(Options{});
    EXPECT_EQ(Ops().size(), 0u);
}

// A name that would not fit the field with its terminator is not written: that operation keeps its
// old name and the others are renamed as usual.
TEST_F(RenameRun, NamesTooLongForTheFieldKeepTheOldName) {
    MakeOperations({{u"G1", true}, {u"G1", true}});
    // The name field holds 259 characters with its terminator at index 259, as the checks below
    // show; the prefix and the four characters of ".nci" take their share. With a 40-character
    // prefix, room is 259 - 40 - 4 = 215.
    const int room = 259 - Prefix(*Ops()[0]).GetLength() - 4;  // what the base text and number may take
    // The cases use widths of room - 1 and 1 - room, which need a room well above 1 to mean what
    // their names say.
    ASSERT_GT(room, 10);
    struct LongCase {
        const char* name;
        Options run;
        int width;  // the text's length without a number, else the digits (negative: as the file's 2^32 - N)
        bool fits;
    };
    // With text "P", digits of room - 1 give 1 + (room - 1) = room characters; a width of 1 - room
    // becomes 2^32 - (room - 1), which the run takes as -(room - 1), so the number sits
    // left-aligned in room - 1 places and also fills the field exactly.
    const LongCase cases[] = {
        {"text filling the field exactly", With([](Options& r) { r.appendNumber = 0; }), room, true},
        {"one character more", With([](Options& r) { r.appendNumber = 0; }), room + 1, false},
        {"digits filling the field exactly", With([](Options& r) { r.text = u"P"; }), room - 1, true},
        {"one digit more", With([](Options& r) { r.text = u"P"; }), room, false},
        {"a left-aligned number filling the field exactly", With([](Options& r) { r.text = u"P"; }), 1 - room, true},
        {"one place more", With([](Options& r) { r.text = u"P"; }), -room, false},
        {"the largest positive digits", With([](Options& r) { r.text = u"P"; }), 2147483647, false},
        {"digits of 2^31: the widest left-aligned number", With([](Options& r) { r.text = u"P"; }), -2147483647 - 1,
         false},
    };
    for (const LongCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so that the transcript checks see only this case's run.
        camhost::ClearTranscript();
        // Only the first operation is selected, so only it can be renamed; the second keeps the
        // old name in every case.
        MakeOperations({{u"G1", true}, {u"G1", false}});
        Options r = c.run;
        // Cases without a number vary the text's length; the others keep the text "P" and vary the
        // digits.
        if (r.appendNumber == 0)
            r.text = std::u16string(static_cast<size_t>(c.width), u'x');
        else
            r.digits = static_cast<UINT>(c.width);
        Rename(r);
        const CString name = NciName(*Ops()[0]);
        if (c.fits) {
            // A name that fits is exactly 259 characters: prefix, base text and number, then
            // ".nci".
            EXPECT_EQ(name.GetLength(), 259);
            EXPECT_EQ(name.Left(Prefix(*Ops()[0]).GetLength()), Prefix(*Ops()[0]));
            EXPECT_EQ(name.Right(4), CString(_T(".nci")));
            EXPECT_FALSE(kelvotest::TranscriptHas("keeps its NCI name")) << kelvotest::TranscriptText();
        } else {
            EXPECT_EQ(name, CString(kOldName));
            // The note names the skipped operation by its op_idn.
            const std::string note = "debug: Retikka: operation " + std::to_string(Ops()[0]->op_idn) + " keeps its NCI name";
            EXPECT_TRUE(kelvotest::TranscriptHas(note)) << kelvotest::TranscriptText();
        }
        // The field stays terminated at index 259 whether or not the new name was written.
        EXPECT_EQ(Ops()[0]->nci_name[259], 0);
    }
}

TEST_F(RenameRun, ATooLongNameLeavesTheOtherOperationsRenamed) {
    // A 300-character group name cannot fit in the field once the group-name mode puts it into the
    // name.
    const std::u16string longGroup(300, u'g');
    MakeOperations({{u"Short", true}, {longGroup.c_str(), true}, {u"Short", true}});
    Rename(With([](Options& r) { r.mode = 18038; }));
    EXPECT_EQ(Utf8(NciName(*Ops()[0])), Utf8(Prefix(*Ops()[0])) + "Short1.nci");
    EXPECT_EQ(NciName(*Ops()[1]), CString(kOldName));
    // The skipped second operation still takes a number: the counter gives 1, 2, 3, so the third
    // operation is named Short3, not Short2.
    EXPECT_EQ(Utf8(NciName(*Ops()[2])), Utf8(Prefix(*Ops()[2])) + "Short3.nci") << "the counter went on";
}

}  // namespace

namespace {

// The command as the host runs it: the module loaded, its dialog driven by the simulated user.
class RetikkaCommand : public RenameRun {
protected:
    void SetUp() override {
        RenameRun::SetUp();
        // A fatal failure in SetUp skips the test body; the message carries the library's load
        // error.
        ASSERT_TRUE(m_addin) << KelvoLastLoadError();
    }
    // Five operations in two groups, the second and fourth unselected, in a saved part so that the
    // host's NCI prefix is the part's folder.
    void MakeSavedPart() {
        // Pocket holds three operations with the middle one unselected, and Drill two with the
        // first one unselected; the tests' expected names follow this layout.
        MakeOperations({{u"Pocket", true}, {u"Pocket", false}, {u"Pocket", true}, {u"Drill", false}, {u"Drill", true}});
        // Saved one level above the documents folder; the prefix read from the operations
        // afterwards depends on the part being saved.
        const camhost::PartFileResult saved = camhost::SavePartFile(m_documents + "/../rename.kpart");
        ASSERT_TRUE(saved) << saved.description;
    }
    int RunCommand(const std::vector<std::string>& actions) {
        // The actions are queued before the call because the dialog consumes them while the
        // exported "m_main" runs; its int result is returned unchanged.
        kelvotest::Queue(actions);
        return m_addin.Proc<int (*)(void*)>("m_main")(nullptr);
    }
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const auto& op : Ops()) names.push_back(Utf8(NciName(*op)));
        return names;
    }

    // Loaded when the fixture is constructed, before SetUp, which checks that loading worked.
    kelvotest::Library m_addin{kelvotest::AddinPath("Retikka")};
};

TEST_F(RetikkaCommand, OkSavesTheOptionsThenRenames) {
    MakeKelvoFolder();
    MakeSavedPart();
    const std::string prefix = Utf8(Prefix(*Ops()[0]));
    ASSERT_FALSE(prefix.empty());
    EXPECT_EQ(RunCommand({"click 18038", "check 18041 on", "type 18034 2", "check 18031 on", "click 1"}), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{prefix + "Pocket01.nci", "old.nci", prefix + "Pocket02.nci",
                                                 "old.nci", prefix + "Drill01.nci"}));
    std::vector<int> numbers;
    for (const auto& op : Ops()) numbers.push_back(op->op_num);
    // The operation numbers restart with the group just as the names do: Pocket gets 1 and 2,
    // Drill 1 again, and unselected operations keep 0.
    EXPECT_EQ(numbers, (std::vector<int>{1, 0, 2, 0, 1}));
    retikkatest::Options saved;
    saved.digits = 2;
    saved.mode = 18038;
    saved.appendNumber = 1;
    saved.setOpNumber = 1;
    saved.restartPerGroup = 1;
    // The file must equal, byte for byte, the default options with the five fields the dialog
    // changed.
    EXPECT_EQ(kelvotest::ReadText(CfgPath()), retikkatest::CfgBytes(saved));
    EXPECT_TRUE(kelvotest::TranscriptHas("hidden dialog 18030")) << kelvotest::TranscriptText();
}

// Digits of 0xFFFFFFFF in the settings file reach the run untouched, where they are -1: the names
// carry their numbers without padding, and the file keeps the value.
TEST_F(RetikkaCommand, DigitsOfAllOnesFromTheFileNumberWithoutPadding) {
    MakeKelvoFolder();
    MakeSavedPart();
    const std::string prefix = Utf8(Prefix(*Ops()[0]));
    retikkatest::Options stored;
    stored.digits = 0xFFFFFFFFu;
    stored.appendNumber = 1;
    kelvotest::WriteText(CfgPath(), retikkatest::CfgBytes(stored));
    EXPECT_EQ(RunCommand({"click 1"}), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{prefix + "PRG1.nci", "old.nci", prefix + "PRG2.nci", "old.nci",
                                                 prefix + "PRG3.nci"}));
    // OK writes the file back, and the all-ones digits survive the round trip.
    EXPECT_EQ(kelvotest::ReadText(CfgPath()), retikkatest::CfgBytes(stored));
}

// Earlier versions saved values that the dialog's fields refuse. Where the field holding one is
// disabled, OK takes the file's values as they are: it renames and writes them back unchanged.
TEST_F(RetikkaCommand, AFileValueInADisabledFieldDoesNotStopOk) {
    MakeKelvoFolder();
    MakeSavedPart();
    const std::string prefix = Utf8(Prefix(*Ops()[0]));
    retikkatest::Options bigStep;
    bigStep.step = 5000;
    retikkatest::Options longText;
    longText.text = u"SIXTEENCHARACTER";
    longText.mode = 18038;
    longText.appendNumber = 1;
    const struct {
        const char* name;
        // References to the two local options, which outlive the array.
        const retikkatest::Options& stored;
        std::vector<std::string> names;
    } cases[] = {
        {"step 5000 with numbering off", bigStep,
         {prefix + "PRG.nci", "old.nci", prefix + "PRG.nci", "old.nci", prefix + "PRG.nci"}},
        {"16 characters of text in group-name mode", longText,
         {prefix + "Pocket1.nci", "old.nci", prefix + "Pocket2.nci", "old.nci", prefix + "Drill3.nci"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case makes the part anew, so every operation starts again from the old name; the
        // prefix read before the loop stays valid.
        MakeSavedPart();
        camhost::ClearTranscript();
        kelvotest::WriteText(CfgPath(), retikkatest::CfgBytes(c.stored));
        EXPECT_EQ(RunCommand({"click 1"}), 0);
        // No message box may appear: OK goes through without refusing the stored values.
        EXPECT_FALSE(kelvotest::TranscriptHas("msgbox")) << kelvotest::TranscriptText();
        EXPECT_EQ(Names(), c.names);
        EXPECT_EQ(kelvotest::ReadText(CfgPath()), retikkatest::CfgBytes(c.stored));
    }
}

TEST_F(RetikkaCommand, CancelRenamesNothingAndWritesNothing) {
    MakeKelvoFolder();
    MakeSavedPart();
    // Fields are changed before Cancel, yet neither the names nor the settings file may change.
    EXPECT_EQ(RunCommand({"click 18039", "type 18032 5", "click 2"}), 0);
    for (const std::string& name : Names()) EXPECT_EQ(name, "old.nci");
    EXPECT_FALSE(CfgExists());
    // Escape, and a session that ends with the dialog open, answer 0 as well.
    EXPECT_EQ(RunCommand({"key escape"}), 0);
    // With an empty queue the session ends while the dialog is still open.
    EXPECT_EQ(RunCommand({}), 0);
    for (const std::string& name : Names()) EXPECT_EQ(name, "old.nci");
    EXPECT_FALSE(CfgExists());
}

}  // namespace
