// The part file: round trip, malformed and incomplete files, geo_filename, merging, OpenFile.
#include <cmath>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cam_planes.h"
#include "part_fixture.h"

using namespace parttest;
using camhost::PartFileStatus;

namespace {

using kelvotest::ReadText;
using kelvotest::WriteText;

// Converts the host's UTF-16 geo_filename global to UTF-8 so tests can compare it with std::string
// paths. It is empty after camhost::NewPart and holds the absolute path after a load or a save.
std::string Geo() { return KelvoUtf16ToUtf8(geo_filename); }

// Everything the part file keeps of an entity, as comparable text.
std::string Describe(const ent& e) {
    // Seventeen significant digits are enough to tell any two different doubles apart, so a value
    // that changes in a save and load shows up as a different string instead of rounding to the
    // same text.
    std::ostringstream s;
    s.precision(17);
    s << e.id << ' ' << e.kind << ' ' << e.level << ' ' << int(e.color) << ' ' << int(e.flag) << ' ' << e.sub_kind << ' '
      << e.attrib << ':';
    // After the colon each known kind adds a chosen set of its geometry fields. Any other kind is
    // described by the header fields alone.
    switch (e.kind) {
    case ENT_POINT: s << e.u.pt.x << ',' << e.u.pt.y << ',' << e.u.pt.z; break;
    case ENT_LINE: s << e.u.li.ep1.x << ',' << e.u.li.ep2.x << ',' << e.u.li.ep2.y; break;
    case ENT_ARC:
        s << e.u.ar.c.x << ',' << e.u.ar.c.y << ',' << e.u.ar.c.z << ',' << e.u.ar.r << ',' << e.u.ar.sa << ','
          << e.u.ar.sw << ',' << e.u.ar.view << ',' << e.u.ar.ep2.x;
        break;
    case ENT_SPLINE:
        // Reads points[1] and, for meshes, vertices[2], so a described spline needs at least two
        // control points and a described mesh at least three vertices.
        s << e.u.sp.curve->degree << ',' << e.u.sp.curve->points.size() << ',' << e.u.sp.curve->knots.size() << ','
          << e.u.sp.curve->points[1].y;
        break;
    case ENT_MESH:
        s << e.u.mesh.mesh->vertices.size() << ',' << e.u.mesh.mesh->triangles.size() << ',' << e.u.mesh.mesh->vertices[2].y;
        break;
    }
    return s.str();
}

// Snapshots the whole open part as lines in a fixed order: entities in list order, levels, planes,
// the active plane ids, data blocks, colour table entry 20, then units, tolerance, construction
// depth and the current colour and level. Two snapshots compared with EXPECT_EQ show either that a
// load rebuilt the same part or that a failed load changed nothing.
std::vector<std::string> DescribePart() {
    std::vector<std::string> out;
    for (DB_LIST_ENT* n = Cnc::Globals::Database::DbStart(); n; n = n->next) out.push_back(Describe(*n->eptr));
    for (const auto& [number, level] : camhost::CurrentPart().Levels())
        out.push_back("level " + std::to_string(number) + ' ' + KelvoUtf16ToUtf8(level.name) + (level.visible ? " shown" : " hidden"));
    for (const Plane* p : Cnc::Globals::Planes::GetPlanes().GetPlanePtrs(false))
        out.push_back("plane " + std::to_string(p->GetID()) + ' ' + p->GetName().ToUtf8() + ' ' + std::to_string(p->GetViewNo()) +
                      ' ' + std::to_string(p->GetOriginPoint().x));
    // Casts 0 to 3 to PlaneType, so the snapshot covers the active id of the first four plane
    // types.
    for (int t = 0; t < 4; ++t)
        out.push_back("active " + std::to_string(Cnc::Globals::Planes::GetPlanes().GetActivePlaneID(static_cast<PlaneType>(t))));
    // The block's bytes are appended as raw chars, so binary blocks compare byte for byte.
    for (const auto& [guid, data] : camhost::CurrentPart().DataBlocks()) out.push_back(guid + ' ' + std::string(data.begin(), data.end()));
    out.push_back("colour " + std::to_string(Cnc::GetColorTableManager().GetColor(20)));
    out.push_back("units " + std::to_string(IsMetric()) + " tol " + std::to_string(tol) + " depth " + std::to_string(constr_depth) +
                  " current " + std::to_string(main_color) + '/' + std::to_string(main_level));
    return out;
}

using PartFileTest = ElectrodePartTest;
using NewPartFileTest = NewPartTest;

// The fixture has already loaded electrodes.kpart. geo_filename holds the absolute form of the
// path, and a part that has just been loaded is not marked changed.
TEST_F(PartFileTest, LoadSetsGeoFilenameAndTheGlobals) {
    EXPECT_EQ(Geo(), std::filesystem::absolute(FixturePath("electrodes.kpart")).string());
    EXPECT_DOUBLE_EQ(tol, 0.001);
    EXPECT_DOUBLE_EQ(constr_depth, 2.5);
    EXPECT_EQ(main_color, 12);
    EXPECT_EQ(main_level, 10);
    EXPECT_TRUE(IsMetric());
    EXPECT_FALSE(camhost::CurrentPart().IsChanged());
}

// Snapshot, save, clear with NewPart, load the saved copy, and compare snapshots. The save also
// moves geo_filename to the new path.
TEST_F(PartFileTest, SaveAndLoadGiveTheSamePart) {
    const std::vector<std::string> before = DescribePart();
    const std::string saved = kelvotest::TempDir("roundtrip") + "/copy.kpart";
    const camhost::PartFileResult s = camhost::SavePartFile(saved);
    ASSERT_TRUE(s) << s.description;
    EXPECT_EQ(Geo(), saved);

    // NewPart clears geo_filename, so after the load it can only hold the loaded path.
    camhost::NewPart();
    EXPECT_TRUE(Geo().empty());
    const camhost::PartFileResult l = camhost::LoadPartFile(saved);
    ASSERT_TRUE(l) << l.description;
    EXPECT_EQ(DescribePart(), before);

    // A second save of the loaded part writes the same bytes.
    const std::string again = kelvotest::TempDir("roundtrip2") + "/copy.kpart";
    ASSERT_TRUE(camhost::SavePartFile(again));
    EXPECT_EQ(ReadText(again), ReadText(saved));
}

// A number that is not finite, written through a record the host handed out (a plane copied over a
// stored one, an entity written through its node), cannot go into the file and come back: the save
// says which field holds it and leaves the file as it was; with the record mended, the save goes on.
TEST_F(PartFileTest, ASaveOfANumberThatIsNotFiniteLeavesTheFileAsItWas) {
    // The baseline is written before anything is spoiled, so each failed save can be checked
    // against unchanged bytes.
    const std::string saved = kelvotest::TempDir("not-finite") + "/part.kpart";
    ASSERT_TRUE(camhost::SavePartFile(saved));
    const std::string before = ReadText(saved);
    MastercamPlanes& planes = Cnc::Globals::Planes::GetPlanes();
    DB_LIST_ENT* line = nullptr;
    for (DB_LIST_ENT* n = camhost::CurrentPart().Head(); n && !line; n = n->next)
        if (n->eptr->kind == ENT_LINE) line = n;
    ASSERT_NE(line, nullptr);
    // Each case's spoil lambda changes one record and returns a mend lambda that holds the kept
    // value, so the loop restores the part before the next case runs.
    const struct {
        const char* name;
        std::function<std::function<void()>()> spoil;  // spoils a record, answers what mends it
        const char* field;
    } cases[] = {
        {"a plane copied over a stored one",
         [&]() -> std::function<void()> {
             Plane* stored = planes.GetPlanePtrByID(1);
             const Plane kept = *stored;
             *stored = Plane(kept.GetName(), kept.GetMatrix33(), P3D(0, std::nan(""), 0), kept.GetType());
             return [stored, kept] { *stored = kept; };
         },
         "planes["},
        {"an entity written through its node",
         [&]() -> std::function<void()> {
             const double kept = line->eptr->u.li.ep2.y;
             // HUGE_VAL is positive infinity on IEEE doubles. It goes straight into the entity
             // through its list node, bypassing any host setter.
             line->eptr->u.li.ep2.y = HUGE_VAL;
             // Captures the node pointer by reference and the old coordinate by value. line stays
             // valid because nothing is added or removed between spoiling and mending.
             return [&, kept] { line->eptr->u.li.ep2.y = kept; };
         },
         "entities["},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::function<void()> mend = c.spoil();
        const camhost::PartFileResult r = camhost::SavePartFile(saved);
        EXPECT_EQ(r.status, PartFileStatus::CannotWrite);
        // Only the field path prefix after ": " is checked ("planes[" or "entities["), not the
        // index within it.
        EXPECT_NE(r.description.find(std::string(": ") + c.field), std::string::npos) << r.description;
        EXPECT_NE(r.description.find("holds a value that is not finite; the file is not written"), std::string::npos)
            << r.description;
        // A refused save leaves the file's bytes as they were. Once mended, the part equals the
        // one that wrote the baseline, so the next save gives the same bytes again.
        EXPECT_EQ(ReadText(saved), before);
        mend();
        ASSERT_TRUE(camhost::SavePartFile(saved));
        EXPECT_EQ(ReadText(saved), before);
    }
}

// Searches the raw saved text, so the expected strings also check the JSON escaping: the quotes
// and newline of the readable block appear as \" and \n, and the binary block appears under
// "base64".
TEST_F(PartFileTest, SavedFileKeepsReadableBlocksAsTextAndBinaryOnesAsBase64) {
    const std::string saved = kelvotest::TempDir("blocks") + "/blocks.kpart";
    ASSERT_TRUE(camhost::SavePartFile(saved));
    const std::string text = ReadText(saved);
    EXPECT_NE(text.find("\"text\": \"<?xml version=\\\"1.0\\\"?>\\n<settings precision=\\\"4\\\" />\\n\""), std::string::npos);
    EXPECT_NE(text.find("\"base64\": \"AAEC//4=\""), std::string::npos);
}

TEST_F(PartFileTest, MalformedFileIsReportedWithPositionAndLeavesThePart) {
    const std::vector<std::string> before = DescribePart();
    const std::string geo = Geo();
    const std::string path = FixturePath("malformed.kpart");
    const camhost::PartFileResult r = camhost::LoadPartFile(path);
    EXPECT_EQ(r.status, PartFileStatus::ParseError);
    // Line 4 lacks its comma; the parser stops at the string that follows on line 5.
    EXPECT_EQ(r.line, 5);
    EXPECT_EQ(r.column, 12);
    // rfind with position 0 can only match at index 0, so this is a prefix check.
    EXPECT_EQ(r.description.rfind(path + ":5:12: ", 0), 0u) << r.description;
    EXPECT_EQ(DescribePart(), before);
    EXPECT_EQ(Geo(), geo);
}

TEST_F(PartFileTest, NumberBeyondADoubleIsAParseErrorWithItsPosition) {
    struct Case {
        const char* text;
        int line, column;
    };
    const Case cases[] = {
        {"{\"format\": \"kelvo-part\", \"version\": 1, \"units\": \"mm\", \"tolerance\": 1e400}", 1, 72},
        {"{\"format\": \"kelvo-part\", \"version\": 1, \"units\": \"mm\",\n \"entities\": [{\"point\": [-1e999, 0, 0]}]}", 2, 31},
    };
    const std::string path = kelvotest::TempDir("overflow") + "/big.kpart";
    const std::vector<std::string> before = DescribePart();
    for (const Case& c : cases) {
        WriteText(path, c.text);
        const camhost::PartFileResult r = camhost::LoadPartFile(path);
        EXPECT_EQ(r.status, PartFileStatus::ParseError) << c.text;
        EXPECT_EQ(r.line, c.line) << c.text;
        EXPECT_EQ(r.column, c.column) << c.text;
        EXPECT_NE(r.description.find(": number overflow parsing '"), std::string::npos) << r.description;
        EXPECT_EQ(DescribePart(), before);
    }
}

// Seven is the electrode fixture's entity count, so a file that cannot be opened leaves the loaded
// part in place.
TEST_F(PartFileTest, MissingFileCannotBeOpened) {
    const camhost::PartFileResult r = camhost::LoadPartFile(FixturePath("no-such-part.kpart"));
    EXPECT_EQ(r.status, PartFileStatus::CannotOpen);
    EXPECT_NE(r.description.find("no-such-part.kpart"), std::string::npos);
    EXPECT_EQ(camhost::CurrentPart().EntityCount(), 7);
}

// One file that is valid JSON with a single wrong field. body is spliced in after "format" and
// "version" and before the closing brace.
struct BadFileCase {
    const char* name;
    const char* body;  // fields after format and version
    PartFileStatus status;
    const char* field;  // expected in the description
};

// Indices in the expected paths are positions in the JSON array, not entity ids: the arc without a
// radius is entities[1], and a duplicate id is reported at its second use. SkewViewMatrix's first
// two rows have a dot product of 1, so they are not perpendicular. The last case gives empty
// vertices, so any triangle index has nothing to name.
const BadFileCase kBadFiles[] = {
    {"MissingUnits", R"("entities": [])", PartFileStatus::BadField, "units: missing"},
    {"WrongUnits", R"("units": "cm")", PartFileStatus::BadField, "units: must be"},
    {"ArcWithoutRadius",
     R"("units": "mm", "entities": [{"id": 1, "kind": "point", "level": 1, "point": [0, 0, 0]},
        {"id": 2, "kind": "arc", "level": 1, "centre": [0, 0, 0], "start_angle": 0, "sweep": 1, "view": 1}])",
     PartFileStatus::BadField, "entities[1].radius: missing"},
    {"PointWithTwoCoordinates", R"("units": "mm", "entities": [{"id": 1, "kind": "point", "level": 1, "point": [0, 0]}])",
     PartFileStatus::BadField, "entities[0].point: must be an array of 3 numbers"},
    {"DuplicateId",
     R"("units": "mm", "entities": [{"id": 3, "kind": "point", "level": 1, "point": [0, 0, 0]},
        {"id": 3, "kind": "point", "level": 1, "point": [1, 0, 0]}])",
     PartFileStatus::BadField, "entities[1].id: id 3 is used twice"},
    {"UnknownKind", R"("units": "mm", "entities": [{"id": 1, "kind": "circle", "level": 1}])", PartFileStatus::BadField,
     "entities[0].kind"},
    {"ArcInAMissingView",
     R"("units": "mm", "entities": [{"id": 1, "kind": "arc", "level": 1, "centre": [0, 0, 0], "radius": 1,
        "start_angle": 0, "sweep": 1, "view": 12}])",
     PartFileStatus::BadField, "entities[0].view: view 12 is not in the part"},
    {"SkewViewMatrix", R"("units": "mm", "views": [{"number": 8, "matrix": [[1, 0, 0], [1, 1, 0], [0, 0, 1]]}])",
     PartFileStatus::BadField, "views[0].matrix"},
    {"ActivePlaneZero", R"("units": "mm", "active_planes": {"tool": 0})", PartFileStatus::BadField,
     "active_planes.tool: must lie from 1 to 32767"},
    {"ViewNumberZero", R"("units": "mm", "views": [{"number": 0, "matrix": [[1, 0, 0], [0, 1, 0], [0, 0, 1]]}])",
     PartFileStatus::BadField, "views[0].number: must be 1 and up or -8 to -1"},
    {"PlaneInAMissingViewWithoutItsOwnOrientation", R"("units": "mm", "planes": [{"id": 8, "name": "P", "view": 9}])",
     PartFileStatus::BadField, "planes[0].view: view 9 is not in the part"},
    {"BadGuid", R"("units": "mm", "data_blocks": [{"guid": "15D0DBB1", "text": ""}])", PartFileStatus::BadField,
     "data_blocks[0].guid"},
    {"BadBase64", R"("units": "mm", "data_blocks": [{"guid": "{15D0DBB1-22FB-4362-B2E9-7D3EE2BBA652}", "base64": "A*=="}])",
     PartFileStatus::BadField, "data_blocks[0].base64: must be base64"},
    {"MeshNamesMissingVertex",
     R"("units": "mm", "entities": [{"id": 1, "kind": "mesh", "level": 1, "vertices": "", "triangles": "AAAAAAEAAAACAAAA"}])",
     PartFileStatus::BadField, "entities[0].triangles: names vertex 0, which is missing"},
};

// Runs on the electrode fixture so the before snapshot is a full part, and a load that
// half-replaced it would be caught.
class BadPartFileTest : public ElectrodePartTest, public testing::WithParamInterface<BadFileCase> {};

TEST_P(BadPartFileTest, NamesTheFieldAndLeavesThePart) {
    const std::string path = kelvotest::TempDir(GetParam().name) + "/bad.kpart";
    // Builds the file by wrapping the case's body as '{"format": "kelvo-part", "version": 1, ' +
    // body + '}'.
    WriteText(path, std::string("{\"format\": \"kelvo-part\", \"version\": 1, ") + GetParam().body + "}");
    const std::vector<std::string> before = DescribePart();
    const camhost::PartFileResult r = camhost::LoadPartFile(path);
    EXPECT_EQ(r.status, GetParam().status);
    // Field errors start with "path: " and no line or column, unlike the parse errors above.
    EXPECT_EQ(r.description.rfind(path + ": ", 0), 0u) << r.description;
    EXPECT_NE(r.description.find(GetParam().field), std::string::npos) << r.description;
    EXPECT_EQ(DescribePart(), before);
}

// The name generator uses each case's name field, which gtest requires to hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, BadPartFileTest, testing::ValuesIn(kBadFiles),
                         [](const testing::TestParamInfo<BadFileCase>& info) { return std::string(info.param.name); });

// A newer version number gets its own status, UnsupportedVersion. A foreign format string is a
// BadField that names "format" and the value it must have.
TEST_F(NewPartFileTest, NewerVersionAndWrongFormatAreRefused) {
    const std::string dir = kelvotest::TempDir("versions");
    WriteText(dir + "/v2.kpart", R"({"format": "kelvo-part", "version": 2, "units": "mm"})");
    WriteText(dir + "/other.kpart", R"({"format": "something", "version": 1, "units": "mm"})");
    EXPECT_EQ(camhost::LoadPartFile(dir + "/v2.kpart").status, PartFileStatus::UnsupportedVersion);
    const camhost::PartFileResult other = camhost::LoadPartFile(dir + "/other.kpart");
    EXPECT_EQ(other.status, PartFileStatus::BadField);
    EXPECT_NE(other.description.find("format: must be \"kelvo-part\""), std::string::npos) << other.description;
}

// A file with nothing past its units yields inch units, only level 1 visible, seven planes, view 1
// active for GraphicsView and no entities.
TEST_F(NewPartFileTest, MinimalFileGivesANewPartsDefaults) {
    const std::string path = kelvotest::TempDir("minimal") + "/inch.kpart";
    WriteText(path, R"({"format": "kelvo-part", "version": 1, "units": "inch"})");
    ASSERT_TRUE(camhost::LoadPartFile(path));
    EXPECT_FALSE(IsMetric());
    EXPECT_EQ(get_visible_levels(), std::vector<int>{1});
    EXPECT_EQ(Cnc::Globals::Planes::GetPlanes().GetPlanePtrs(false).size(), 7u);
    EXPECT_EQ(Cnc::Globals::Planes::GetPlanes().GetActivePlaneID(PlaneType::GraphicsView), 1);
    EXPECT_EQ(camhost::CurrentPart().EntityCount(), 0);
}

// A NUL in a text of the part file ends the text there, for every reader of the name alike: the
// level's name, a plane's name and comment, and so the saved file too.
TEST_F(NewPartFileTest, ATextHoldingANulEndsThere) {
    const std::string dir = kelvotest::TempDir("nul-names");
    WriteText(dir + "/nul.kpart", R"({"format": "kelvo-part", "version": 1, "units": "mm",
        "levels": [{"number": 1, "name": "E1\u0000x"}, {"number": 2, "name": "E2\u0000\u0000\u0000"},
                   {"number": 3, "name": "\u0000hidden"}, {"number": 4, "name": "E4"}],
        "planes": [{"id": 20, "view": 1, "name": "Side\u0000wall", "comment": "c\u0000d"}]})");
    ASSERT_TRUE(camhost::LoadPartFile(dir + "/nul.kpart"));
    struct Case {
        int level;
        const char* name;
    } cases[] = {{1, "E1"}, {2, "E2"}, {3, ""}, {4, "E4"}};
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass ? "saved and read again" : "read");
        for (const auto& c : cases) {
            SCOPED_TRACE(c.level);
            EXPECT_EQ(GetLevelName(c.level).ToUtf8(), c.name);
        }
        const Plane* plane = Cnc::Globals::Planes::GetPlanes().GetPlanePtrByID(20);
        ASSERT_TRUE(plane);
        EXPECT_EQ(plane->GetName().ToUtf8(), "Side");
        EXPECT_EQ(plane->GetComment().ToUtf8(), "c");
        if (pass == 0) {
            ASSERT_TRUE(camhost::SavePartFile(dir + "/saved.kpart"));
            EXPECT_EQ(ReadText(dir + "/saved.kpart").find("\\u0000"), std::string::npos);
            ASSERT_TRUE(camhost::LoadPartFile(dir + "/saved.kpart"));
        }
    }
}

// Only the path's length stands in the way, and the save is refused before the file is created, so
// geo_filename keeps the fixture's path.
TEST_F(PartFileTest, SaveToAPathTooLongForGeoFilenameWritesNothing) {
    // A folder that exists, so that only the length stands in the way.
    const std::string dir = kelvotest::TempDir("long") + "/" + std::string(200, 'd');
    std::filesystem::create_directory(dir);
    const std::string path = dir + "/" + std::string(60, 'p') + ".kpart";
    const camhost::PartFileResult r = camhost::SavePartFile(path);
    EXPECT_EQ(r.status, PartFileStatus::PathTooLong);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(Geo(), std::filesystem::absolute(FixturePath("electrodes.kpart")).string());
}

// Merging the fixture into itself doubles 7 entities to 14. The merged ids follow the part's
// highest id, so the file's fourth entity becomes 7 + 4 = 11. The arc keeps view 8 because the
// part already has that view. After UndoTransTerminate the test expects only ids 1 to 7, so the
// merge was recorded in the open transaction.
TEST_F(PartFileTest, MergeAddsEntitiesWithNewIdsAsOneUndoableChange) {
    UndoTransStart();
    ASSERT_TRUE(camhost::MergePartFile(FixturePath("electrodes.kpart")));
    EXPECT_EQ(camhost::CurrentPart().EntityCount(), 14);
    ent merged{};
    bool found = false;
    ASSERT_EQ(GetEntityByID(11, &merged, &found), 1);  // the file's entity 4 comes fourth, as 8 + 3
    EXPECT_EQ(merged.u.ar.view, 8) << "the part has the view's orientation already";
    EXPECT_EQ(merged.sub_kind, 5);
    UndoTransTerminate();
    EXPECT_EQ(ListIds(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
}

// 2147483647 is the largest int. Because the part already holds it, AddEntity returns nullptr with
// a reason, and a merge is refused with NoFreeIds before any entity is added.
TEST_F(NewPartFileTest, PartHoldingTheLargestIdTakesNoNewEntitiesAndRefusesAMerge) {
    const std::string path = kelvotest::TempDir("largest-id") + "/top.kpart";
    WriteText(path, R"({"format": "kelvo-part", "version": 1, "units": "mm",
        "entities": [{"id": 2147483647, "kind": "point", "level": 1, "point": [0, 0, 0]}]})");
    ASSERT_TRUE(camhost::LoadPartFile(path));
    std::string why;
    EXPECT_EQ(camhost::CurrentPart().AddEntity(Line(0, 0, 1, 1), false, &why), nullptr);
    EXPECT_EQ(why, "no entity id is free");
    const camhost::PartFileResult r = camhost::MergePartFile(path);
    EXPECT_EQ(r.status, PartFileStatus::NoFreeIds);
    EXPECT_EQ(ListIds(), std::vector<int>{2147483647});
}

// Without a chooser, OpenFile returns 0. With one, the chooser is started in the given folder, and
// a successful load returns 1, writes the loaded path back into folder and logs "opened part". A
// failed load returns -1, keeps the part and logs the error position.
TEST_F(NewPartFileTest, OpenFileLoadsTheChosenPart) {
    CString folder(u"/parts/");
    EXPECT_EQ(OpenFile(folder, nullptr, false), 0) << "nothing chosen without a chooser";

    std::u16string startedIn;
    camhost::SetPartFileChooser([&](const std::u16string& start, std::u16string& chosen) {
        startedIn = start;
        chosen = KelvoUtf8ToUtf16(FixturePath("electrodes.kpart"));
        return true;
    });
    EXPECT_EQ(OpenFile(folder, nullptr, false), 1);
    EXPECT_EQ(startedIn, u"/parts/");
    EXPECT_EQ(folder.ToUtf8(), Geo());
    EXPECT_EQ(camhost::CurrentPart().EntityCount(), 7);
    EXPECT_TRUE(kelvotest::TranscriptHas("opened part")) << kelvotest::TranscriptText();

    camhost::SetPartFileChooser([](const std::u16string&, std::u16string& chosen) {
        chosen = KelvoUtf8ToUtf16(FixturePath("malformed.kpart"));
        return true;
    });
    EXPECT_EQ(OpenFile(folder, nullptr, false), -1);
    EXPECT_EQ(camhost::CurrentPart().EntityCount(), 7);
    EXPECT_TRUE(kelvotest::TranscriptHas("malformed.kpart:5:12")) << kelvotest::TranscriptText();
    // Clears the chooser so later tests again run with none.
    camhost::SetPartFileChooser(nullptr);
}

}  // namespace
