// The level exporter run as a person runs it: the tolerance prompt, the folder, one binary STL file
// per visible level, checked byte for byte and with an outside STL reader (admesh).
#include <afxwin.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>

#include "cam_db.h"
#include "cam_levels.h"
#include "cam_selection.h"
#include "part/part_db.h"
#include "part/part_file.h"
#include "session/session.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// The add-in's "m_main" entry is called through this signature; Run expects it to return
// 0x80000000.
typedef int (*CommandFn)(void*);
typedef std::array<P3D, 3> Triangle;

// ---- an STL file written here, independently of the host ----

template <class T>
void Put(std::string& out, T value) {
    // Appends value's bytes in memory order; binary STL stores every number little-endian, so the
    // expected files match a little-endian host.
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

std::string Stl(const std::string& name, const std::vector<Triangle>& triangles) {
    // Binary STL layout: an 80-byte header, here "Kelvo STL " and the file name padded with NULs
    // and cut at 80, a uint32 triangle count, then 50 bytes per triangle; three triangles make 84
    // + 150 bytes.
    std::string out = "Kelvo STL " + name;
    out.resize(80, '\0');
    Put<uint32_t>(out, static_cast<uint32_t>(triangles.size()));
    for (const Triangle& t : triangles) {
        // The facet normal is the normalized cross product of two edges, so corners listed
        // counterclockwise seen from outside give an outward normal.
        const P3D n = (t[1] - t[0]).Cross(t[2] - t[0]);
        const double length = n.Magnitude();
        for (double v : {n.x / length, n.y / length, n.z / length}) Put<float>(out, static_cast<float>(v));
        for (const P3D& p : t)
            for (double v : {p.x, p.y, p.z}) Put<float>(out, static_cast<float>(v));
        // Each facet ends with a zero uint16 attribute word, bringing it to 12 floats plus 2
        // bytes, i.e. 50 bytes.
        Put<uint16_t>(out, 0);
    }
    return out;
}

// ---- the part ----

void AddMesh(int level, const std::vector<p_3d>& vertices, const std::vector<std::uint32_t>& triangles) {
    MeshSurface mesh;
    mesh.vertices = vertices;
    mesh.triangles = triangles;
    // The entity points at the local mesh, which lives only until this helper returns, so whatever
    // the part keeps of it is taken during AddEntity; a failing ASSERT here ends only this helper,
    // not the calling test.
    ent e{};
    e.kind = ENT_MESH;
    e.level = level;
    e.u.mesh.mesh = &mesh;
    ASSERT_TRUE(camhost::CurrentPart().AddEntity(e, false));
}

// A line that adds no triangle to an export: Nothing.stl stays at 84 bytes, and Pins' bounding box
// stops short of the line's 500.
void AddLine(int level) {
    ent e{};
    e.kind = ENT_LINE;
    e.level = level;
    e.u.li.ep1 = {0, 0, 0};
    e.u.li.ep2 = {500, 500, 500};
    ASSERT_TRUE(camhost::CurrentPart().AddEntity(e, false));
}

// A box from (x0, y0, z0) to (x1, y1, z1): 8 corners, 12 triangles facing out.
void AddBox(int level, P3D lo, P3D hi) {
    std::vector<p_3d> v;
    // Bit 0 of i picks hi.x, bit 1 hi.y and bit 2 hi.z; e.g. i = 6 gives (lo.x, hi.y, hi.z). The
    // first triangle 0, 2, 1 has normal (0, 1, 0) × (1, 0, 0) = (0, 0, -1), out of the bottom
    // face.
    for (int i = 0; i < 8; ++i) v.push_back({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
    AddMesh(level, v,
            {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4, 2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5});
}

// A strip of n triangles along X: (n + 2) / 2 * 2 vertices.
void AddStrip(int level, int n) {
    std::vector<p_3d> v;
    std::vector<std::uint32_t> t;
    // Column i holds vertex 2i at y = 0 and 2i + 1 at y = 1, making n / 2 + 2 columns; for n =
    // 20000 that is 20004 vertices.
    for (int i = 0; i < n / 2 + 2; ++i) {
        v.push_back({double(i), 0, 0});
        v.push_back({double(i), 1, 0});
    }
    for (int i = 0; i < n; ++i) {
        // Triangles 2j and 2j + 1 share a = 2j and fill the unit square between columns j and j +
        // 1; e.g. i = 1 uses vertices 1, 2, 3, i.e. (0, 1), (1, 0), (1, 1).
        const std::uint32_t a = static_cast<std::uint32_t>(i / 2 * 2);
        if (i % 2 == 0)
            t.insert(t.end(), {a, a + 2, a + 1});
        else
            t.insert(t.end(), {a + 1, a + 2, a + 3});
    }
    AddMesh(level, v, t);
}

std::vector<int> SelectedIds() {
    std::vector<int> ids;
    // Walks the whole entity list from DbStart, visible or not, collecting ids whose selection
    // bits include SEL_SELECTED.
    for (DB_LIST_ENT* n = Cnc::Globals::Database::DbStart(); n; n = n->next)
        if (n->eptr->sel & SEL_SELECTED) ids.push_back(n->eptr->id);
    return ids;
}

std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    // Lists only the entries directly inside the folder, so the tests can also see that nothing
    // else was created beside the STL files.
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// What admesh reads of a file: its type, facet count and bounding box.
struct AdmeshView {
    std::string type;
    // -1 stays when admesh prints no facet count, e.g. when it cannot be run, so such a run fails
    // the comparison instead of matching.
    int facets = -1;
    double min[3] = {0, 0, 0}, max[3] = {0, 0, 0};
};

AdmeshView Admesh(const std::string& file) {
    AdmeshView view;
    std::string output;
    // stderr is merged into the captured text, so admesh's complaints reach the parsed output as
    // well; if popen fails the output stays empty and every field keeps its default.
    if (std::FILE* p = popen(("admesh --exact \"" + file + "\" 2>&1").c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) output.append(buffer, n);
        pclose(p);
    }
    std::smatch m;
    if (std::regex_search(output, m, std::regex("File type\\s*:\\s*(.*)"))) view.type = m[1];
    if (std::regex_search(output, m, std::regex("Number of facets\\s*:\\s*(\\d+)"))) view.facets = std::stoi(m[1]);
    const char* axes[3] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i)
        if (std::regex_search(output, m, std::regex(std::string("Min ") + axes[i] + " =\\s*(\\S+), Max " + axes[i] +
                                                    " =\\s*(\\S+)"))) {
            view.min[i] = std::stod(m[1]);
            view.max[i] = std::stod(m[2]);
        }
    return view;
}

class MeshloraTest : public testing::Test {
protected:
    void SetUp() override {
        // m_addin is built before SetUp runs; the ASSERT stops each test at once if the add-in
        // could not be loaded.
        ASSERT_TRUE(m_addin) << KelvoLastLoadError();
        // Each test gets its own temporary root named after it; out/stl is created ahead so the
        // folder chosen in the script already exists.
        m_root = kelvotest::TempDir(testing::UnitTest::GetInstance()->current_test_info()->name());
        m_folder = m_root + "/out/stl";
        fs::create_directories(m_folder);
        camhost::NewPart();
    }
    void TearDown() override { camhost::NewPart(); }

    // The queued actions answer the add-in's prompts in order; an empty session afterwards shows
    // every answer was used, and Clear keeps leftovers from leaking into the next Run.
    void Run(const std::vector<std::string>& actions) {
        camhost::ClearTranscript();
        kelvotest::Queue(actions);
        EXPECT_EQ(static_cast<unsigned>(m_addin.Proc<CommandFn>("m_main")(nullptr)), 0x80000000u);
        EXPECT_TRUE(camhost::Session::Current().Empty()) << kelvotest::TranscriptText();
        camhost::Session::Current().Clear();
    }
    // Accepts tolerance 0.01 at the prompt, then picks the output folder.
    void Export() { Run({"number 0.01", "choose-folder \"" + m_folder + "\""}); }
    std::string File(const std::string& name) const { return kelvotest::ReadText(m_folder + "/" + name); }
    int Boxes() const { return static_cast<int>(Messages().size()); }
    std::vector<std::string> Messages() const {
        std::vector<std::string> boxes;
        for (const auto& line : camhost::TranscriptLines())
            if (line.rfind("msgbox:", 0) == 0) boxes.push_back(line);
        return boxes;
    }

    kelvotest::Library m_addin{kelvotest::AddinPath("Meshlora")};
    std::string m_root;
    std::string m_folder;
};

TEST_F(MeshloraTest, ATwoTriangleMeshIsWrittenAsTheIndependentStl) {
    camhost::CurrentPart().SetLevelName(1, u"Plate");
    // A square at z = 1 facing up, then a triangle standing in the XZ plane facing -Y.
    AddMesh(1, {{0, 0, 1}, {20, 0, 1}, {20, 10.5, 1}, {0, 10.5, 1}}, {0, 1, 2, 0, 2, 3});
    AddMesh(1, {{-1, 0, 0}, {3, 0, 0}, {-1, 0, 7.25}}, {0, 1, 2});
    AddLine(1);
    Export();
    const std::string expected = Stl("Plate.stl", {Triangle{P3D(0, 0, 1), P3D(20, 0, 1), P3D(20, 10.5, 1)},
                                                   Triangle{P3D(0, 0, 1), P3D(20, 10.5, 1), P3D(0, 10.5, 1)},
                                                   Triangle{P3D(-1, 0, 0), P3D(3, 0, 0), P3D(-1, 0, 7.25)}});
    const std::string written = File("Plate.stl");
    ASSERT_EQ(written.size(), 84u + 3 * 50);
    EXPECT_EQ(written.substr(0, 84), expected.substr(0, 84)) << "header and count";
    EXPECT_EQ(written, expected);
    float normal[3];
    // Each facet is 50 bytes with its normal first, so offset 84 + 100 is the third triangle's
    // normal; (4, 0, 0) × (0, 0, 7.25) = (0, -29, 0) gives Y = -1.
    std::memcpy(normal, written.data() + 84 + 100, sizeof normal);
    EXPECT_EQ(normal[1], -1.0f);
    EXPECT_TRUE(kelvotest::TranscriptHas("msgbox: \"1 STL files written.\"")) << kelvotest::TranscriptText();
}

TEST_F(MeshloraTest, AnOutsideReaderSeesTheTrianglesAndTheBoundingBoxOfEachLevel) {
    camhost::CurrentPart().SetLevelName(1, u"Block");
    camhost::CurrentPart().SetLevelName(2, u"Pins");
    AddBox(1, P3D(0, 0, 0), P3D(40, 30, 20));
    AddBox(2, P3D(-5, 2, 20), P3D(-1, 6, 35.5));
    AddBox(2, P3D(41, 2, 20), P3D(45, 6, 35.5));
    AddLine(2);
    Export();
    struct Expect {
        const char* file;
        int facets;
        double min[3], max[3];
    } expected[] = {{"Block.stl", 12, {0, 0, 0}, {40, 30, 20}}, {"Pins.stl", 24, {-5, 2, 20}, {45, 6, 35.5}}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.file);
        const AdmeshView v = Admesh(m_folder + "/" + e.file);
        EXPECT_EQ(v.type, "Binary STL file");
        EXPECT_EQ(v.facets, e.facets);
        for (int i = 0; i < 3; ++i) {
            EXPECT_DOUBLE_EQ(v.min[i], e.min[i]);
            EXPECT_DOUBLE_EQ(v.max[i], e.max[i]);
        }
    }
}

TEST_F(MeshloraTest, LevelCases) {
    struct Level {
        int number;
        std::u16string name;
        bool visible;
        bool mesh;
    };
    struct Case {
        const char* name;
        std::vector<Level> levels;
        std::set<std::string> files;
        int count;
    } cases[] = {
        {"no visible level: nothing written, 0 reported", {{1, u"Hidden", false, true}}, {}, 0},
        {"a name of white space only is named by its number",
         {{1, u"Kept", true, true}, {3, u" \t ", true, true}}, {"Kept.stl", "Level 3.stl"}, 2},
        {"names are trimmed; a later level whose name is taken gets its number",
         {{1, u"  Jaw", true, true}, {2, u"Jaw  ", true, false}}, {"Jaw.stl", "Jaw (level 2).stl"}, 2},
        {"names are taken whatever their case, as the file system compares them",
         {{1, u"Core", true, true}, {2, u"CORE", true, true}, {3, u"core ", true, false},
          {4, u"\u00C4rmel", true, true}, {5, u"\u00E4RMEL", true, true}},
         {"Core.stl", "CORE (level 2).stl", "core (level 3).stl", "\xC3\x84rmel.stl", "\xC3\xA4RMEL (level 5).stl"}, 5},
        {"an unnamed level beside a level named as it would be",
         {{2, u"Level 6", true, true}, {6, u"", true, true}}, {"Level 6.stl", "Level 6 (level 6).stl"}, 2},
        {"a name made with a number that a level holds already takes a running number",
         {{1, u"A", true, true}, {2, u"A (level 3)", true, true}, {3, u"A", true, true}, {4, u"a (LEVEL 3)", true, true}},
         {"A.stl", "A (level 3).stl", "A (level 3) 2.stl", "a (LEVEL 3) (level 4).stl"}, 4},
        {"a level without entities gets an empty file", {{1, u"Empty", true, false}}, {"Empty.stl"}, 1},
        {"hidden levels are left out", {{1, u"Shown", true, true}, {2, u"Hidden", false, true}}, {"Shown.stl"}, 1},
        {"names that would reach other folders are not files",
         {{1, u"..\\..\\x", true, true}, {2, u"a/b", true, true}, {3, u"Good", true, true}, {4, u"c:d", true, true}},
         {"Good.stl"}, 1},
        {"every character a Windows file name cannot hold",
         {{1, u"a*", true, true}, {2, u"b?", true, true}, {3, u"\"c\"", true, true}, {4, u"<d>", true, true},
          {5, u"e|f", true, true}, {6, u"g\th", true, true}, {7, u"ok. name (1)", true, true}},
         {"ok. name (1).stl"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new part and an empty folder, so files of earlier cases cannot
        // count.
        camhost::NewPart();
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        for (const Level& l : c.levels) {
            camhost::CurrentPart().SetLevelName(l.number, l.name);
            // Box sizes follow the level number so the levels' meshes differ; a level with mesh
            // false gets no entity and still expects a file.
            if (l.mesh) AddBox(l.number, P3D(0, 0, 0), P3D(l.number, 1, 1));
            set_level_visible(l.number, l.visible);
        }
        // After the loop level 1 is visible only when the case lists it as visible, hidden
        // otherwise.
        set_level_visible(1, std::any_of(c.levels.begin(), c.levels.end(), [](const Level& l) {
                              return l.number == 1 && l.visible;
                          }));
        Export();
        EXPECT_EQ(FilesIn(m_folder), c.files);
        EXPECT_TRUE(kelvotest::TranscriptHas("msgbox: \"" + std::to_string(c.count) + " STL files written.\""))
            << kelvotest::TranscriptText();
        EXPECT_EQ(Boxes(), 1) << "no other message";
        // The export must create nothing outside out/stl, including for names holding "..",
        // slashes or drive colons.
        EXPECT_EQ(FilesIn(m_root), std::set<std::string>{"out"}) << "nothing beside the folder";
        EXPECT_EQ(FilesIn(m_root + "/out"), std::set<std::string>{"stl"});
    }
}

TEST_F(MeshloraTest, EachOfTwoEqualNamesKeepsItsMeshAndAnEmptyLevelIsAValidEmptyFile) {
    camhost::CurrentPart().SetLevelName(1, u"Jaw");
    // " Jaw " trims to Jaw, which level 1 holds, so level 2 gets the "(level 2)" name; each file
    // keeps its own level's triangle and carries its final name in the header.
    camhost::CurrentPart().SetLevelName(2, u" Jaw ");
    camhost::CurrentPart().SetLevelName(3, u"Nothing");
    AddMesh(1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    AddMesh(2, {{0, 0, 5}, {1, 0, 5}, {0, 1, 5}}, {0, 1, 2});
    AddLine(3);
    Export();
    EXPECT_EQ(File("Jaw.stl"), Stl("Jaw.stl", {Triangle{P3D(0, 0, 0), P3D(1, 0, 0), P3D(0, 1, 0)}}));
    EXPECT_EQ(File("Jaw (level 2).stl"),
              Stl("Jaw (level 2).stl", {Triangle{P3D(0, 0, 5), P3D(1, 0, 5), P3D(0, 1, 5)}}));
    EXPECT_TRUE(kelvotest::TranscriptHas("msgbox: \"3 STL files written.\"")) << kelvotest::TranscriptText();
    EXPECT_EQ(File("Nothing.stl"), Stl("Nothing.stl", {})) << "a line adds no triangle";
    // An empty file is just the 80-byte header and a zero count.
    EXPECT_EQ(File("Nothing.stl").size(), 84u);
}

TEST_F(MeshloraTest, TheSelectionIsClearedAfterTheRun) {
    AddBox(1, P3D(0, 0, 0), P3D(1, 1, 1));
    AddLine(2);
    set_level_visible(2, false);
    // Both entities become selected, including the one on hidden level 2; the run must clear the
    // selection on every level.
    set_clr_sel_bits_all(4, 0, 0, 1, 0x1F1FFF, false, false);
    ASSERT_EQ(SelectedIds().size(), 2u);
    Export();
    EXPECT_TRUE(SelectedIds().empty());
}

TEST_F(MeshloraTest, CancellingThePromptOrTheFolderEndsQuietly) {
    AddBox(1, P3D(0, 0, 0), P3D(1, 1, 1));
    // Cancelling at the prompt or at the folder choice must show no message box and write no file.
    for (const auto& actions : std::vector<std::vector<std::string>>{{"cancel"}, {"number 0.5", "cancel"}}) {
        Run(actions);
        EXPECT_EQ(Boxes(), 0) << kelvotest::TranscriptText();
        EXPECT_TRUE(FilesIn(m_folder).empty());
    }
    // The prompt offers 0.001 within 0.001 to 1 and asks again for a number outside.
    Run({"number 2", "number 0.0001", "number 1", "choose-folder \"" + m_folder + "\""});
    EXPECT_TRUE(kelvotest::TranscriptHas("prompt: \"STL tolerance\" (0.001 to 1, offered 0.001)"))
        << kelvotest::TranscriptText();
    EXPECT_EQ(FilesIn(m_folder), std::set<std::string>{"Level 1.stl"});
}

TEST_F(MeshloraTest, AFileWhosePathWouldPassTheBufferIsNotWrittenNorCounted) {
    camhost::CurrentPart().SetLevelName(1, u"A");
    camhost::CurrentPart().SetLevelName(2, u"Longer");
    AddBox(1, P3D(0, 0, 0), P3D(1, 1, 1));
    AddBox(2, P3D(0, 0, 0), P3D(1, 1, 1));
    // folder\A.stl takes 259 characters, folder\Longer.stl 264.
    const std::string folder = m_root + "/" + std::string(259 - 6 - m_root.size() - 1, 'd');
    ASSERT_EQ(folder.size() + std::string("/A.stl").size(), 259u);
    fs::create_directories(folder);
    Run({"number 0.01", "choose-folder \"" + folder + "\""});
    EXPECT_TRUE(kelvotest::TranscriptHas("msgbox: \"1 STL files written.\"")) << kelvotest::TranscriptText();
    EXPECT_EQ(FilesIn(folder), std::set<std::string>{"A.stl"});
}

// A file the folder does not take whole: no file is left of it, it is not counted, and a second
// message names each such file with its level and the reason.
TEST_F(MeshloraTest, AFileNotWrittenWholeIsRemovedUncountedAndNamedWithItsReason) {
    camhost::CurrentPart().SetLevelName(1, u"Core");
    camhost::CurrentPart().SetLevelName(2, u"Pins");
    camhost::CurrentPart().SetLevelName(3, u"Cavity");
    // 84 + 20000 × 50 = 1,000,084 bytes. Cavity gets no entity, so its file is only the 84-byte
    // header.
    AddStrip(1, 20000);  // 1,000,084 bytes
    AddBox(2, P3D(0, 0, 0), P3D(1, 1, 1));
    struct Case {
        const char* name;
        std::function<void()> arrange;  // before the run
        unsigned long long limit;       // the largest file the run may write; 0: no limit
        std::set<std::string> files;
        const char* count;
        const char* failures;
    } cases[] = {
        {"the disk is full: Core fails while it is written, the empty Cavity when it is closed",
         [this] {
             // Writes to /dev/full fail with no space left; Core's large file fails while it is
             // written, while Cavity's 84 bytes fail only when the file is closed.
             fs::create_symlink("/dev/full", m_folder + "/Core.stl");
             fs::create_symlink("/dev/full", m_folder + "/Cavity.stl");
         },
         0, {"Pins.stl"}, "1 STL files written.",
         "2 STL files could not be written:\\nCore.stl (level 1): the disk is full\\n"
         "Cavity.stl (level 3): the disk is full"},
        {"files may grow to 4096 bytes: Core is cut there", [] {}, 4096, {"Pins.stl", "Cavity.stl"},
         "2 STL files written.", "1 STL files could not be written:\\nCore.stl (level 1): the file is too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        c.arrange();
        {
            // The limit object is scoped to the export alone, so reading the files afterwards is
            // not limited; Core at 1,000,084 bytes passes 4096 while Pins' 684 and Cavity's 84
            // fit.
            kelvotest::FileSizeLimit limit(c.limit);
            Export();
        }
        EXPECT_EQ(FilesIn(m_folder), c.files);
        // Exactly two message boxes, the count then the failures; "\\n" here stands for the
        // escaped newline shown in the transcript, and the removed links must not be left in the
        // folder.
        EXPECT_EQ(Messages(),
                  (std::vector<std::string>{"msgbox: \"" + std::string(c.count) + "\" title \"Kelvo Host\" -> ok (no answer queued)",
                                            "msgbox: \"" + std::string(c.failures) + "\" title \"Kelvo Host\" -> ok (no answer queued)"}));
        EXPECT_EQ(File("Pins.stl").size(), 84u + 12 * 50);
    }
}

// A NUL in a level name read from a part file ends the name there, as it does on the platform.
TEST_F(MeshloraTest, ANameReadWithANulIsTheTextBeforeIt) {
    const std::string path = m_root + "/nul.kpart";
    std::ofstream(path) << R"({"format": "kelvo-part", "version": 1, "units": "mm", "levels": [
        {"number": 1, "name": "E1\u0000x"}, {"number": 2, "name": "E2\u0000\u0000\u0000"}]})";
    ASSERT_TRUE(camhost::LoadPartFile(path));
    Export();
    // "E2" followed by three NULs still gives just E2, and both files are counted.
    EXPECT_EQ(FilesIn(m_folder), (std::set<std::string>{"E1.stl", "E2.stl"}));
    EXPECT_TRUE(kelvotest::TranscriptHas("msgbox: \"2 STL files written.\"")) << kelvotest::TranscriptText();
}

}  // namespace
