// Planes and views: conversions between world, view and plane coordinates, lookup and activation.
#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "part_fixture.h"

using namespace parttest;

namespace {

// Conversions are a few multiplications and additions of numbers near 1 to 100.
constexpr double kTol = 1e-9;

void ExpectNear(const p_3d& actual, const P3D& expected) {
    EXPECT_NEAR(actual.x, expected.x, kTol);
    EXPECT_NEAR(actual.y, expected.y, kTol);
    EXPECT_NEAR(actual.z, expected.z, kTol);
}

// A plane tilted 30 degrees about world X from Top, with its origin at (0, 0, 5).
Plane TiltedPlane() {
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    return Plane(CString(u"Tilted"), Matrix33(P3D(1, 0, 0), P3D(0, c, s), P3D(0, -s, c)), P3D(0, 0, 5),
                 PlaneType::Construction);
}

using PlanesTest = ElectrodePartTest;
using NewPartPlanesTest = NewPartTest;

struct ConversionCase {
    const char* name;
    Plane plane;
    P3D world;
    P3D inPlane;
};

class PlaneConversionTest : public NewPartTest, public testing::WithParamInterface<ConversionCase> {};

TEST_P(PlaneConversionTest, WorldToPlaneAndBack) {
    const ConversionCase& c = GetParam();
    MastercamPlanes& planes = Cnc::Globals::Planes::GetPlanes();
    ExpectNear(planes.WorldToPlane(&c.plane, c.world), c.inPlane);
    ExpectNear(planes.PlaneToWorld(c.plane, c.inPlane), c.world);
}

const double kSin30 = 0.5, kCos30 = std::sqrt(3.0) / 2;

const ConversionCase kConversionCases[] = {
    {"TopAtOrigin", Plane(CString(u"Top"), Matrix33(), P3D(), PlaneType::Construction), P3D(1, 2, 3), P3D(1, 2, 3)},
    // Rows (0,1,0), (-1,0,0), (0,0,1) and origin (10,0,0): R (w - o) = (w.y, -(w.x - 10), w.z).
    {"TurnedAboutZ",
     Plane(CString(u"Turned"), Matrix33(P3D(0, 1, 0), P3D(-1, 0, 0), P3D(0, 0, 1)), P3D(10, 0, 0), PlaneType::Construction),
     P3D(10, 5, 0), P3D(5, 0, 0)},
    // w - o = (2, 1, -5): x = 2, y = cos30 - 5 sin30, z = -sin30 - 5 cos30.
    {"TiltedAboutX", TiltedPlane(), P3D(2, 1, 0), P3D(2, kCos30 - 5 * kSin30, -kSin30 - 5 * kCos30)},
};

INSTANTIATE_TEST_SUITE_P(Planes, PlaneConversionTest, testing::ValuesIn(kConversionCases),
                         [](const testing::TestParamInfo<ConversionCase>& info) { return std::string(info.param.name); });

TEST_F(NewPartPlanesTest, StandardViewsConvertViewPointsToWorld) {
    p_3d world;
    // Front: rows (1,0,0), (0,0,1), (0,-1,0): world = 1 X + 2 Y + 3 Z.
    EXPECT_TRUE(view_to_world(p_3d{1, 2, 3}, ViewNo(2), world));
    ExpectNear(world, P3D(1, -3, 2));
    p_3d back;
    EXPECT_TRUE(world_to_view(world, ViewNo(2), back));
    ExpectNear(back, P3D(1, 2, 3));
    // Right: rows (0,1,0), (0,0,1), (1,0,0).
    ExpectNear(view_to_world_pt(p_3d{1, 2, 3}, 5), P3D(3, 1, 2));
    // From Front into Right: the world point (1, -3, 2) seen from the right is (-3, 2, 1).
    p_3d out;
    EXPECT_TRUE(view_to_view(p_3d{1, 2, 3}, 2, 5, out));
    ExpectNear(out, P3D(-3, 2, 1));
}

TEST_F(NewPartPlanesTest, AMissingViewLeavesThePointAndAnswersFalse) {
    p_3d world{};
    EXPECT_FALSE(view_to_world(p_3d{1, 2, 3}, ViewNo(40), world));
    ExpectNear(world, P3D(1, 2, 3));
    p_3d same = {4, 5, 6};
    EXPECT_FALSE(view_to_view(same, 2, 40, same));
    ExpectNear(same, P3D(4, 5, 6));
    EXPECT_TRUE(view_to_world(p_3d{1, 2, 3}, ViewNo(0), world)) << "view 0 is the world";
    ExpectNear(world, P3D(1, 2, 3));
}

// A plane origin that is not finite never enters the part: a plane added with one is refused, a
// stored plane keeps its own origin, and the transcript says why.
TEST_F(NewPartPlanesTest, APlaneOriginThatIsNotFiniteIsRefused) {
    MastercamPlanes& planes = Cnc::Globals::Planes::GetPlanes();
    Plane* stored = planes.Add(TiltedPlane(), true);
    ASSERT_NE(stored, nullptr);
    const size_t count = planes.GetPlanePtrs(false).size();
    const P3D bad[] = {{std::nan(""), 0, 0}, {0, HUGE_VAL, 0}, {0, 0, -HUGE_VAL}};
    for (const P3D& origin : bad) {
        camhost::ClearTranscript();
        const Plane plane(CString(u"Far"), TiltedPlane().GetMatrix33(), origin, PlaneType::Construction);
        EXPECT_EQ(planes.Add(plane, true), nullptr);
        EXPECT_TRUE(kelvotest::TranscriptHas("the plane \"Far\" is not added: its origin")) << kelvotest::TranscriptText();
        EXPECT_EQ(planes.GetPlanePtrs(false).size(), count);

        EXPECT_FALSE(stored->SetOriginPoint(origin));
        ExpectNear(stored->GetOriginPoint(), P3D(0, 0, 5));
        EXPECT_TRUE(kelvotest::TranscriptHas(": the origin (")) << kelvotest::TranscriptText();
    }
}

TEST(ViewNoTest, KeepsValuesFromMinusEightUp) {
    EXPECT_EQ(ViewNo(-9).Get(), 0);
    EXPECT_EQ(ViewNo(-8).Get(), -8);
    EXPECT_EQ(ViewNo(12).Get(), 12);
}

TEST(Matrix33Test, RotateAboutOwnZTurnsXTowardsY) {
    Matrix33 m;
    m.RotateAboutAxis(2, 90.0);
    ExpectNear(m.GetRow(0), P3D(0, 1, 0));
    ExpectNear(m.GetRow(1), P3D(-1, 0, 0));
    ExpectNear(m.GetRow(2), P3D(0, 0, 1));
    // About the own X axis of Front (X = world X): Y (0,0,1) turns towards Z (0,-1,0).
    Matrix33 front(P3D(1, 0, 0), P3D(0, 0, 1), P3D(0, -1, 0));
    front.RotateAboutAxis(0, 90.0);
    ExpectNear(front.GetRow(1), P3D(0, -1, 0));
    ExpectNear(front.GetRow(2), P3D(0, 0, -1));
    EXPECT_TRUE(front.IsOrthonormal());
}

TEST(P3DTest, AngleBetweenVectors) {
    EXPECT_NEAR(P3D(0, 0, 1).v_angle_3D(P3D(1, 0, 0)), M_PI / 2, 1e-15);
    EXPECT_NEAR(P3D(0, 0, 2).v_angle_3D(P3D(0, 0, -1)), M_PI, 1e-15);
    EXPECT_NEAR(P3D(1, 1, 0).v_angle_3D(P3D(1, 0, 0)), M_PI / 4, 1e-15);
}

TEST(PlaneTest, DirectionConstructorMakesRightHandedAxesAroundTheDirection) {
    for (const P3D& direction : {P3D(0, 0, 3), P3D(0, 0, -1), P3D(1, 2, 2), P3D(0, 1, 0)}) {
        int result = -1;
        const Plane plane(direction, PlaneType::Tool, result, true);
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(plane.GetMatrix33().IsOrthonormal());
        ExpectNear(plane[2], direction.Normalized());
        EXPECT_EQ(plane.GetType(), PlaneType::Tool);
    }
    int result = 0;
    Plane none(P3D(), PlaneType::Tool, result, true);
    EXPECT_EQ(result, 1);
}

TEST_F(PlanesTest, PlanesOfThePartByIdAndOrder) {
    MastercamPlanes& planes = Cnc::Globals::Planes::GetPlanes();
    const std::vector<Plane*> list = planes.GetPlanePtrs(false);
    ASSERT_EQ(list.size(), 8u);
    EXPECT_EQ(list[0]->GetName(), CString(u"Top"));
    EXPECT_EQ(list[7]->GetName(), CString(u"Turned"));
    EXPECT_EQ(list[7]->GetShortID(), 8);
    EXPECT_EQ(list[7]->GetViewNo(), 8);
    EXPECT_EQ(list[7]->GetComment(), CString(u"top turned a quarter"));
    EXPECT_EQ(planes.GetPlanePtrByID(8), list[7]);
    EXPECT_EQ(planes.GetPlanePtrByID(99), nullptr);
    EXPECT_EQ(planes.GetActivePlaneName(PlaneType::WorkOffset, false), CString(u"Turned"));
    EXPECT_EQ(planes.GetActivePlaneName(PlaneType::WorkOffset, true), CString(u"Turned (8)"));
    EXPECT_EQ(planes.GetActiveName(PlaneType::Construction), CString(u"Top"));
    EXPECT_EQ(planes.FindPlane(list[7]->GetMatrix33()), list[7]);
}

TEST_F(PlanesTest, ActivePlaneRelativeToTheWorkOffset) {
    MastercamPlanes& planes = Cnc::Globals::Planes::GetPlanes();
    // Tool plane Top, work offset "Turned" (rows (0,1,0), (-1,0,0), (0,0,1), origin (10,0,0)).
    const Plane world = planes.GetActivePlane(PlaneType::Tool, false);
    ExpectNear(world[0], P3D(1, 0, 0));
    const Plane relative = planes.GetActivePlane(PlaneType::Tool, true);
    ExpectNear(relative[0], P3D(0, -1, 0));
    ExpectNear(relative[1], P3D(1, 0, 0));
    ExpectNear(relative[2], P3D(0, 0, 1));
    ExpectNear(relative.GetOriginPoint(), P3D(0, 10, 0));
}

TEST_F(NewPartPlanesTest, AddedPlaneGetsAnIdAndAViewAndCanBeActivated) {
    MastercamPlanes& planes = Cnc::Globals::Planes::GetPlanes();
    int result = 0;
    Plane made(P3D(0, 1, 1), PlaneType::Tool, result, true);
    made.SetName(CString(u"Made"));
    EXPECT_TRUE(made.SetComment(CString(u"A+45")).IsEmpty());
    made.SetOriginPoint(P3D(1, 2, 3));
    Plane* stored = planes.Add(made, true);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->GetID(), 8);
    EXPECT_EQ(stored->GetViewNo(), 8);
    EXPECT_TRUE(camhost::CurrentPart().IsChanged());
    ASSERT_NE(planes.GetView(8), nullptr);

    View* view = planes.FindViewK(P3D(0, 2, 2), true, true, false, false, 1e-12);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(planes.FindPlane(view->GetMatrix33()), stored);
    EXPECT_EQ(planes.FindViewK(P3D(0, -1, -1), true, true, false, false, 1e-12), nullptr);
    EXPECT_EQ(planes.FindViewK(P3D(0, -1, -1), true, true, true, false, 1e-12), view);
    EXPECT_EQ(planes.FindViewK(P3D(0, 0, 1), false, true, false, false, 1e-12), nullptr) << "Top is a standard view";

    EXPECT_TRUE(planes.SetActivePlane(PlaneType::Tool, stored->GetID()));
    EXPECT_TRUE(planes.SetActivePlane(PlaneType::Construction, PlaneType::Tool));
    EXPECT_EQ(planes.GetActivePlaneID(PlaneType::Construction), 8);
    EXPECT_EQ(planes.GetActiveViewNo(PlaneType::Construction), 8);
    EXPECT_FALSE(planes.SetActivePlane(PlaneType::Tool, 77));
    EXPECT_EQ(planes.GetActivePlaneID(PlaneType::Tool), 8);
}

// Back to a new part's planes, the part's own planes and views are no longer found by number.
TEST_F(NewPartPlanesTest, PlanesAndViewsByNumberFollowAReset) {
    MastercamPlanes& planes = Cnc::Globals::Planes::GetPlanes();
    int result = 0;
    ASSERT_NE(planes.Add(Plane(P3D(0, 1, 1), PlaneType::Tool, result, true), true), nullptr);
    ASSERT_TRUE(planes.AddView(-3, Matrix33(P3D(0, 1, 0), P3D(-1, 0, 0), P3D(0, 0, 1)), CString()));
    planes.Reset();
    EXPECT_EQ(planes.GetPlanePtrByID(8), nullptr);
    EXPECT_EQ(planes.GetView(8), nullptr);
    EXPECT_EQ(planes.GetView(-3), nullptr);
    for (int number = 1; number <= 7; ++number) {
        ASSERT_NE(planes.GetPlanePtrByID(number), nullptr);
        EXPECT_EQ(planes.GetPlanePtrByID(number)->GetID(), number);
        ASSERT_NE(planes.GetView(number), nullptr);
        EXPECT_EQ(planes.GetView(number)->GetID(), number);
    }
    Plane* again = planes.Add(Plane(P3D(1, 0, 1), PlaneType::Tool, result, true), true);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(planes.GetPlanePtrByID(again->GetID()), again);
    EXPECT_EQ(planes.GetView(again->GetViewNo())->GetID(), again->GetViewNo());
}

TEST_F(NewPartPlanesTest, GetViewNoFindsOrMakesTheViewOfAnOrientation) {
    MastercamPlanes& planes = Cnc::Globals::Planes::GetPlanes();
    Matrix33 turned;
    turned.RotateAboutAxis(2, 90.0);
    EXPECT_EQ(planes.GetViewNo(Matrix33(P3D(1, 0, 0), P3D(0, 0, 1), P3D(0, -1, 0)), false), 2);
    EXPECT_EQ(planes.GetViewNo(turned, false), -99);
    const int made = planes.GetViewNo(turned, true);
    EXPECT_EQ(made, 8);
    EXPECT_EQ(planes.GetViewNo(turned, false), made);
}

// Each id from 1 to 10 finds the first plane of the part's order that holds it, and each number the
// first view of the list (in number order, views of one number in the order they were added),
// looked up from 10 down and again from 1 up; activating a plane and converting through a view
// work for what is found alone.
void ExpectPlanesAndViewsFoundAtTheFirstThatHoldsThem(MastercamPlanes& planes) {
    const std::vector<Plane*> list = planes.GetPlanePtrs(false);
    const std::vector<View*> views = planes.GetViews();
    for (int i = 0; i < 20; ++i) {
        const int id = i < 10 ? 10 - i : i - 9;
        const auto plane = std::find_if(list.begin(), list.end(), [id](const Plane* p) { return p->GetID() == id; });
        const auto view = std::find_if(views.begin(), views.end(), [id](const View* v) { return v->GetID() == id; });
        EXPECT_EQ(planes.GetPlanePtrByID(id), plane == list.end() ? nullptr : *plane) << "plane " << id;
        EXPECT_EQ(planes.GetView(id), view == views.end() ? nullptr : *view) << "view " << id;
        EXPECT_EQ(planes.SetActivePlane(PlaneType::Construction, id), plane != list.end()) << "plane " << id;
        p_3d world;
        EXPECT_EQ(view_to_world(p_3d{1, 2, 3}, ViewNo(id), world), view != views.end()) << "view " << id;
    }
    planes.SetActivePlane(PlaneType::Construction, 1);
}

// The part hands its planes and views out to be written: one copied over another, or two swapped,
// are found by the id or number they then hold, whether they were looked up before or not. An
// undo step that added plane and view 9 takes back whatever holds 9 then, and leaves nothing of
// what it removed to be found. Plane and view 8 come before the step.
TEST_F(NewPartPlanesTest, PlanesAndViewsWrittenOverInPlaceAreFoundByWhatTheyHoldAlsoAfterAnUndo) {
    struct History {
        const char* what;
        std::function<void(MastercamPlanes&)> steps;
        std::vector<int> planes, views;                    // ids after the steps (views in number order)
        std::vector<int> planesAfterUndo, viewsAfterUndo;  // beyond the standard 1 to 7
    };
    const std::vector<History> histories = {
        {"9 copied over 8", [](MastercamPlanes& p) {
             *p.GetPlanePtrByID(8) = *p.GetPlanePtrByID(9);
             *p.GetView(8) = *p.GetView(9);
         },
         {9, 9}, {9, 9}, {}, {}},
        {"plane 9 copied over plane 8", [](MastercamPlanes& p) { *p.GetPlanePtrByID(8) = *p.GetPlanePtrByID(9); },
         {9, 9}, {8, 9}, {}, {8}},
        {"8 and 9 swapped", [](MastercamPlanes& p) {
             std::swap(*p.GetPlanePtrByID(8), *p.GetPlanePtrByID(9));
             std::swap(*p.GetView(8), *p.GetView(9));
         },
         {9, 8}, {8, 9}, {8}, {8}},
    };
    auto beyondStandard = [](const auto& items) {
        std::vector<int> ids;
        for (const auto* item : items)
            if (item->GetID() > 7) ids.push_back(item->GetID());
        return ids;
    };
    for (const History& h : histories) {
        for (bool lookedUpBefore : {false, true}) {
            SCOPED_TRACE(testing::Message() << h.what << (lookedUpBefore ? ", looked up before" : ""));
            camhost::NewPart();
            MastercamPlanes& planes = Cnc::Globals::Planes::GetPlanes();
            ASSERT_NE(planes.Add(TiltedPlane(), true), nullptr);
            camhost::CurrentPart().UndoStart();
            int result = 0;
            Plane* nine = planes.Add(Plane(P3D(1, 0, 1), PlaneType::Tool, result, true), true);
            camhost::CurrentPart().UndoCommit();
            ASSERT_NE(nine, nullptr);
            ASSERT_EQ(nine->GetID(), 9);
            ASSERT_EQ(nine->GetViewNo(), 9);
            if (lookedUpBefore) ExpectPlanesAndViewsFoundAtTheFirstThatHoldsThem(planes);

            h.steps(planes);
            EXPECT_EQ(beyondStandard(planes.GetPlanePtrs(false)), h.planes);
            EXPECT_EQ(beyondStandard(planes.GetViews()), h.views);
            ExpectPlanesAndViewsFoundAtTheFirstThatHoldsThem(planes);

            ASSERT_TRUE(camhost::CurrentPart().UndoLastStep());
            EXPECT_EQ(beyondStandard(planes.GetPlanePtrs(false)), h.planesAfterUndo);
            EXPECT_EQ(beyondStandard(planes.GetViews()), h.viewsAfterUndo);
            ExpectPlanesAndViewsFoundAtTheFirstThatHoldsThem(planes);
        }
    }
}

// A part file may hold view and plane 32767, the largest the file takes; a new plane in a new
// orientation then gets a free id and view number, and the part saved opens again.
TEST_F(NewPartPlanesTest, NewPlanesAndViewsTakeFreeNumbersOnceTheLargestIsUsed) {
    const std::string dir = kelvotest::TempDir("planes-largest");
    kelvotest::WriteText(dir + "/largest.kpart", R"({"format": "kelvo-part", "version": 1, "units": "mm",
        "views": [{"number": 32767, "name": "Last", "matrix": [[0, 1, 0], [-1, 0, 0], [0, 0, 1]]}],
        "planes": [{"id": 32767, "name": "Last", "view": 32767}]})");
    ASSERT_TRUE(camhost::LoadPartFile(dir + "/largest.kpart"));
    MastercamPlanes& planes = Cnc::Globals::Planes::GetPlanes();
    Plane* stored = planes.Add(TiltedPlane(), true);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->GetID(), 8);
    EXPECT_EQ(stored->GetViewNo(), 8);
    ASSERT_NE(planes.GetView(8), nullptr);
    EXPECT_TRUE(planes.GetView(8)->GetMatrix33().IsEqual(TiltedPlane().GetMatrix33(), 1e-12));

    const camhost::PartFileResult saved = camhost::SavePartFile(dir + "/again.kpart");
    ASSERT_TRUE(saved) << saved.description;
    const camhost::PartFileResult opened = camhost::LoadPartFile(dir + "/again.kpart");
    ASSERT_TRUE(opened) << opened.description;
    EXPECT_NE(Cnc::Globals::Planes::GetPlanes().GetPlanePtrByID(8), nullptr);
}

}  // namespace
