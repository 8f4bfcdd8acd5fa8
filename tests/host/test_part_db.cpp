// The part database: lookup by id, walks in database order, selection bits, levels, undo, data blocks.
#include <cmath>
#include <functional>

#include "part_fixture.h"

using namespace parttest;

namespace {

constexpr int kAllKinds = 0x19058F;

using PartDbTest = ElectrodePartTest;
using NewPartDbTest = NewPartTest;

// The fixture's entity 4 is an arc on level 10 in view 8. The checks show that GetEntityByID
// answers 1, sets found and copies every field, including the arc's end point, which comes out in
// world coordinates rather than view coordinates.
TEST_F(PartDbTest, GetEntityByIdCopiesTheRecordOfAnExistingEntity) {
    ent e{};
    bool found = false;
    ASSERT_EQ(GetEntityByID(4, &e, &found), 1);
    EXPECT_TRUE(found);
    EXPECT_EQ(e.id, 4);
    EXPECT_EQ(e.kind, ENT_ARC);
    EXPECT_EQ(e.level, 10);
    EXPECT_EQ(e.color, 20);
    EXPECT_EQ(e.flag, 1);
    EXPECT_EQ(e.sub_kind, 5);
    EXPECT_EQ(e.u.ar.view, 8);
    EXPECT_DOUBLE_EQ(e.u.ar.c.z, 30.0);
    EXPECT_DOUBLE_EQ(e.u.ar.sa, 7.0);
    // View 8 has the rows (0,1,0), (-1,0,0), (0,0,1): world = (-vy, vx, vz).
    const double vx = 1.0 + std::cos(7.0), vy = 2.0 + std::sin(7.0);
    EXPECT_NEAR(e.u.ar.ep1.x, -vy, 1e-12);
    EXPECT_NEAR(e.u.ar.ep1.y, vx, 1e-12);
    EXPECT_NEAR(e.u.ar.ep1.z, 30.0, 1e-12);
}

// The record is seeded with id -5, so the last check proves that a failed lookup writes nothing
// into it. It also proves that found is cleared rather than left at its preset true.
TEST_F(PartDbTest, GetEntityByIdOfAMissingEntityAnswersZeroAndLeavesTheRecord) {
    ent e{};
    e.id = -5;
    bool found = true;
    EXPECT_EQ(GetEntityByID(99, &e, &found), 0);
    EXPECT_FALSE(found);
    EXPECT_EQ(e.id, -5);
}

// ListIds and an unfiltered walk give the same order. The kind mask then filters without
// reordering: 2, 4 and 5 are the arcs, and 1 and 3 are the point and line entities.
TEST_F(PartDbTest, ListAndWalkFollowDatabaseOrder) {
    EXPECT_EQ(ListIds(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(WalkIds(0, kAllKinds), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(WalkIds(0, ENT_ARC), (std::vector<int>{2, 4, 5}));
    EXPECT_EQ(WalkIds(0, ENT_POINT | ENT_LINE), (std::vector<int>{1, 3}));
}

struct SelectionCase {
    const char* name;
    std::function<void()> apply;
    std::vector<int> selected;
};

// Builds a selection mask that filters by level. Clear empties it first, and level_on = 1 switches
// the level test on; without that, the added levels are ignored, as the
// LevelFilterOffPassesEverything case shows.
sel_mask_type LevelsMask(std::initializer_list<int> levels) {
    sel_mask_type mask;
    mask.Clear();
    mask.level_on = 1;
    for (int level : levels) mask.levels.Add(level);
    return mask;
}

class SelectionTest : public ElectrodePartTest, public testing::WithParamInterface<SelectionCase> {};

// Each case starts from a fresh fixture part. WalkIds with first argument 4 yields only entities
// carrying that bit, so the comparison catches both missed and extra selections.
TEST_P(SelectionTest, SelectedWalkYieldsExactlyTheSelectedEntities) {
    GetParam().apply();
    EXPECT_EQ(WalkIds(4, 0x1F1FFF), GetParam().selected);
}

const SelectionCase kSelectionCases[] = {
    {"SelectTwoLevels", [] { set_clr_sel_bits_all_sm(4, 0, 0, 0, LevelsMask({10, 20}), true, false); }, {2, 3, 4, 5}},
    {"DeselectOneLevelOfAll",
     [] {
         // Selects everything first; the masked call that follows clears bit 4 on level 10 only.
         // The expected {1, 5, 6, 7} shows that 2, 3 and 4 sit on level 10, and the
         // SelectTwoLevels case then puts 5 on level 20.
         set_clr_sel_bits_all(4, 0, 0, 1, kAllKinds, false, false);
         set_clr_sel_bits_all_sm(0, 4, 4, 0, LevelsMask({10}), true, false);
     },
     {1, 5, 6, 7}},
    {"ClearSelection",
     [] {
         set_clr_sel_bits_all(4, 0, 0, 1, kAllKinds, false, false);
         // The second call, with 129 as its fourth argument, leaves no entity selected; the
         // expected list is empty.
         set_clr_sel_bits_all(0, 4, 4, 129, kAllKinds, true, false);
     },
     {}},
    {"SelectOnlyWhatWasAddedAfterMarking",
     [] {
         // Marks every existing entity with 1024 before the new line is stored, so the new line
         // (id 8) is the only one without the mark. The last call then removes the selection from
         // marked entities, leaving {8}.
         set_clr_sel_bits_all(1024, 4, 4, 1, kAllKinds, false, false);
         ent line = Line(0, 0, 5, 5);
         DB_LIST_ENT* node = nullptr;
         bool ok = false;
         store_ent(&line, &node, 0, 0, 0, 0, &ok, false);
         set_clr_sel_bits_all(4, 0, 0, 1, kAllKinds, false, false);
         set_clr_sel_bits_all(0, 4, 0, 1024, kAllKinds, false, false);
     },
     {8}},
    {"KindMaskLimitsTheCall", [] { set_clr_sel_bits_all(4, 0, 0, 1, ENT_ARC, false, false); }, {2, 4, 5}},
    {"VisibleOnlySkipsHiddenLevels", [] { set_clr_sel_bits_all(4, 0, 0, 1, kAllKinds, false, true); }, {1, 2, 3, 4, 6, 7}},
    {"LevelFilterOffPassesEverything",
     [] {
         sel_mask_type mask = LevelsMask({10});
         mask.level_on = 0;
         set_clr_sel_bits_all_sm(4, 0, 0, 0, mask, false, false);
     },
     {1, 2, 3, 4, 5, 6, 7}},
};

// The generator names each instance after SelectionCase::name, so failures read as
// Calls/SelectionTest.ClearSelection and so on.
INSTANTIATE_TEST_SUITE_P(Calls, SelectionTest, testing::ValuesIn(kSelectionCases),
                         [](const testing::TestParamInfo<SelectionCase>& info) { return std::string(info.param.name); });

// Marks the three level-10 entities (2, 3, 4) with SEL_MOVED, then walks with mode 3 and deletes
// each node just returned. The test checks that deleting under the cursor neither skips nor
// repeats a marked entity, and that deleted ones disappear from ListIds and from lookup by id.
TEST_F(PartDbTest, DeletingEachFoundEntityDuringTheWalkRemovesExactlyTheMarkedOnes) {
    set_clr_sel_bits_all_sm(SEL_MOVED, 0, 0, 0, LevelsMask({10}), false, false);
    DB_LIST_ENT* cursor = Cnc::Globals::Database::DbStart();
    DB_LIST_ENT* node = nullptr;
    ent e{};
    bool found = false;
    int deleted = 0;
    // Comma operator: get_ent runs first, then found alone decides whether the loop continues.
    while (get_ent(&cursor, &node, &e, 3, kAllKinds, &found), found) {
        EXPECT_TRUE(DeleteEntity(node, false, false, false, false, true));
        EXPECT_EQ(node->deleted, 1);
        ++deleted;
    }
    EXPECT_EQ(deleted, 3);
    EXPECT_EQ(ListIds(), (std::vector<int>{1, 5, 6, 7}));
    bool present = true;
    EXPECT_EQ(GetEntityByID(2, &e, &present), 0);
}

TEST_F(PartDbTest, LevelNamesAndVisibility) {
    EXPECT_EQ(GetLevelName(10), CString(u"Electrode A"));
    EXPECT_TRUE(GetLevelName(99).IsEmpty());
    EXPECT_TRUE(is_level_visible(10));
    EXPECT_FALSE(is_level_visible(20));
    EXPECT_FALSE(is_level_visible(99));
    EXPECT_EQ(get_visible_levels(), (std::vector<int>{1, 10}));

    set_level_visible(20, true);
    set_level_visible(10, false);
    set_level_visible(30, false);  // a new, hidden, unnamed level
    set_level_visible(0, true);    // no level
    EXPECT_EQ(get_visible_levels(), (std::vector<int>{1, 20}));
    EXPECT_FALSE(is_level_visible(30));
    EXPECT_FALSE(is_level_visible(0));
    EXPECT_TRUE(camhost::CurrentPart().FindLevel(30) != nullptr);
}

// The transcript lines show that each update records the visible set at the time of its own call:
// "1" after level 10 is hidden, then "none" once level 1 is hidden too.
TEST_F(PartDbTest, LevelsManagerUpdatesAreNotedWithTheVisibleLevels) {
    set_level_visible(10, false);
    UpdateLevelsManager();
    set_level_visible(1, false);
    UpdateLevelsManagerNow();
    EXPECT_TRUE(kelvotest::TranscriptHas("levels manager updated; visible levels: 1")) << kelvotest::TranscriptText();
    EXPECT_TRUE(kelvotest::TranscriptHas("levels manager updated at once; visible levels: none"))
        << kelvotest::TranscriptText();
}

// In a new part, ids start at 1. With the first flag set to 1, store_ent overwrites color, level
// and attrib with the given values and clears sel. It writes these back into the caller's record
// as well as the node, and a level it uses becomes visible.
TEST_F(NewPartDbTest, StoreEntAssignsIdsAndTakesTheGivenAttributesOnRequest) {
    ent line = Line(0, 0, 10, 0, 4);
    line.color = 3;
    line.sel = SEL_SELECTED;
    DB_LIST_ENT* node = nullptr;
    bool ok = false;
    store_ent(&line, &node, 1, 14, 7, 0x0102, &ok, false);
    ASSERT_TRUE(ok);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(line.id, 1);
    EXPECT_EQ(line.color, 14);
    EXPECT_EQ(line.level, 7);
    EXPECT_EQ(line.attrib, 0x0102);
    EXPECT_EQ(line.sel, 0u);
    EXPECT_EQ(node->eptr->id, 1);
    EXPECT_TRUE(is_level_visible(7));

    ent second = Line(0, 0, 0, 10, 4);
    second.color = 3;
    // The first flag is 0 here, so the record keeps its own level 4 and color 3 despite the 14 and
    // 7 passed; only the id is assigned, and it is 2.
    store_ent(&second, &node, 0, 14, 7, 0, &ok, false);
    ASSERT_TRUE(ok);
    EXPECT_EQ(second.id, 2);
    EXPECT_EQ(second.level, 4);
    EXPECT_EQ(second.color, 3);
}

// Three refusals: a line on level 0, an arc naming a view the part lacks, and a spline whose curve
// pointer is null. Each one leaves the part empty.
TEST_F(NewPartDbTest, StoreEntRefusesRecordsItCannotHold) {
    ent noLevel = Line(0, 0, 1, 1, 0);
    ent arc{};
    arc.kind = ENT_ARC;
    arc.level = 1;
    arc.u.ar.r = 1.0;
    arc.u.ar.view = 40;  // the part has no view 40
    ent spline{};
    spline.kind = ENT_SPLINE;
    spline.level = 1;
    for (ent* e : {&noLevel, &arc, &spline}) {
        // Non-null sentinel: the check that node becomes nullptr proves that store_ent clears the
        // out-pointer on refusal instead of leaving it untouched.
        DB_LIST_ENT* node = reinterpret_cast<DB_LIST_ENT*>(1);
        bool ok = true;
        store_ent(e, &node, 0, 0, 0, 0, &ok, false);
        EXPECT_FALSE(ok);
        EXPECT_EQ(node, nullptr);
    }
    EXPECT_EQ(camhost::CurrentPart().EntityCount(), 0);
}

// A number that is not finite never enters the part: store_ent refuses the record, says why in the
// transcript, and the part stays as it was (its ids, its next id, its changed flag).
TEST_F(NewPartDbTest, StoreEntRefusesNumbersThatAreNotFiniteAndSaysWhy) {
    const double nan = std::nan(""), inf = HUGE_VAL;
    SplineCurve curve;
    curve.degree = 1;
    curve.points = {{0, 0, 0}, {1, 0, 0}};
    MeshSurface mesh;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh.triangles = {0, 1, 2};
    struct Case {
        const char* name;
        std::function<void(ent&, SplineCurve&, MeshSurface&)> spoil;  // on a good line, spline or mesh
        int kind;
        const char* why;
    } cases[] = {
        {"point", [&](ent& e, SplineCurve&, MeshSurface&) { e.kind = ENT_POINT; e.u.pt = {1, nan, 0}; }, ENT_POINT,
         "point is not finite"},
        {"line end", [&](ent& e, SplineCurve&, MeshSurface&) { e.u.li.ep2.z = -inf; }, ENT_LINE,
         "line end point is not finite"},
        {"arc centre", [&](ent& e, SplineCurve&, MeshSurface&) { e.u.ar.c.x = inf; }, ENT_ARC, "arc value is not finite"},
        {"arc radius", [&](ent& e, SplineCurve&, MeshSurface&) { e.u.ar.r = nan; }, ENT_ARC, "arc value is not finite"},
        {"arc sweep", [&](ent& e, SplineCurve&, MeshSurface&) { e.u.ar.sw = inf; }, ENT_ARC, "arc value is not finite"},
        {"spline point", [&](ent&, SplineCurve& c, MeshSurface&) { c.points[1].y = nan; }, ENT_SPLINE,
         "spline point is not finite"},
        {"spline knot", [&](ent&, SplineCurve& c, MeshSurface&) { c.knots = {0, 0, inf, inf}; }, ENT_SPLINE,
         "spline knot or weight is not finite"},
        {"spline weight", [&](ent&, SplineCurve& c, MeshSurface&) { c.weights = {1, nan}; }, ENT_SPLINE,
         "spline knot or weight is not finite"},
        {"mesh vertex", [&](ent&, SplineCurve&, MeshSurface& m) { m.vertices[2].x = -inf; }, ENT_MESH,
         "mesh vertex is not finite"},
    };
    // One good line (id 1) is stored, then the changed flag is reset. Each refused case can then
    // check that the ids, the next id (2) and the flag are all unchanged.
    camhost::Part& part = camhost::CurrentPart();
    ent kept = Line(0, 0, 1, 1);
    bool ok = false;
    store_ent(&kept, nullptr, 0, 0, 0, 0, &ok, false);
    ASSERT_TRUE(ok);
    part.SetChanged(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh copies per case, so a spoiled curve or mesh never leaks into the next case.
        SplineCurve spoiledCurve = curve;
        MeshSurface spoiledMesh = mesh;
        ent e = Line(0, 0, 2, 2);
        if (c.kind == ENT_ARC) {
            e.kind = ENT_ARC;
            e.u.ar = a_3d{};
            e.u.ar.r = 1;
            e.u.ar.sw = 1;
            e.u.ar.view = 1;
        } else if (c.kind == ENT_SPLINE) {
            e.kind = ENT_SPLINE;
            e.u.sp.curve = &spoiledCurve;
        } else if (c.kind == ENT_MESH) {
            e.kind = ENT_MESH;
            e.u.mesh.mesh = &spoiledMesh;
        }
        c.spoil(e, spoiledCurve, spoiledMesh);
        // Cleared per case, so TranscriptHas matches this case's message and not an earlier one.
        camhost::ClearTranscript();
        DB_LIST_ENT* node = reinterpret_cast<DB_LIST_ENT*>(1);
        ok = true;
        store_ent(&e, &node, 0, 0, 0, 0, &ok, false);
        EXPECT_FALSE(ok);
        EXPECT_EQ(node, nullptr);
        EXPECT_TRUE(kelvotest::TranscriptHas(std::string("store_ent: the entity is not stored: ") + c.why))
            << kelvotest::TranscriptText();
        EXPECT_EQ(ListIds(), (std::vector<int>{1}));
        EXPECT_EQ(part.NextId(), 2);
        EXPECT_FALSE(part.IsChanged());
    }
}

// The part changes of one transaction: a new line, a deleted point and a moved line.
DB_LIST_ENT* ChangeThePart() {
    ent line = Line(0, 0, 5, 5);
    DB_LIST_ENT* node = nullptr;
    bool ok = false;
    store_ent(&line, &node, 0, 0, 0, 0, &ok, false);
    // Keeps the point's node so the undo tests can check that the same node, not a copy, returns
    // to the part.
    DB_LIST_ENT* point = camhost::CurrentPart().Find(3);
    DeleteEntity(point, true, true, true, false, true);
    ent moved = *camhost::CurrentPart().Find(1)->eptr;
    moved.u.li.ep2.x = 50.0;
    camhost::CurrentPart().ChangeEntity(camhost::CurrentPart().Find(1), moved);
    return point;
}

// Terminate rolls back the new line, the deletion and the move, and records no undo step. NextId
// stays at 9 because the rolled-back line had taken id 8.
TEST_F(PartDbTest, UndoTerminateTakesBackEveryChangeOfTheTransaction) {
    UndoTransStart();
    DB_LIST_ENT* point = ChangeThePart();
    UndoTransTerminate();
    EXPECT_EQ(ListIds(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(camhost::CurrentPart().Find(3), point) << "the deleted entity comes back with its node";
    EXPECT_EQ(point->deleted, 0);
    EXPECT_DOUBLE_EQ(camhost::CurrentPart().Find(1)->eptr->u.li.ep2.x, 100.0);
    EXPECT_EQ(camhost::CurrentPart().UndoStepCount(), 0);
    EXPECT_EQ(camhost::CurrentPart().NextId(), 9) << "ids are not reused";
}

// Commit keeps all three changes, with the new line as id 8, as a single step; one UndoLastStep
// reverses all of them.
TEST_F(PartDbTest, UndoCommitKeepsTheChangesAsOneUndoStep) {
    UndoTransStart();
    ChangeThePart();
    UndoTransCommit();
    EXPECT_EQ(ListIds(), (std::vector<int>{1, 2, 4, 5, 6, 7, 8}));
    EXPECT_DOUBLE_EQ(camhost::CurrentPart().Find(1)->eptr->u.li.ep2.x, 50.0);
    ASSERT_EQ(camhost::CurrentPart().UndoStepCount(), 1);

    EXPECT_TRUE(camhost::CurrentPart().UndoLastStep());
    EXPECT_EQ(ListIds(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_DOUBLE_EQ(camhost::CurrentPart().Find(1)->eptr->u.li.ep2.x, 100.0);
}

// The inner Terminate drops only b; the outer Commit keeps a, whose id store_ent wrote back into
// a. Both transactions yield one undo step, and a Commit with nothing open adds none.
TEST_F(PartDbTest, InnerTerminateTakesBackOnlyTheInnerChanges) {
    ent a = Line(0, 0, 1, 0), b = Line(0, 0, 2, 0);
    DB_LIST_ENT* node = nullptr;
    bool ok = false;
    UndoTransStart();
    store_ent(&a, &node, 0, 0, 0, 0, &ok, false);
    UndoTransStart();
    store_ent(&b, &node, 0, 0, 0, 0, &ok, false);
    UndoTransTerminate();
    UndoTransCommit();
    EXPECT_EQ(ListIds(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, a.id}));
    EXPECT_EQ(camhost::CurrentPart().UndoStepCount(), 1);
    UndoTransCommit();  // nothing open: nothing happens
    EXPECT_EQ(camhost::CurrentPart().UndoStepCount(), 1);
}

// Rule traced by the cases: take one above the largest used id in [first, last]. If that largest
// id equals last, take the lowest free id, or 0 when none is free. For example, {10, 1, 2} in
// 1..10 gives 3, and {1, INT_MAX} gives 2 without overflowing.
TEST(NewIdTest, OneAboveTheLargestThenTheLowestFreeThenNone) {
    struct Case {
        std::vector<int> used;
        int first, last, id;
    } cases[] = {
        {{}, 1, 10, 1},
        {{3, 1}, 1, 10, 4},
        {{10, 1, 2}, 1, 10, 3},
        {{8, 10, 9}, 8, 10, 0},
        {{1, 2, 3, 11, -4}, 8, 10, 8},  // ids outside the range do not count
        {{1, 2147483647}, 1, 2147483647, 2},
        {{2147483646}, 1, 2147483647, 2147483647},
    };
    for (const Case& c : cases) EXPECT_EQ(camhost::NewId(c.used, c.first, c.last), c.id) << testing::PrintToString(c.used);
}

// The fixture's part file holds a block under fromFile with XML text, and other has none. Writing
// an empty block creates it. ReadData of that block returns true and replaces the preset 'x' with
// nothing.
TEST_F(PartDbTest, DataBlocksByGuid) {
    const GUID fromFile = {0x6B1C2D3E, 0x4F50, 0x4A6B, {0x8C, 0x7D, 0x9E, 0x0F, 0x1A, 0x2B, 0x3C, 0x4D}};
    const GUID other = {0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
    std::vector<char> data;
    EXPECT_TRUE(Cnc::Db::Api::GetIThirdPartyDataHandler()->HasData(fromFile));
    ASSERT_TRUE(Cnc::Db::Api::GetIThirdPartyDataHandler()->ReadData(fromFile, data));
    EXPECT_EQ(std::string(data.begin(), data.end()), "<?xml version=\"1.0\"?>\n<settings precision=\"4\" />\n");

    EXPECT_FALSE(Cnc::Db::Api::GetIThirdPartyDataHandler()->HasData(other));
    EXPECT_FALSE(Cnc::Db::Api::GetIThirdPartyDataHandler()->ReadData(other, data));
    Cnc::Db::Api::GetIThirdPartyDataHandler()->WriteData(other, {});
    EXPECT_TRUE(Cnc::Db::Api::GetIThirdPartyDataHandler()->HasData(other)) << "an empty block is a block";
    data = {'x'};
    EXPECT_TRUE(Cnc::Db::Api::GetIThirdPartyDataHandler()->ReadData(other, data));
    EXPECT_TRUE(data.empty());
}

// Index 20 is overridden by the part file, and 256 lies outside the table and reads black.
// FindClosestColor maps a near-white colour to 15 and (255, 130, 0) to the overridden 20. SetColor
// refuses index -1.
TEST_F(PartDbTest, ColourTableGivesRgbOfAnIndex) {
    Cnc::IColorTableManager& colors = Cnc::GetColorTableManager();
    EXPECT_EQ(colors.GetColor(20), RGB(255, 128, 0)) << "the part file's override";
    EXPECT_EQ(colors.GetColor(15), RGB(255, 255, 255));
    EXPECT_EQ(colors.GetColor(4), RGB(170, 0, 0));
    EXPECT_EQ(colors.GetColor(256), RGB(0, 0, 0));
    EXPECT_EQ(FindClosestColor(250, 250, 250, 255), 15);
    EXPECT_EQ(FindClosestColor(255, 130, 0, 255), 20);
    EXPECT_FALSE(colors.SetColor(-1, 0));
}

}  // namespace
