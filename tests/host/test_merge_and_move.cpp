// The host calls the fixture merge stands on: the file manager's merge, moving the selection, host
// commands by name, the bounding-box stock and the host's own resources.
#include <gtest/gtest.h>

#include <cmath>

#include "bcg/bcgpng.h"
#include "cam_fileio.h"
#include "cam_jobsetup.h"
#include "cam_resources.h"
#include "cam_selection.h"
#include "cam_transform.h"
#include "cam_undo.h"
#include "app/host_app.h"
#include "part_fixture.h"
#include "session/session.h"

namespace {

using parttest::ListIds;

class MergeAndMoveTest : public parttest::NewPartTest {};

std::basic_string<WCHAR> Wide(const std::string& path) { return KelvoUtf8ToUtf16(path); }

const char* const kSource = R"({"format": "kelvo-part", "version": 1, "units": "mm",
  "levels": [{"number": 5, "name": "Jaw", "visible": false}],
  "views": [{"number": 8, "name": "Tilted", "matrix": [[0, 1, 0], [-1, 0, 0], [0, 0, 1]]}],
  "planes": [{"id": 8, "name": "Tilted", "view": 8, "origin": [1, 2, 3]}],
  "entities": [{"id": 7, "kind": "point", "level": 5, "point": [1, 2, 3]},
               {"id": 9, "kind": "arc", "level": 5, "centre": [0, 0, 0], "radius": 2, "start_angle": 0, "sweep": 1.5707963267948966, "view": 8}]})";

TEST_F(MergeAndMoveTest, TheFileManagerMergesEntitiesLevelsAndPlanesWithFreshIds) {
    const std::string file = kelvotest::TempDir("merge") + "/source.kpart";
    kelvotest::WriteText(file, kSource);
    camhost::CurrentPart().AddEntity(parttest::Line(0, 0, 1, 0), false);
    const size_t planesBefore = Cnc::Globals::Planes::GetPlanes().GetPlanePtrs(false).size();

    auto files = Mastercam::CHookAPI::IO::GetFileManager();
    Mastercam::CHookAPI::IO::MergeOptions options{0, 1, 0, {false, false, false, true, true, false, false, false}};
    UndoTransStart();
    ASSERT_TRUE(files->MergeFile(Wide(file), &options));
    ASSERT_TRUE(files->MergeFile(Wide(file), &options)) << "merging twice brings the entities twice";
    UndoTransCommit();

    EXPECT_EQ(ListIds(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(GetLevelName(5), CString(u"Jaw"));
    EXPECT_FALSE(is_level_visible(5)) << "a new level keeps the file's visibility";
    const auto planes = Cnc::Globals::Planes::GetPlanes().GetPlanePtrs(false);
    ASSERT_EQ(planes.size(), planesBefore + 1) << "the same plane comes in once";
    EXPECT_EQ(planes.back()->GetName(), CString(u"Tilted"));
    EXPECT_NEAR(planes.back()->GetOriginPoint().z, 3, 1e-12);
    // The arc is in the part's view of that orientation: its end point is where the file put it.
    ent arc{};
    bool found = false;
    GetEntityByID(3, &arc, &found);
    ASSERT_TRUE(found);
    EXPECT_NEAR(arc.u.ar.ep1.x, 0, 1e-12);
    EXPECT_NEAR(arc.u.ar.ep1.y, 2, 1e-12);

    EXPECT_TRUE(camhost::CurrentPart().UndoLastStep());
    EXPECT_EQ(ListIds(), (std::vector<int>{1}));
}

// What a merge brings besides entities goes with its undo step, or with the transaction it runs
// in; what the part uses by then stays, so that the part still saves and opens again.
TEST_F(MergeAndMoveTest, UndoTakesBackTheLevelsViewsAndPlanesAMergeBroughtUnlessStillInUse) {
    const std::string dir = kelvotest::TempDir("merge-undo");
    kelvotest::WriteText(dir + "/source.kpart", kSource);
    camhost::Part& part = camhost::CurrentPart();
    part.AddEntity(parttest::Line(0, 0, 1, 0), false);
    auto files = Mastercam::CHookAPI::IO::GetFileManager();
    MastercamPlanes& planes = Cnc::Globals::Planes::GetPlanes();
    const size_t planesBefore = planes.GetPlanePtrs(false).size(), viewsBefore = planes.GetViews().size();

    // A transaction given up: all of it goes.
    UndoTransStart();
    ASSERT_TRUE(files->MergeFile(Wide(dir + "/source.kpart"), nullptr));
    const int givenUpPlane = planes.GetPlanePtrs(false).back()->GetID();
    const int givenUpView = planes.GetPlanePtrs(false).back()->GetViewNo();
    UndoTransTerminate();
    EXPECT_EQ(ListIds(), (std::vector<int>{1}));
    EXPECT_EQ(part.FindLevel(5), nullptr);
    EXPECT_EQ(planes.GetViews().size(), viewsBefore);
    EXPECT_EQ(planes.GetPlanePtrs(false).size(), planesBefore);
    // Looked up by id, what went is gone too.
    EXPECT_EQ(planes.GetPlanePtrByID(givenUpPlane), nullptr);
    EXPECT_EQ(planes.GetView(givenUpView), nullptr);

    // An undo step, after which the person drew on the merged level and made the merged plane
    // active, which keeps its view too.
    UndoTransStart();
    ASSERT_TRUE(files->MergeFile(Wide(dir + "/source.kpart"), nullptr));
    UndoTransCommit();
    const Plane* merged = planes.GetPlanePtrs(false).back();
    ASSERT_EQ(merged->GetName(), CString(u"Tilted"));
    const int view = merged->GetViewNo();
    ASSERT_TRUE(planes.SetActivePlane(PlaneType::Construction, merged->GetID()));
    part.AddEntity(parttest::Line(0, 0, 0, 1, 5), false);
    auto undo = camhost::ParseScript("undo\n", "test");
    ASSERT_TRUE(undo.ok) << undo.error;
    camhost::ClearTranscript();
    ASSERT_TRUE(camhost::RunScript(undo.steps, dir));
    EXPECT_EQ(ListIds(), (std::vector<int>{1, 6}));
    ASSERT_NE(part.FindLevel(5), nullptr);
    EXPECT_EQ(part.FindLevel(5)->name, u"Jaw");
    EXPECT_NE(planes.GetView(view), nullptr);
    EXPECT_EQ(planes.GetPlanePtrs(false).size(), planesBefore + 1);
    for (const std::string& line : {std::string("undo: kept level 5: entities lie on it"),
                                    "undo: kept view " + std::to_string(view) + ": a plane or an arc is in it",
                                    "undo: kept plane " + std::to_string(merged->GetID()) + ": it is active"})
        EXPECT_TRUE(kelvotest::TranscriptHas(line)) << line << "\n" << kelvotest::TranscriptText();

    const std::string saved = dir + "/after-undo.kpart";
    ASSERT_TRUE(camhost::SavePartFile(saved));
    const camhost::PartFileResult reopened = camhost::LoadPartFile(saved);
    EXPECT_TRUE(reopened) << reopened.description;
}

TEST_F(MergeAndMoveTest, AMergeThatCannotFitOrLoadChangesNothing) {
    const std::string dir = kelvotest::TempDir("merge-fails");
    kelvotest::WriteText(dir + "/source.kpart", kSource);
    kelvotest::WriteText(dir + "/broken.kpart", "{\"format\": \"kelvo-part\", ");
    ent last = parttest::Line(0, 0, 1, 0);
    last.id = 0x7FFFFFFF;
    ASSERT_TRUE(camhost::CurrentPart().AddEntity(last, true));
    auto files = Mastercam::CHookAPI::IO::GetFileManager();
    camhost::ClearTranscript();
    for (const char* name : {"/source.kpart", "/broken.kpart", "/missing.kpart"}) {
        EXPECT_FALSE(files->MergeFile(Wide(dir + name), nullptr)) << name;
        EXPECT_EQ(ListIds(), (std::vector<int>{0x7FFFFFFF})) << name;
        EXPECT_EQ(camhost::CurrentPart().FindLevel(5), nullptr) << name;
    }
    EXPECT_TRUE(kelvotest::TranscriptHas("entity ids left")) << kelvotest::TranscriptText();
}

// A part whose own view numbers or plane ids are all taken (up to `last`), written as a file
// (adding them one by one through the host would take long): a line on level 2, and the views or
// planes from 8 to last.
std::string FullPart(bool views, int last = 32767) {
    std::string text = R"({"format": "kelvo-part", "version": 1, "units": "mm",
      "levels": [{"number": 2, "name": "Base"}],
      "entities": [{"id": 1, "kind": "line", "level": 2, "start": [0, 0, 0], "end": [1, 0, 0]}],
      )";
    text += views ? "\"views\": [" : "\"planes\": [";
    for (int n = 8; n <= last; ++n) {
        if (n > 8) text += ",\n";
        text += views ? "{\"number\": " + std::to_string(n) + ", \"matrix\": [[0, 1, 0], [-1, 0, 0], [0, 0, 1]]}"
                      : "{\"id\": " + std::to_string(n) + ", \"name\": \"P\", \"view\": 1, \"origin\": [" +
                            std::to_string(n) + ", 0, 0]}";
    }
    return text + "]}";
}

// The file brings a line, an arc in a view of its own orientation and a point, on a level of its
// own, and a plane in that view.
const char* const kTiltedSource = R"({"format": "kelvo-part", "version": 1, "units": "mm",
  "levels": [{"number": 5, "name": "Jaw", "visible": false}],
  "views": [{"number": 8, "name": "Tilted", "matrix": [[1, 0, 0], [0, 0.6, 0.8], [0, -0.8, 0.6]]}],
  "planes": [{"id": 8, "name": "Tilted", "view": 8, "origin": [1, 2, 3]}],
  "entities": [{"id": 1, "kind": "line", "level": 5, "start": [0, 0, 0], "end": [0, 4, 0]},
               {"id": 2, "kind": "arc", "level": 5, "centre": [0, 0, 0], "radius": 2, "start_angle": 0, "sweep": 1.5, "view": 8},
               {"id": 3, "kind": "point", "level": 5, "point": [1, 2, 3]}]})";

// A merge that cannot bring all of the file brings none of it: the part stays as it was (saved
// byte for byte the same, the same next id and undo steps), the answer is false and the
// transcript says why. Inside an open transaction only the merge's own part goes.
TEST_F(MergeAndMoveTest, AMergeThatCannotBringEverythingBringsNothingAndSaysWhy) {
    struct Case {
        const char* name;
        bool viewsTaken;
        const char* why;
    } cases[] = {
        {"every view number is taken", true, "no view number is free"},
        {"every plane id is taken", false, "no plane id is free"},
    };
    const std::string dir = kelvotest::TempDir("merge-all-or-nothing");
    kelvotest::WriteText(dir + "/source.kpart", kTiltedSource);
    auto files = Mastercam::CHookAPI::IO::GetFileManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kelvotest::WriteText(dir + "/full.kpart", FullPart(c.viewsTaken));
        const camhost::PartFileResult loaded = camhost::LoadPartFile(dir + "/full.kpart");
        ASSERT_TRUE(loaded) << loaded.description;
        camhost::Part& part = camhost::CurrentPart();
        UndoTransStart();
        ASSERT_TRUE(part.AddEntity(parttest::Line(0, 1, 1, 1), false));
        UndoTransCommit();
        ASSERT_TRUE(camhost::SavePartFile(dir + "/before.kpart"));
        const int nextId = part.NextId();

        camhost::ClearTranscript();
        EXPECT_FALSE(files->MergeFile(Wide(dir + "/source.kpart"), nullptr));
        EXPECT_TRUE(kelvotest::TranscriptHas(c.why)) << kelvotest::TranscriptText();
        EXPECT_TRUE(kelvotest::TranscriptHas("could not merge part: " + dir + "/source.kpart: "))
            << kelvotest::TranscriptText();
        EXPECT_FALSE(kelvotest::TranscriptHas("merged part")) << kelvotest::TranscriptText();
        EXPECT_FALSE(part.IsChanged());
        EXPECT_EQ(part.NextId(), nextId);
        EXPECT_EQ(part.UndoStepCount(), 1);
        ASSERT_TRUE(camhost::SavePartFile(dir + "/after.kpart"));
        EXPECT_TRUE(kelvotest::ReadText(dir + "/after.kpart") == kelvotest::ReadText(dir + "/before.kpart"));

        // In a transaction, as the fixture merge runs it: what came before the merge stays.
        UndoTransStart();
        ASSERT_TRUE(part.AddEntity(parttest::Line(0, 2, 1, 2), false));
        EXPECT_FALSE(files->MergeFile(Wide(dir + "/source.kpart"), nullptr));
        UndoTransCommit();
        EXPECT_EQ(ListIds(), (std::vector<int>{1, 2, 3}));
        camhost::Part::StepCounts counts;
        ASSERT_TRUE(part.NewestStepCounts(counts));
        EXPECT_EQ(counts.added, 1);
        EXPECT_EQ(counts.levelsAdded + counts.levelsChanged + counts.views + counts.planes, 0);
        ASSERT_TRUE(part.UndoLastStep());
        ASSERT_TRUE(camhost::SavePartFile(dir + "/undone.kpart"));
        EXPECT_TRUE(kelvotest::ReadText(dir + "/undone.kpart") == kelvotest::ReadText(dir + "/before.kpart"));
    }

    // Where it fits, a merge outside a transaction is no undo step, nor part of the next one.
    camhost::NewPart();
    ASSERT_TRUE(files->MergeFile(Wide(dir + "/source.kpart"), nullptr));
    camhost::Part& part = camhost::CurrentPart();
    EXPECT_EQ(part.UndoStepCount(), 0);
    UndoTransStart();
    ASSERT_TRUE(part.AddEntity(parttest::Line(0, 2, 1, 2), false));
    UndoTransCommit();
    ASSERT_TRUE(part.UndoLastStep());
    EXPECT_EQ(ListIds(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(part.Planes().GetPlanePtrs(false).back()->GetName(), CString(u"Tilted"));
}

// Two planes of their own: with one plane id left, the first comes in and the second cannot.
const char* const kTwoPlanesSource = R"({"format": "kelvo-part", "version": 1, "units": "mm",
  "planes": [{"id": 8, "name": "T1", "view": 1, "origin": [1, 0, 0]},
             {"id": 9, "name": "T2", "view": 1, "origin": [2, 0, 0]}],
  "entities": [{"id": 1, "kind": "point", "level": 1, "point": [1, 2, 3]}]})";

// A merge the host refuses, run in a transaction as the fixture merge runs it, leaves no undo
// step: the person's next Undo takes back what was done before. The transcript says only what
// stays: no plane that came in and went again.
TEST_F(MergeAndMoveTest, ARefusedMergeLeavesNoUndoStepAndAnnouncesNothingItTookBack) {
    struct Case {
        const char* name;
        std::string part;
        const char* source;
        const char* why;
    } cases[] = {
        {"every view number is taken, the file has a view of its own", FullPart(true), kTiltedSource,
         "no view number is free"},
        {"one plane id is left, the file brings two planes", FullPart(false, 32766), kTwoPlanesSource,
         "no plane id is free"},
    };
    const std::string dir = kelvotest::TempDir("merge-refused-undo");
    auto files = Mastercam::CHookAPI::IO::GetFileManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kelvotest::WriteText(dir + "/part.kpart", c.part);
        kelvotest::WriteText(dir + "/source.kpart", c.source);
        ASSERT_TRUE(camhost::LoadPartFile(dir + "/part.kpart"));
        camhost::Part& part = camhost::CurrentPart();
        UndoTransStart();
        ASSERT_TRUE(part.AddEntity(parttest::Line(0, 1, 1, 1), false));
        UndoTransCommit();

        camhost::ClearTranscript();
        UndoTransStart();
        EXPECT_FALSE(files->MergeFile(Wide(dir + "/source.kpart"), nullptr));
        UndoTransCommit();
        EXPECT_TRUE(kelvotest::TranscriptHas(c.why)) << kelvotest::TranscriptText();
        EXPECT_FALSE(kelvotest::TranscriptHas(" added, comment")) << kelvotest::TranscriptText();
        EXPECT_EQ(part.UndoStepCount(), 1);

        const camhost::ScriptParse undo = camhost::ParseScript("undo\n", "s");
        ASSERT_TRUE(undo.ok);
        camhost::ClearTranscript();
        camhost::RunScript(undo.steps, dir);
        EXPECT_TRUE(kelvotest::TranscriptHas("undo: took back the last step (1 entity added, 0 deleted"))
            << kelvotest::TranscriptText();
        EXPECT_EQ(ListIds(), (std::vector<int>{1}));
    }

    // Where the merge is kept, each plane it brought is announced once.
    kelvotest::WriteText(dir + "/part.kpart", FullPart(false, 32765));
    ASSERT_TRUE(camhost::LoadPartFile(dir + "/part.kpart"));
    camhost::ClearTranscript();
    UndoTransStart();
    EXPECT_TRUE(files->MergeFile(Wide(dir + "/source.kpart"), nullptr));
    UndoTransCommit();
    EXPECT_TRUE(kelvotest::TranscriptHas("plane 32766 \"T1\" added")) << kelvotest::TranscriptText();
    EXPECT_TRUE(kelvotest::TranscriptHas("plane 32767 \"T2\" added")) << kelvotest::TranscriptText();
    EXPECT_EQ(camhost::CurrentPart().UndoStepCount(), 1);
}

TEST_F(MergeAndMoveTest, TranslateMovesEveryKindAndLeavesTheOriginalsMarked) {
    camhost::Part& part = camhost::CurrentPart();
    part.AddEntity(parttest::Line(0, 0, 1, 0), false);
    ent point{};
    point.kind = ENT_POINT;
    point.level = 1;
    point.u.pt = {1, 1, 1};
    part.AddEntity(point, false);
    ent arc{};
    arc.kind = ENT_ARC;
    arc.level = 1;
    arc.u.ar.c = {0, 0, 0};
    arc.u.ar.r = 1;
    arc.u.ar.sw = M_PI;
    arc.u.ar.view = 2;  // front: the centre's y is world z
    part.AddEntity(arc, false);
    SplineCurve curve;
    curve.degree = 1;
    curve.points = {{0, 0, 0}, {1, 0, 0}};
    ent spline{};
    spline.kind = ENT_SPLINE;
    spline.level = 1;
    spline.u.sp.curve = &curve;
    part.AddEntity(spline, false);
    MeshSurface mesh;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh.triangles = {0, 1, 2};
    ent m{};
    m.kind = ENT_MESH;
    m.level = 1;
    m.u.mesh.mesh = &mesh;
    part.AddEntity(m, false);
    ent left = parttest::Line(5, 5, 6, 5);
    part.AddEntity(left, false);  // id 6 stays unselected

    set_clr_sel_bits_all(SEL_SELECTED, 0, 0, 1, 0x19058F, false, false);
    part.Find(6)->eptr->sel = 0;
    DB_LIST_ENT* none = nullptr;
    bool ok = false;
    translate_silent(&none, true, 1, p_3d{1, 1, 1}, p_3d{11, 21, 31}, 1, 1, &ok, false);
    EXPECT_TRUE(ok);
    EXPECT_EQ(ListIds(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(parttest::WalkIds(3, 0x19058F), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(parttest::WalkIds(SEL_SELECTED, 0x19058F), (std::vector<int>{7, 8, 9, 10, 11}));
    EXPECT_EQ(parttest::WalkIds(SEL_RESULT, 0x19058F), (std::vector<int>{7, 8, 9, 10, 11}));

    const P3D d(10, 20, 30);
    auto at = [&](int id) { return part.Find(id)->eptr; };
    EXPECT_NEAR(at(7)->u.li.ep2.x, 1 + d.x, 1e-12);
    EXPECT_NEAR(at(8)->u.pt.z, 1 + d.z, 1e-12);
    // The arc's end points move with it, whatever its view.
    EXPECT_NEAR(at(9)->u.ar.ep1.x, at(3)->u.ar.ep1.x + d.x, 1e-9);
    EXPECT_NEAR(at(9)->u.ar.ep1.y, at(3)->u.ar.ep1.y + d.y, 1e-9);
    EXPECT_NEAR(at(9)->u.ar.ep1.z, at(3)->u.ar.ep1.z + d.z, 1e-9);
    EXPECT_NEAR(at(10)->u.sp.curve->points[1].y, d.y, 1e-12);
    EXPECT_NEAR(at(11)->u.mesh.mesh->vertices[2].y, 1 + d.y, 1e-12);
    EXPECT_NEAR(at(1)->u.li.ep2.x, 1, 0) << "the original stays where it was";

    // Modes that are not built move nothing.
    const size_t count = ListIds().size();
    translate_silent(&none, true, 2, p_3d{0, 0, 0}, p_3d{1, 0, 0}, 1, 1, &ok, false);
    EXPECT_FALSE(ok);
    EXPECT_EQ(ListIds().size(), count);
}

// A translate whose vector is not finite, or that would take one of the selected entities beyond
// the finite numbers, moves none of them: no entity added, the selection as it was, no undo step,
// and the transcript says why.
TEST_F(MergeAndMoveTest, ATranslateThatIsNotFiniteMovesNothing) {
    const double nan = std::nan(""), inf = HUGE_VAL, big = 1e308;
    struct Case {
        const char* name;
        p_3d from, to;
        const char* why;
    } cases[] = {
        {"the vector's end is not a number", {0, 0, 0}, {nan, nan, nan}, "the vector (nan, nan, nan) is not finite"},
        {"the start is infinite", {0, inf, 0}, {0, 0, 0}, "the vector (0.0000, -inf, 0.0000) is not finite"},
        {"both ends infinite: no number", {inf, 0, 0}, {inf, 0, 0}, "the vector ("},
        {"the far line leaves the finite numbers", {0, 0, 0}, {big, 0, 0},
         "entity 3 cannot be moved (line end point is not finite); nothing moved of 4 selected entities"},
        {"the far spline leaves them the other way", {0, 0, 0}, {0, -big, 0},
         "entity 4 cannot be moved (spline point is not finite)"},
    };
    camhost::Part& part = camhost::CurrentPart();
    ASSERT_TRUE(part.AddEntity(parttest::Line(0, 0, 1, 0), false));
    ent point{};
    point.kind = ENT_POINT;
    point.level = 1;
    point.u.pt = {1, 1, 1};
    ASSERT_TRUE(part.AddEntity(point, false));
    ASSERT_TRUE(part.AddEntity(parttest::Line(0, 0, big, 0), false));
    SplineCurve curve;
    curve.degree = 1;
    curve.points = {{0, 0, 0}, {0, -big, 0}};
    ent spline{};
    spline.kind = ENT_SPLINE;
    spline.level = 1;
    spline.u.sp.curve = &curve;
    ASSERT_TRUE(part.AddEntity(spline, false));
    set_clr_sel_bits_all(SEL_SELECTED, 0, 0, 1, 0x19058F, false, false);
    part.SetChanged(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        camhost::ClearTranscript();
        DB_LIST_ENT* none = nullptr;
        bool ok = true;
        UndoTransStart();
        translate_silent(&none, true, 1, c.from, c.to, 1, 1, &ok, false);
        UndoTransCommit();
        EXPECT_FALSE(ok);
        EXPECT_TRUE(kelvotest::TranscriptHas(std::string("translate: ") + c.why)) << kelvotest::TranscriptText();
        EXPECT_TRUE(kelvotest::TranscriptHas("nothing moved")) << kelvotest::TranscriptText();
        EXPECT_EQ(ListIds(), (std::vector<int>{1, 2, 3, 4}));
        EXPECT_EQ(parttest::WalkIds(SEL_SELECTED, 0x19058F), (std::vector<int>{1, 2, 3, 4}));
        EXPECT_EQ(part.NextId(), 5);
        EXPECT_FALSE(part.IsChanged());
        EXPECT_EQ(part.UndoStepCount(), 0);
    }
}

TEST_F(MergeAndMoveTest, HostCommandsByNameRecordTheSelection) {
    camhost::CurrentPart().AddEntity(parttest::Line(0, 0, 1, 0), false);
    camhost::CurrentPart().AddEntity(parttest::Line(0, 0, 2, 0), false);
    camhost::CurrentPart().Find(2)->eptr->sel = SEL_SELECTED;
    camhost::ClearTranscript();
    EXPECT_TRUE(run_FT_command(u"Mastercam", u"DynamicXform"));
    EXPECT_TRUE(kelvotest::TranscriptHas("host command DynamicXform (interactive transform) on 1 selected entities: 2"))
        << kelvotest::TranscriptText();
    EXPECT_FALSE(run_FT_command(u"Mastercam", u"Format C:"));
    EXPECT_FALSE(run_FT_command(nullptr, nullptr));
    EXPECT_TRUE(kelvotest::TranscriptHas("no host command \"Mastercam\" \"Format C:\""));
}

TEST_F(MergeAndMoveTest, TheBoundingBoxStockSpansTheVisibleEntitiesWhenThePersonConfirms) {
    camhost::CurrentPart().AddEntity(parttest::Line(-1, 2, 4, 7), false);
    camhost::CurrentPart().AddEntity(parttest::Line(100, 100, 200, 200, 9), false);
    set_level_visible(9, false);
    auto* creator = Cnc::JobSetup::Services::GetBoundingBoxCreatorSingleton();
    ASSERT_TRUE(creator);
    const double border = 0.0;
    const p_3d base{0, 0, 0}, axis{0, 0, 1};
    const bool yes = true;
    const int box = 2;
    struct Case {
        const char* answer;
        bool created;
    } cases[] = {{"confirm", true}, {"cancel", false}, {nullptr, false}};
    for (const Case& c : cases) {
        camhost::Session::Current().Clear();
        if (c.answer) kelvotest::Queue({c.answer});
        StockPlaneData plane{};
        plane.matrix = Matrix33();
        StockDefinition stock{};
        stock.x_size = 77;
        Cnc::JobSetup::Services::BoundingBoxResult result{};
        EXPECT_EQ(creator->CreateStock(&result, &border, &border, &base, &axis, &yes, &box, &yes, &plane, &stock, false),
                  c.created)
            << (c.answer ? c.answer : "nobody answers");
        if (!c.created) {
            EXPECT_EQ(stock.x_size, 77) << "nothing is written";
            continue;
        }
        EXPECT_EQ(stock.shape, STOCK_BOX);
        EXPECT_EQ(stock.StockOriginAnchor, AnchorBottomMinXMinY);
        EXPECT_NEAR(stock.x_size, 5, 1e-12);
        EXPECT_NEAR(stock.y_size, 5, 1e-12);
        EXPECT_NEAR(stock.z_size, 0, 1e-12);
        EXPECT_NEAR(stock.origin.x, -1, 1e-12);
        EXPECT_NEAR(stock.origin.y, 2, 1e-12);
        EXPECT_EQ(plane.view, 1);
    }
    // Nothing visible: no box.
    set_level_visible(1, false);
    kelvotest::Queue({"confirm"});
    StockPlaneData plane{};
    StockDefinition stock{};
    EXPECT_FALSE(creator->CreateStock(nullptr, &border, &border, &base, &axis, &yes, &box, &yes, &plane, &stock, false));
    camhost::Session::Current().Clear();
}

TEST(HostResources, TheHostLendsItsBoundingBoxImage) {
    HINSTANCE host = GetMastercamResourceHandle();
    ASSERT_TRUE(host);
    CBCGPPngImage image;
    EXPECT_TRUE(image.Load(10457, host)) << image.GetLoadError();
    EXPECT_EQ(image.GetImageSize().cx, 16);
    EXPECT_EQ(image.GetImageSize().cy, 16);
}

// A stock plane of an orientation of its own needs a view number; with none free the box is not
// made (a plane view the part file would refuse made a saved part that did not open again).
TEST_F(MergeAndMoveTest, TheBoundingBoxStockIsNotMadeWhenNoViewNumberIsFreeForItsPlane) {
    const std::string dir = kelvotest::TempDir("stock-no-view");
    kelvotest::WriteText(dir + "/full.kpart", FullPart(true));
    const camhost::PartFileResult loaded = camhost::LoadPartFile(dir + "/full.kpart");
    ASSERT_TRUE(loaded) << loaded.description;
    auto* creator = Cnc::JobSetup::Services::GetBoundingBoxCreatorSingleton();
    const double border = 0.0;
    const p_3d base{0, 0, 0}, axis{0, 0, 1};
    const bool no = false;
    const int box = 2;
    StockPlaneData plane{};
    plane.matrix = Matrix33(P3D(1, 0, 0), P3D(0, 0.6, 0.8), P3D(0, -0.8, 0.6));
    plane.view = 3;
    StockDefinition stock{};
    stock.x_size = 77;
    Cnc::JobSetup::Services::BoundingBoxResult result{};
    camhost::ClearTranscript();
    EXPECT_FALSE(creator->CreateStock(&result, &border, &border, &base, &axis, &no, &box, &no, &plane, &stock, false));
    EXPECT_TRUE(kelvotest::TranscriptHas("bounding box stock: no view number is free for its plane; nothing created"))
        << kelvotest::TranscriptText();
    EXPECT_EQ(stock.x_size, 77) << "nothing is written";
    EXPECT_EQ(plane.view, 3);
}

}  // namespace
