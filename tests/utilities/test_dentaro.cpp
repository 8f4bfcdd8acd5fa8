// The indexing-head plane finder run as a person runs it: the head list and its file, the head
// editor, and the plane the search finds, reuses or creates.
#include <afxwin.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>

#include "cam_part.h"
#include "cam_planes.h"
#include "part/part_file.h"
#include "session/session.h"
#include "test_support.h"
#include "win/wndimpl.h"

namespace fs = std::filesystem;

namespace {

// The signature of the add-in's exported entry point, which Run fetches by name.
typedef int (*CommandFn)(void*);

constexpr double kPi = 3.14159265358979323846;
// Fragments of the messages a test looks for in the transcript. A substring match is enough.
const char* const kWithinTolerance = "The head reaches the tool plane's axis within the tolerance";
const char* const kNameEmpty = "Please enter a name.";
const char* const kNotSearchable = "This head cannot be searched";
const char* const kNoDirection = "This head reaches no direction";
const char* const kNotFinite = "holds a number that is not finite";

// ---- the head file, written here byte by byte ----

struct TestAxis {
    // One head axis: the turning axis (x, y, z) and the angles from min to max in steps of step,
    // in degrees.
    std::u16string name;
    double x, y, z, step, min, max;
};

struct TestHead {
    std::u16string name;
    TestAxis a, b;
};

// The editor's starting head, whose fields read back as the example map in the first-run test. A's
// axis is the diagonal of Y and Z, and B turns about Y.
const TestAxis kExampleA{u"A", 0, 0.707107, 0.707107, 2.5, -180, 180};
const TestAxis kExampleB{u"B", 0, 1, 0, 1, -180, 180};

TestHead Named(const std::u16string& name) { return TestHead{name, kExampleA, kExampleB}; }

// Copies the value's bytes as they lie in memory. HeadFile therefore depends on the host's byte
// order and double layout matching what the add-in reads.
template <class T>
void Put(std::string& out, T value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

// Strings use the three marker bytes, a one-byte count of UTF-16 units, then each unit as a
// uint16. "H1" takes 3 + 1 + 4 = 8 bytes.
void PutString(std::string& out, const std::u16string& s) {
    out += "\xFF\xFE\xFF";
    out += static_cast<char>(s.size());
    for (char16_t c : s) Put<uint16_t>(out, c);
}

// An axis is its name followed by six doubles (48 bytes). With a one-letter name that makes 6 + 48
// = 54 bytes.
void PutAxis(std::string& out, const TestAxis& a) {
    PutString(out, a.name);
    for (double v : {a.x, a.y, a.z, a.step, a.min, a.max}) Put(out, v);
}

// The file is the head count as a uint64, the selected index as an int32, then each head's name
// and both axes. An empty list with -1 is exactly 8 + 4 = 12 bytes.
std::string HeadFile(const std::vector<TestHead>& heads, int32_t selected) {
    std::string out;
    Put<uint64_t>(out, heads.size());
    Put<int32_t>(out, selected);
    for (const auto& h : heads) {
        PutString(out, h.name);
        PutAxis(out, h.a);
        PutAxis(out, h.b);
    }
    return out;
}

// A head with one angle on each axis: A turns about X, B about Y.
TestHead SingleAngles(double a, double b) {
    // From equal to To makes each axis hold one angle, so the head reaches exactly one direction.
    // Tests can then predict the found plane and its "A+a B+b" comment.
    return TestHead{u"Single", {u"A", 1, 0, 0, 1, a, a}, {u"B", 0, 1, 0, 1, b, b}};
}

// ---- what a person sees of the dialogs ----

struct DialogView {
    // Filled only from the head selection dialog. For the editor, items stays empty and selected
    // stays -1.
    std::vector<std::u16string> items;  // head selection: the combo
    int selected = -1;
    std::map<int, std::u16string> fields;  // head editor: the fields by id
    int focus = 0;
};

// Views from the "dentaro-probe" verb, cleared by SetUp and again by every Run.
std::vector<DialogView>& Views() {
    static std::vector<DialogView> views;
    return views;
}

struct TestVerbs {
    TestVerbs() {
        camhost::Session::RegisterUiVerb("dentaro-probe", [](const camhost::UserAction&, HWND d) {
            DialogView v;
            // Control 18023 is what marks the selection dialog. The editor also has a control with
            // id 18008 (one of its number fields), so looking for 18008 alone would mistake the
            // editor for the list.
            HWND combo = GetDlgItem(d, 18023) ? GetDlgItem(d, 18008) : nullptr;
            if (combo) {
                v.items = kelvotest::ComboItems(combo);
                v.selected = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
            } else {
                // In the editor, every edit child is recorded by id with its current text,
                // including text a check refused.
                for (HWND c : d->children)
                    if (KelvoIsClass(c, u"edit")) v.fields[c->id] = c->text;
            }
            HWND focus = GetFocus();
            // 0 means no window has the focus.
            v.focus = focus ? focus->id : 0;
            Views().push_back(v);
            return true;
        });
    }
} testVerbs;

// The nearest direction of the example head to the target, by rotation matrices and angles counted
// as min + i * step.
P3D BruteForceNearest(const P3D& target) {
    // Rotates v about the axis by degrees, using the matrix given below.
    auto rotate = [](const P3D& v, const P3D& axis, double degrees) {
        const P3D k = axis.Normalized();
        const double t = degrees * kPi / 180, c = std::cos(t), s = std::sin(t);
        // R = c I + s [k]x + (1 - c) k k^T
        double r[3][3];
        const double kk[3] = {k.x, k.y, k.z};
        const double cross[3][3] = {{0, -k.z, k.y}, {k.z, 0, -k.x}, {-k.y, k.x, 0}};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) r[i][j] = (i == j ? c : 0) + s * cross[i][j] + (1 - c) * kk[i] * kk[j];
        return P3D(r[0][0] * v.x + r[0][1] * v.y + r[0][2] * v.z, r[1][0] * v.x + r[1][1] * v.y + r[1][2] * v.z,
                   r[2][0] * v.x + r[2][1] * v.y + r[2][2] * v.z);
    };
    const P3D t = target.Normalized();
    // Starts at +Z and replaces it only on a strictly larger cosine. On ties the first grid
    // direction met wins, and +Z itself counts as a candidate.
    P3D best(0, 0, 1);
    double bestCos = t.Dot(best);
    // i from 0 to 144 covers -180 to 180 in steps of 2.5 (144 × 2.5 = 360), the example head's A
    // grid. j from 0 to 360 covers B from -180 to 180 in steps of 1.
    for (int i = 0; i <= 144; ++i) {
        const P3D v = rotate(P3D(0, 0, 1), P3D(0, 0.707107, 0.707107), -180 + 2.5 * i);
        for (int j = 0; j <= 360; ++j) {
            // B is applied after A, to the direction A produced.
            const P3D w = rotate(v, P3D(0, 1, 0), -180 + j);
            if (t.Dot(w) > bestCos) {
                bestCos = t.Dot(w);
                best = w;
            }
        }
    }
    return best;
}

MastercamPlanes& Planes() { return Cnc::Globals::Planes::GetPlanes(); }

// A plane of the part whose Z axis is the direction; answers its id.
int AddPlane(const char16_t* name, const P3D& z, const P3D& origin = P3D()) {
    // The Plane constructor takes result by reference. Its value is not checked here; only the
    // stored plane decides the id returned.
    int result = 0;
    Plane plane(z, PlaneType::Construction, result, true);
    plane.SetName(name);
    plane.SetOriginPoint(origin);
    // Returns 0 if Add stores nothing. A new part holds seven planes, so the first plane a test
    // adds gets id 8, which several tests then activate directly.
    const Plane* stored = Planes().Add(plane, true);
    return stored ? stored->GetID() : 0;
}

class DentaroTest : public testing::Test {
protected:
    // Each test gets its own documents folder with the Kelvo folder already made, a new part, and
    // a saved copy of the global tol. Tests may then change tol freely.
    void SetUp() override {
        ASSERT_TRUE(m_addin) << KelvoLastLoadError();
        m_previous = KelvoCommonDocumentsFolder();
        m_documents = kelvotest::TempDir(testing::UnitTest::GetInstance()->current_test_info()->name()) + "/documents";
        fs::create_directories(m_documents + "/Kelvo");
        KelvoSetCommonDocumentsFolder(m_documents.c_str());
        camhost::NewPart();
        m_tol = tol;
        Views().clear();
    }
    // Restores the folder and tol, and starts a new part so the planes made by one test do not
    // reach the next.
    void TearDown() override {
        KelvoSetCommonDocumentsFolder(m_previous.c_str());
        tol = m_tol;
        camhost::NewPart();
    }

    // Queues the actions as the person's input and runs the add-in's "m_main" command once,
    // expecting that exact return value. Afterwards the session must be empty, so every queued
    // action was used.
    void Run(const std::vector<std::string>& actions) {
        camhost::ClearTranscript();
        Views().clear();
        kelvotest::Queue(actions);
        EXPECT_EQ(static_cast<unsigned>(m_addin.Proc<CommandFn>("m_main")(nullptr)), 0x80000000u);
        EXPECT_TRUE(camhost::Session::Current().Empty()) << kelvotest::TranscriptText();
        // Anything left over is dropped here so it cannot feed the next Run.
        camhost::Session::Current().Clear();
    }
    // Runs the search with the head as the only one in the file.
    void Search(const TestHead& head, const std::vector<std::string>& after = {}) {
        // The head becomes the file's only head, selected, and "click 1" presses OK on the
        // selection dialog to start the search. Actions in after follow, such as "answer ok" for
        // the message box.
        WriteHeads({head}, 0);
        std::vector<std::string> actions{"click 1"};
        actions.insert(actions.end(), after.begin(), after.end());
        Run(actions);
    }

    std::string CfgPath() const { return m_documents + "/Kelvo/dentaro.cfg"; }
    void WriteHeads(const std::vector<TestHead>& heads, int32_t selected) const {
        kelvotest::WriteText(CfgPath(), HeadFile(heads, selected));
    }
    std::string Cfg() const { return kelvotest::ReadText(CfgPath()); }

    // The add-in is loaded once per test object. SetUp asserts the load succeeded and reports the
    // loader's last error otherwise.
    kelvotest::Library m_addin{kelvotest::AddinPath("Dentaro")};
    std::string m_previous;
    std::string m_documents;
    double m_tol = 0;
};

// ---- the head list and its file ----

TEST_F(DentaroTest, TheFirstRunStartsEmptyAndOkClosesLikeCancelStoringNoHeads) {
    // The probe reads the empty list, then OK is pressed with nothing selected.
    Run({"dentaro-probe", "click 1"});
    ASSERT_EQ(Views().size(), 1u);
    EXPECT_TRUE(Views()[0].items.empty());
    EXPECT_EQ(Views()[0].selected, -1);
    EXPECT_EQ(Cfg(), HeadFile({}, -1));
    // 12 bytes is just the count and the -1 selection, with no heads.
    EXPECT_EQ(Cfg().size(), 12u);
    EXPECT_FALSE(kelvotest::TranscriptHas(kWithinTolerance)) << "no search without a head";
    // Seven planes is what a new part holds, so the run made no plane.
    EXPECT_EQ(Planes().GetPlanePtrs(false).size(), 7u);

    // The editor starts from the example head; its OK lists and selects it. Cancel stores nothing.
    Run({"click 18009", "dentaro-probe", "focus 1", "key enter", "dentaro-probe", "click 2"});
    ASSERT_EQ(Views().size(), 2u);
    const std::map<int, std::u16string> example = {
        {18010, u"MTE - KT4200"}, {18011, u"A"},         {18012, u"B"},         {18007, u"0.0000"},
        {18008, u"0.7071"},       {18009, u"0.7071"},    {18003, u"2.5000"},    {18005, u"-180.0000"},
        {18006, u"180.0000"},     {18019, u"0.0000"},    {18020, u"1.0000"},    {18021, u"0.0000"},
        {18016, u"1.0000"},       {18017, u"-180.0000"}, {18018, u"180.0000"},
    };
    EXPECT_EQ(Views()[0].fields, example);
    EXPECT_EQ(Views()[1].items, std::vector<std::u16string>{u"MTE - KT4200"});
    EXPECT_EQ(Views()[1].selected, 0);
    EXPECT_EQ(Cfg(), HeadFile({}, -1));
}

TEST_F(DentaroTest, OneHeadH1SelectedIsExactlyTheExampleBytes) {
    Run({"click 18009", "type 18010 H1", "focus 1", "key enter", "click 1", "answer ok"});
    const std::string bytes = Cfg();
    // 128 = 8 (count) + 4 (selection) + 8 (name "H1") + 54 + 54 (two one-letter axes).
    EXPECT_EQ(bytes.size(), 128u);
    EXPECT_EQ(bytes, HeadFile({Named(u"H1")}, 0)) << "the example's numbers pass the editor unchanged";
    // "\0001" is a zero byte followed by '1', because an octal escape takes at most three digits.
    // The 20 bytes are the count 1, selection 0, the marker, length 2, and then 'H', 0, '1', 0.
    EXPECT_EQ(bytes.substr(0, 20), std::string("\x01\0\0\0\0\0\0\0\0\0\0\0\xFF\xFE\xFF\x02H\0001\0", 20));
}

TEST_F(DentaroTest, TheEditorTakesNamesOfTwentyAndThreeCharacters) {
    // The quotes around Q 2 keep the space inside one typed value. The name of twenty characters
    // is stored whole.
    Run({"click 18009", "type 18010 Twenty-characters-ok", "type 18011 Xyz", "type 18012 \"Q 2\"", "type 18003 0.5",
         "type 18017 -90.25", "focus 1", "key enter", "click 1", "answer ok"});
    TestHead head{u"Twenty-characters-ok", kExampleA, kExampleB};
    head.a.name = u"Xyz";
    head.a.step = 0.5;
    head.b.name = u"Q 2";
    head.b.min = -90.25;
    EXPECT_EQ(Cfg(), HeadFile({head}, 0));
}

TEST_F(DentaroTest, HeadListCases) {
    // Each case writes its before file and runs its actions, then a probe and OK. When a head is
    // selected, it answers the search's message box. The case checks the list the probe saw, the
    // file afterwards, and whether a search ran.
    struct Case {
        const char* name;
        std::vector<TestHead> before;
        int32_t selectedBefore;
        std::vector<std::string> actions;  // a probe comes after them, then OK
        std::vector<std::u16string> items;
        int selected;
        std::vector<TestHead> after;
        int32_t selectedAfter;
        bool searched;
    } cases[] = {
        {"names that differ in case: one combo entry, two heads",
         {Named(u"Head")}, 0, {"click 18009", "type 18010 HEAD", "focus 1", "key enter"},
         {u"Head"}, 0, {Named(u"Head"), Named(u"HEAD")}, 0, true},
        {"A while AB is listed: A is added and selected",
         {Named(u"AB")}, 0, {"click 18009", "type 18010 A", "focus 1", "key enter"},
         {u"AB", u"A"}, 1, {Named(u"AB"), Named(u"A")}, 1, true},
        {"deleting the only head", {Named(u"H1")}, 0, {"click 18023"}, {}, -1, {}, -1, false},
        {"deleting the first of three leaves no selection and OK closes like Cancel",
         {Named(u"H1"), Named(u"H2"), Named(u"H3")}, 0, {"click 18023"},
         {u"H2", u"H3"}, -1, {Named(u"H2"), Named(u"H3")}, -1, false},
        {"deleting the last of three selects the one before",
         {Named(u"H1"), Named(u"H2"), Named(u"H3")}, 2, {"click 18023"},
         {u"H1", u"H2"}, 1, {Named(u"H1"), Named(u"H2")}, 1, true},
        {"editing the first of three moves it to the end",
         {Named(u"H1"), Named(u"H2"), Named(u"H3")}, 0, {"click 18009", "focus 1", "key enter"},
         {u"H1", u"H2", u"H3"}, 0, {Named(u"H2"), Named(u"H3"), Named(u"H1")}, 0, true},
        {"a cancelled edit changes nothing",
         {Named(u"H1")}, 0, {"click 18009", "type 18010 Other", "click 2"},
         {u"H1"}, 0, {Named(u"H1")}, 0, true},
        {"a stored index outside the list selects nothing",
         {Named(u"H1"), Named(u"H2")}, 5, {}, {u"H1", u"H2"}, -1, {Named(u"H1"), Named(u"H2")}, -1, false},
        {"a new name is added after the others",
         {Named(u"H1")}, 0, {"click 18009", "type 18010 H2", "focus 1", "key enter"},
         {u"H1", u"H2"}, 1, {Named(u"H1"), Named(u"H2")}, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteHeads(c.before, c.selectedBefore);
        std::vector<std::string> actions = c.actions;
        actions.push_back("dentaro-probe");
        actions.push_back("click 1");
        // Only a selected head is searched. Its "within the tolerance" box needs an answer,
        // because the default tool plane is reached exactly.
        if (c.searched) actions.push_back("answer ok");
        Run(actions);
        ASSERT_EQ(Views().size(), 1u);
        EXPECT_EQ(Views()[0].items, c.items);
        EXPECT_EQ(Views()[0].selected, c.selected);
        EXPECT_EQ(Cfg(), HeadFile(c.after, c.selectedAfter));
        EXPECT_EQ(kelvotest::TranscriptHas(kWithinTolerance), c.searched);
    }
}

TEST_F(DentaroTest, TheNextRunSelectsTheStoredPositionAndCancelDiscardsDeletions) {
    WriteHeads({Named(u"H1"), Named(u"H2"), Named(u"H3")}, 0);
    // The first run edits H1, which moves it to the end, and stores H2, H3, H1 with selection 0.
    Run({"click 18009", "focus 1", "key enter", "click 1", "answer ok"});
    // The second run deletes two heads and then cancels. The file must still hold all three, so
    // deletions are only written on OK.
    Run({"dentaro-probe", "click 18023", "click 18023", "click 2"});
    ASSERT_EQ(Views().size(), 1u);
    EXPECT_EQ(Views()[0].items, (std::vector<std::u16string>{u"H2", u"H3", u"H1"}));
    EXPECT_EQ(Views()[0].selected, 0) << "the head that was second";
    EXPECT_EQ(Cfg(), HeadFile({Named(u"H2"), Named(u"H3"), Named(u"H1")}, 0));
}

TEST_F(DentaroTest, TheSelectedHeadIsTheOneSearched) {
    // Two heads of one angle each; the second's is nearer to the tool plane, but only the selected one counts.
    AddPlane(u"Tilted", P3D(0, -std::sin(0.5), std::cos(0.5)));
    Planes().SetActivePlane(PlaneType::Tool, 8);
    TestHead first = SingleAngles(20, 0), second = SingleAngles(28, 0);
    first.name = u"First";
    second.name = u"Second";
    WriteHeads({first, second}, 1);
    // Tilted's axis is 0.5 rad (about 28.65°) from Z, nearer to Second's 28° than to First's 20°.
    Run({"select 18008 First", "click 1"});
    const Plane* made = Planes().GetPlanePtrByID(Planes().GetActivePlaneID(PlaneType::Tool));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetComment().Str(), u"A+20 B+0");
}

TEST_F(DentaroTest, AnEmptyNameFieldGetsTheMessageAndTheFocusBack) {
    for (int id : {18010, 18011, 18012}) {
        SCOPED_TRACE(id);
        const std::string field = std::to_string(id);
        // Each loop empties one name field and moves the focus away, which gives the message and
        // keeps the focus. It then types N and leaves again with no message. The two cancels close
        // the editor and then the selection dialog.
        Run({"click 18009", "type " + field + " \"\"", "focus 18003", "dentaro-probe", "type " + field + " N",
             "focus 18003", "dentaro-probe", "click 2", "click 2"});
        ASSERT_EQ(Views().size(), 2u);
        EXPECT_EQ(Views()[0].focus, id);
        EXPECT_EQ(Views()[1].focus, 18003);
        size_t messages = 0;
        // Exactly one line may carry the message, so the mended field must not report again.
        for (const auto& line : camhost::TranscriptLines()) messages += line.find(kNameEmpty) != std::string::npos;
        EXPECT_EQ(messages, 1u) << kelvotest::TranscriptText();
    }
}

// The head name left empty keeps the focus: typing into a number field meanwhile is lost, with the
// name's message once. Once the name is mended, the number field refuses "abc": one message, the
// focus in the refused field with its text, the fields the focus passes start no checks of their
// own, and the editor goes on as usual.
TEST_F(DentaroTest, ARefusedNumberBesideAnEmptyNameIsOneMessageAndTheEditorGoesOn) {
    Run({"click 18009", "type 18010 \"\"", "focus 18011", "type 18003 abc", "type 18010 Fixed", "type 18003 abc",
         "focus 18016", "dentaro-probe", "type 18003 2", "focus 1", "key enter", "click 1", "answer ok"});
    // While the name is empty, the typing into 18003 is lost and only the name's message follows.
    // Once the name is mended, leaving "abc" in 18003 gives the number message, and that refused
    // text stays.
    const std::vector<std::string> typedPastTheName = kelvotest::MessagesAfter("type 18003 abc");
    ASSERT_EQ(typedPastTheName.size(), 1u) << kelvotest::TranscriptText();
    EXPECT_NE(typedPastTheName[0].find(kNameEmpty), std::string::npos) << typedPastTheName[0];
    EXPECT_TRUE(kelvotest::TranscriptHas("dialog: typing into control 18003 lost"));
    const std::vector<std::string> seen = kelvotest::MessagesAfter("focus 18016");
    ASSERT_EQ(seen.size(), 1u) << kelvotest::TranscriptText();
    EXPECT_NE(seen[0].find("Please enter a number."), std::string::npos) << seen[0];
    ASSERT_EQ(Views().size(), 1u);
    EXPECT_EQ(Views()[0].focus, 18003);
    EXPECT_EQ(Views()[0].fields.at(18003), u"abc") << "the refused text stays for the person to mend";
    TestHead fixed = Named(u"Fixed");
    // The step finally typed as 2 is the only change from the example head that reaches the file.
    fixed.a.step = 2;
    EXPECT_EQ(Cfg(), HeadFile({fixed}, 0));
}

// A From above its To holds no angle. OK refuses it once with the message and the focus in that From
// field; the editor stays open to mend the range or to leave with Escape, and nothing reaches the list.
TEST_F(DentaroTest, TheEditorRefusesARangeThatHoldsNoAngleAndStaysOpen) {
    struct Case {
        const char* name;
        int from, to;
    } cases[] = {{"axis A", 18005, 18006}, {"axis B", 18017, 18018}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(CfgPath());
        const std::string from = std::to_string(c.from), to = std::to_string(c.to);
        // The same refused sequence is reused: first it is followed by Escape, then by a mend to
        // From equal to To.
        const std::vector<std::string> refused{"click 18009", "type " + from + " 100", "type " + to + " -100",
                                               "focus 1", "key enter", "dentaro-probe"};

        std::vector<std::string> escape = refused;
        // Escape closes the editor, the probe sees the still-empty list, and OK with nothing
        // selected stores the empty file.
        escape.insert(escape.end(), {"key escape", "dentaro-probe", "click 1"});
        Run(escape);
        const std::vector<std::string> seen = kelvotest::MessagesAfter("key enter");
        ASSERT_EQ(seen.size(), 1u) << kelvotest::TranscriptText();
        EXPECT_NE(seen[0].find(kNoDirection), std::string::npos) << seen[0];
        ASSERT_EQ(Views().size(), 2u);
        ASSERT_EQ(Views()[0].fields.count(c.from), 1u) << "the editor is still open";
        EXPECT_EQ(Views()[0].fields.at(c.from), u"100");
        EXPECT_EQ(Views()[0].focus, c.from);
        EXPECT_TRUE(Views()[1].items.empty()) << "the refused head reaches no list";
        EXPECT_EQ(Cfg(), HeadFile({}, -1));

        // From equal to To is one angle: the mended head is taken.
        std::vector<std::string> mended = refused;
        // Setting To to 100 gives From equal to To. That range holds the single angle 100, so the
        // head is taken and searched.
        mended.insert(mended.end(), {"type " + to + " 100", "focus 1", "key enter", "click 1", "answer ok"});
        Run(mended);
        EXPECT_TRUE(kelvotest::TranscriptHas(kWithinTolerance)) << kelvotest::TranscriptText();
        TestHead head = Named(u"MTE - KT4200");
        TestAxis& axis = c.from == 18005 ? head.a : head.b;
        axis.min = axis.max = 100;
        EXPECT_EQ(Cfg(), HeadFile({head}, 0));
    }
}

// OK stores the head the editor shows: a number typed and then left for Cancel (a press on it that
// slides off, or Shift-Tab onto it) is taken, and the head searched and stored holds it.
TEST_F(DentaroTest, OkTakesTheNumbersShownWhereverTheFocusLeftThem) {
    // Both ways leave the focus on Cancel (id 2) after typing 45. The first "click 1" is OK on the
    // editor, the second is OK on the list, and "answer ok" closes the search's message.
    for (const char* leave : {"focus 2", "key shift-tab"}) {
        SCOPED_TRACE(leave);
        fs::remove(CfgPath());
        Run({"click 18009", "type 18010 H1", "type 18006 45", leave, "click 1", "click 1", "answer ok"});
        TestHead head = Named(u"H1");
        head.a.max = 45;
        EXPECT_EQ(Cfg(), HeadFile({head}, 0)) << kelvotest::TranscriptText();
        EXPECT_FALSE(kelvotest::TranscriptHas("Please enter")) << kelvotest::TranscriptText();
    }
}

// Each bad value is checked when the focus moves to 18010. The message gives the allowed range
// with four decimals. The two Escapes close the editor and then the list.
TEST_F(DentaroTest, TheEditorRangesAreTheDataExchangeRanges) {
    struct Case {
        int id;
        const char* typed;
        const char* message;
    } cases[] = {
        {18003, "0.4", "Please enter a number between 0.5000 and 3.0000."},
        {18016, "3.5", "Please enter a number between 0.5000 and 3.0000."},
        {18006, "181", "Please enter a number between -180.0000 and 180.0000."},
        {18019, "-0.5", "Please enter a number between 0.0000 and 1.0000."},
        {18021, "x", "Please enter a number."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Steps must lie between 0.5 and 3, angles between -180 and 180, and the checked direction
        // component between 0 and 1. The Z component case only shows that non-numbers are refused.
        Run({"click 18009", "type " + std::to_string(c.id) + " " + c.typed, "focus 18010", "key escape", "key escape"});
        EXPECT_TRUE(kelvotest::TranscriptHas(c.message)) << kelvotest::TranscriptText();
    }
}

TEST_F(DentaroTest, WithoutTheKelvoFolderNothingIsReadOrWritten) {
    fs::remove_all(m_documents + "/Kelvo");
    // With the folder gone, the new head is still listed and searched, but nothing is saved and
    // the folder is not created.
    Run({"click 18009", "focus 1", "key enter", "dentaro-probe", "click 1", "answer ok"});
    ASSERT_EQ(Views().size(), 1u);
    EXPECT_EQ(Views()[0].items, std::vector<std::u16string>{u"MTE - KT4200"});
    EXPECT_FALSE(fs::exists(m_documents + "/Kelvo"));
    EXPECT_TRUE(kelvotest::TranscriptHas(kWithinTolerance)) << "the search still runs";
    size_t boxes = 0;
    // The only message box is the search's own, so a missing folder raises no error box.
    for (const auto& line : camhost::TranscriptLines()) boxes += line.find("msgbox") != std::string::npos;
    EXPECT_EQ(boxes, 1u) << kelvotest::TranscriptText();
}

TEST_F(DentaroTest, AnEmptyFileLoadsNothingSilently) {
    kelvotest::WriteText(CfgPath(), "");
    // A zero-length file gives an empty list and no message box.
    Run({"dentaro-probe", "click 2"});
    ASSERT_EQ(Views().size(), 1u);
    EXPECT_TRUE(Views()[0].items.empty());
    EXPECT_FALSE(kelvotest::TranscriptHas("msgbox")) << kelvotest::TranscriptText();
}

TEST_F(DentaroTest, ACutFileReportsTheArchiveErrorAndKeepsTheHeadsReadBeforeIt) {
    const std::vector<TestHead> heads{Named(u"First"), Named(u"Second")};
    const std::string whole = HeadFile(heads, 1);
    // With one head, "First" takes 3 + 1 + 10 = 14 bytes plus 108 for its axes, so the file is 12
    // + 122 = 134 bytes. Any prefix of at least 134 bytes keeps First.
    const size_t firstEnds = HeadFile({heads[0]}, 1).size();
    // Every prefix from 1 byte up to one short of the whole 258 bytes is tried. Each must give the
    // end-of-file message and no selection.
    for (size_t length = 1; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        kelvotest::WriteText(CfgPath(), whole.substr(0, length));
        Run({"dentaro-probe", "click 1"});
        ASSERT_EQ(Views().size(), 1u);
        const std::vector<std::u16string> kept =
            length >= firstEnds ? std::vector<std::u16string>{u"First"} : std::vector<std::u16string>{};
        EXPECT_EQ(Views()[0].items, kept);
        EXPECT_EQ(Views()[0].selected, -1);
        EXPECT_TRUE(kelvotest::TranscriptHas("An unexpected end of file was found while reading")) << kelvotest::TranscriptText();
        // The dialog goes on; with no head selected OK stores what was kept and closes like Cancel.
        EXPECT_FALSE(kelvotest::TranscriptHas(kWithinTolerance));
        EXPECT_EQ(Cfg(), HeadFile(length >= firstEnds ? std::vector<TestHead>{heads[0]} : std::vector<TestHead>{}, -1));
    }
}

// ---- the search ----

TEST_F(DentaroTest, AReachableToolAxisShowsTheMessageAndChangesNothing) {
    // The example head reaches +Z exactly (A 0 and B 0 lie on its grid), and the default tool
    // plane, id 1, faces +Z. Even a tolerance of 0 therefore gives the message, with no plane made
    // or activated.
    for (double tolerance : {0.0, 0.0001}) {
        tol = tolerance;
        Search(Named(u"H1"), {"answer ok"});
        EXPECT_TRUE(kelvotest::TranscriptHas(kWithinTolerance)) << kelvotest::TranscriptText();
        EXPECT_EQ(Planes().GetPlanePtrs(false).size(), 7u);
        EXPECT_EQ(Planes().GetActivePlaneID(PlaneType::Tool), 1);
        EXPECT_EQ(Planes().GetActivePlaneID(PlaneType::Construction), 1);
    }
    // The tolerance is compared with the error in degrees: 3.5 covers an error of about 3.14.
    AddPlane(u"Near", P3D(0, -std::sin(3.14159 * kPi / 180), std::cos(3.14159 * kPi / 180)));
    // Plane 8 is the Near plane just added. After this run the count stays at 8, so no new plane
    // was made.
    Planes().SetActivePlane(PlaneType::Tool, 8);
    tol = 3.5;
    Search(SingleAngles(5, 0), {"answer ok"});
    EXPECT_TRUE(kelvotest::TranscriptHas(kWithinTolerance));
    EXPECT_EQ(Planes().GetPlanePtrs(false).size(), 8u);
}

TEST_F(DentaroTest, TheNewPlaneIsNamedAfterTheToolPlaneAndTheErrorAndCarriesTheAngles) {
    struct Case {
        const char* name;
        double workOffsetTilt;  // degrees about Y; 0 keeps Top
        int toolPlane;
        TestHead head;
        std::u16string planeName;
        std::u16string comment;
    } cases[] = {
        // Work offset turned 10 degrees: the target lies 10 degrees from Z in its coordinates, the
        // head's one direction 13.14159 degrees on the same side.
        {"Top through a tilted work offset", 10, 1, SingleAngles(-13.14159, 0), u"Top_error 3.142\u00B0",
         u"A-13.142 B+0"},
        {"Front", 0, 2, SingleAngles(77.6544, 0), u"Front_error 12.346\u00B0", u"A+77.654 B+0"},
    };
    // Each case starts from a new part. Only the first case adds a work offset, turned about Y by
    // the given angle.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        camhost::NewPart();
        if (c.workOffsetTilt != 0) {
            const double t = c.workOffsetTilt * kPi / 180;
            Planes().SetActivePlane(PlaneType::WorkOffset, AddPlane(u"Work", P3D(std::sin(t), 0, std::cos(t))));
        }
        Planes().SetActivePlane(PlaneType::Tool, c.toolPlane);
        // The work offset's matrix is read before the search. It is used to turn the head's
        // direction from work coordinates into world coordinates.
        const Matrix33 work = Planes().GetActivePlane(PlaneType::WorkOffset, false).GetMatrix33();
        const int planes = static_cast<int>(Planes().GetPlanePtrs(false).size());
        Search(c.head);
        ASSERT_EQ(static_cast<int>(Planes().GetPlanePtrs(false).size()), planes + 1) << kelvotest::TranscriptText();
        const Plane* made = Planes().GetPlanePtrs(false).back();
        // The name is the tool plane's name, "_error ", the error in degrees to three decimals,
        // and a degree sign. In the Front case, 90 - 77.6544 = 12.3456 shows as 12.346.
        EXPECT_EQ(made->GetName().Str(), c.planeName);
        EXPECT_EQ(made->GetComment().Str(), c.comment);
        EXPECT_EQ(made->GetType(), PlaneType::Tool);
        // The head's direction in work coordinates, turned into the world.
        const double a = c.head.a.min * kPi / 180;
        // For A about X with B at 0, the head turns +Z to (0, -sin a, cos a).
        const P3D expected = work.ViewToWorld(P3D(0, -std::sin(a), std::cos(a)));
        const P3D z = (*made)[2];
        EXPECT_NEAR(z.x, expected.x, 1e-12);
        EXPECT_NEAR(z.y, expected.y, 1e-12);
        EXPECT_NEAR(z.z, expected.z, 1e-12);
        // The found plane becomes both the construction plane and the tool plane, while the
        // graphics view stays on plane 1.
        EXPECT_EQ(Planes().GetActivePlaneID(PlaneType::Construction), made->GetID());
        EXPECT_EQ(Planes().GetActivePlaneID(PlaneType::Tool), made->GetID());
        EXPECT_EQ(Planes().GetActivePlaneID(PlaneType::GraphicsView), 1);
        EXPECT_FALSE(kelvotest::TranscriptHas("msgbox"));
    }
}

TEST_F(DentaroTest, TheFoundDirectionIsTheNearestGridDirectionOfTheExampleHead) {
    const P3D targets[] = {P3D(0.3, -0.2, 0.9), P3D(-0.5, 0.5, 0.2), P3D(0.1, 0.8, -0.6), P3D(0.7, 0.1, 0.05)};
    for (const P3D& target : targets) {
        SCOPED_TRACE(testing::Message() << target.x << " " << target.y << " " << target.z);
        camhost::NewPart();
        const P3D origin(10, -20, 30);
        // The tilted plane's origin is off zero so the test can check it is copied to the made
        // plane.
        Planes().SetActivePlane(PlaneType::Tool, AddPlane(u"Tilted", target, origin));
        Search(Named(u"H1"));
        const Plane* made = Planes().GetPlanePtrByID(Planes().GetActivePlaneID(PlaneType::Tool));
        ASSERT_NE(made, nullptr);
        // Id 9 comes from seven planes in a new part, then Tilted as 8, then the found plane.
        ASSERT_EQ(made->GetID(), 9) << kelvotest::TranscriptText();
        const P3D expected = BruteForceNearest(target);
        const P3D z = (*made)[2];
        EXPECT_NEAR(z.x, expected.x, 1e-9);
        EXPECT_NEAR(z.y, expected.y, 1e-9);
        EXPECT_NEAR(z.z, expected.z, 1e-9);
        EXPECT_EQ(made->GetOriginPoint().x, origin.x);
        EXPECT_EQ(made->GetOriginPoint().y, origin.y);
        EXPECT_EQ(made->GetOriginPoint().z, origin.z);
        // The name is rebuilt from the angle between the target and the found axis, formatted the
        // same way, so the error in the name must match that angle.
        const double err = target.Normalized().v_angle_3D(z) * 180 / kPi;
        CString name;
        name.Format(u"Tilted_error %.3f\u00B0", err);
        EXPECT_EQ(made->GetName(), name);
    }
}

TEST_F(DentaroTest, ASecondRunReusesThePlaneAndTheSavedPartKeepsIt) {
    const int tilted = AddPlane(u"Tilted", P3D(0.3, -0.2, 0.9), P3D(1, 2, 3));
    Planes().SetActivePlane(PlaneType::Tool, tilted);
    Search(Named(u"H1"));
    const int made = Planes().GetActivePlaneID(PlaneType::Tool);
    ASSERT_NE(made, tilted);
    const std::u16string name = Planes().GetPlanePtrByID(made)->GetName().Str();

    // The tool plane is set back to Tilted and construction to 1. The same search then finds a
    // plane with the same axis and origin, and must reactivate it instead of adding another.
    Planes().SetActivePlane(PlaneType::Tool, tilted);
    Planes().SetActivePlane(PlaneType::Construction, 1);
    Search(Named(u"H1"));
    // 9 = seven planes, plus Tilted, plus the one found plane.
    EXPECT_EQ(Planes().GetPlanePtrs(false).size(), 9u) << "no second plane";
    EXPECT_EQ(Planes().GetActivePlaneID(PlaneType::Tool), made);
    EXPECT_EQ(Planes().GetActivePlaneID(PlaneType::Construction), made);

    // Saving and reloading must keep the found plane's id, name, comment and origin, and keep it
    // as the active tool plane.
    const std::string file = kelvotest::TempDir("dentaro-saved") + "/found.kpart";
    ASSERT_TRUE(camhost::SavePartFile(file));
    camhost::NewPart();
    ASSERT_TRUE(camhost::LoadPartFile(file));
    const Plane* loaded = Planes().GetPlanePtrByID(made);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetName().Str(), name);
    EXPECT_EQ(loaded->GetComment().Str(), Planes().GetPlanePtrByID(made)->GetComment().Str());
    EXPECT_FALSE(loaded->GetComment().IsEmpty());
    EXPECT_EQ(loaded->GetOriginPoint().z, 3);
    EXPECT_EQ(Planes().GetActivePlaneID(PlaneType::Tool), made);
}

TEST_F(DentaroTest, AHeadFileWithAQuarterDegreeGridIsSearched) {
    // 1441 x 1441 directions; the tool plane's axis lies on that grid only (A 37.25, B -101.75).
    const TestHead fine{u"Fine", {u"A", 1, 0, 0, 0.25, -180, 180}, {u"B", 0, 1, 0, 0.25, -180, 180}};
    const double a = 37.25 * kPi / 180, b = -101.75 * kPi / 180;
    Planes().SetActivePlane(PlaneType::Tool,
                            AddPlane(u"Fine", P3D(std::cos(a) * std::sin(b), -std::sin(a), std::cos(a) * std::cos(b))));
    // The tiny tolerance only passes if the search actually reaches the exact grid point. The
    // count stays at 8, so no plane was added.
    tol = 1e-6;
    Search(fine, {"answer ok"});
    EXPECT_FALSE(kelvotest::TranscriptHas(kNotSearchable)) << kelvotest::TranscriptText();
    EXPECT_TRUE(kelvotest::TranscriptHas(kWithinTolerance)) << kelvotest::TranscriptText();
    EXPECT_EQ(Planes().GetPlanePtrs(false).size(), 8u);
}

TEST_F(DentaroTest, HeadsThatCannotBeSearchedAreRefusedWithAMessage) {
    struct Case {
        const char* name;
        // A step of 1e-20 added to 1 leaves 1, so the angle never moves. A 0.01 step gives 36001
        // angles per axis, about 1.3 billion directions.
        TestHead head;
    } cases[] = {
        {"a step of 0", TestHead{u"Zero", {u"A", 1, 0, 0, 0, -10, 10}, kExampleB}},
        {"a negative step", TestHead{u"Back", kExampleA, {u"B", 0, 1, 0, -1, -10, 10}}},
        {"a step too small to move the angle", TestHead{u"Tiny", {u"A", 1, 0, 0, 1e-20, 1, 2}, kExampleB}},
        {"too many directions",
         TestHead{u"Fine", {u"A", 1, 0, 0, 0.01, -180, 180}, {u"B", 0, 1, 0, 0.01, -180, 180}}},
    };
    // Plane 8 stays the tool plane in every case, because a refused head makes and activates
    // nothing.
    AddPlane(u"Tilted", P3D(0.3, -0.2, 0.9));
    Planes().SetActivePlane(PlaneType::Tool, 8);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Search(c.head, {"answer ok"});
        EXPECT_TRUE(kelvotest::TranscriptHas(kNotSearchable)) << kelvotest::TranscriptText();
        EXPECT_EQ(Planes().GetPlanePtrs(false).size(), 8u);
        EXPECT_EQ(Planes().GetActivePlaneID(PlaneType::Tool), 8);
    }
}

// A head file may hold a range that holds no angle: such a head reaches no direction, and the
// finder says so instead of answering the start direction. From equal to To, or a step beyond the
// range, still holds the From angle.
TEST_F(DentaroTest, AHeadOfARangeThatHoldsNoAngleIsRefusedAndKeptInTheFile) {
    struct Case {
        const char* name;
        TestHead head;
        // Null means the head is refused with the no-direction message. Otherwise it is the
        // comment of the plane the search makes.
        const char16_t* comment;  // of the plane made; null: refused
    } cases[] = {
        {"A From 100 To -100", TestHead{u"Empty A", {u"A", 0, 0.707107, 0.707107, 2.5, 100, -100}, kExampleB}, nullptr},
        {"B From 1 To -1", TestHead{u"Empty B", kExampleA, {u"B", 0, 1, 0, 1, 1, -1}}, nullptr},
        {"both empty", TestHead{u"Empty", {u"A", 1, 0, 0, 1, 5, 4}, {u"B", 0, 1, 0, 1, 5, 4}}, nullptr},
        {"From equal to To on both axes", SingleAngles(20, 0), u"A+20 B+0"},
        {"steps beyond the ranges", TestHead{u"Wide", {u"A", 1, 0, 0, 3, 20, 21}, {u"B", 0, 1, 0, 3, 0, 1}},
         u"A+20 B+0"},
    };
    // The tool and construction planes are reset before each case, so a refused case can be
    // checked against them.
    const int tilted = AddPlane(u"Tilted", P3D(0, -std::sin(0.5), std::cos(0.5)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Planes().SetActivePlane(PlaneType::Tool, tilted);
        Planes().SetActivePlane(PlaneType::Construction, 1);
        const size_t planes = Planes().GetPlanePtrs(false).size();
        // Only a refused case shows a message box to answer. A taken head finds Tilted unreached
        // within the tolerance and makes a plane without a box.
        Search(c.head, c.comment ? std::vector<std::string>{} : std::vector<std::string>{"answer ok"});
        // The file is written before the search and must be unchanged afterwards, including the
        // refused ranges.
        const std::string file = HeadFile({c.head}, 0);
        EXPECT_EQ(Cfg(), file) << "the head stays in the file as it was";
        if (!c.comment) {
            const std::vector<std::string> seen = kelvotest::MessagesAfter("click 1");
            ASSERT_EQ(seen.size(), 1u) << kelvotest::TranscriptText();
            EXPECT_NE(seen[0].find(kNoDirection), std::string::npos) << seen[0];
            EXPECT_EQ(Planes().GetPlanePtrs(false).size(), planes);
            EXPECT_EQ(Planes().GetActivePlaneID(PlaneType::Tool), tilted);
            EXPECT_EQ(Planes().GetActivePlaneID(PlaneType::Construction), 1);
        } else {
            EXPECT_FALSE(kelvotest::TranscriptHas("msgbox")) << kelvotest::TranscriptText();
            const Plane* made = Planes().GetPlanePtrByID(Planes().GetActivePlaneID(PlaneType::Tool));
            ASSERT_NE(made, nullptr);
            EXPECT_EQ(made->GetComment().Str(), c.comment);
        }
    }
}

// A head file may hold numbers that are not finite (written by hand, or by a damaged program): such a
// head is refused where it is searched, with a message that names the head file, and no plane is
// made or activated; the file keeps the head as it is.
TEST_F(DentaroTest, AHeadWithANumberThatIsNotFiniteIsRefusedWithTheHeadFilesName) {
    const struct {
        const char* name;
        // A pointer to a TestAxis member, so one loop can spoil each of the six numbers in turn.
        double TestAxis::*field;
    } fields[] = {{"x", &TestAxis::x},       {"y", &TestAxis::y},     {"z", &TestAxis::z},
                  {"step", &TestAxis::step}, {"From", &TestAxis::min}, {"To", &TestAxis::max}};
    const int tilted = AddPlane(u"Tilted", P3D(0, -std::sin(0.5), std::cos(0.5)));
    for (bool onB : {false, true}) {
        for (const auto& field : fields) {
            // Two axes, six fields and three values make 36 searches, each on a head that is
            // otherwise the example.
            for (double bad : {double(NAN), double(INFINITY), -double(INFINITY)}) {
                SCOPED_TRACE(std::string(onB ? "B " : "A ") + field.name + " " + std::to_string(bad));
                TestHead head = Named(u"Damaged");
                (onB ? head.b : head.a).*field.field = bad;
                Planes().SetActivePlane(PlaneType::Tool, tilted);
                Planes().SetActivePlane(PlaneType::Construction, 1);
                const size_t planes = Planes().GetPlanePtrs(false).size();
                // The message must both say the number is not finite and name dentaro.cfg. The
                // planes and the active tool and construction planes must stay as they were.
                Search(head, {"answer ok"});
                EXPECT_EQ(Cfg(), HeadFile({head}, 0)) << "the head stays in the file as it was";
                const std::vector<std::string> seen = kelvotest::MessagesAfter("click 1");
                ASSERT_EQ(seen.size(), 1u) << kelvotest::TranscriptText();
                EXPECT_NE(seen[0].find(kNotFinite), std::string::npos) << seen[0];
                EXPECT_NE(seen[0].find("dentaro.cfg"), std::string::npos) << seen[0];
                EXPECT_EQ(Planes().GetPlanePtrs(false).size(), planes);
                EXPECT_EQ(Planes().GetActivePlaneID(PlaneType::Tool), tilted);
                EXPECT_EQ(Planes().GetActivePlaneID(PlaneType::Construction), 1);
            }
        }
    }
}

}  // namespace
