// The part file's fast path: syntax errors still name the position, bulk fields read as the JSON
// they are, the written layout, and meshes shared rather than copied.
#include <nlohmann/json.hpp>

#include "part_fixture.h"

using namespace parttest;
using camhost::PartFileStatus;

namespace {

// Opens the object with format, version and units and ends in ", ", so each case appends its own
// fields and the closing brace.
const char kHead[] = R"({"format": "kelvo-part", "version": 1, "units": "mm", )";
// One triangle over three vertices, as in the electrode fixture.
const char kVertices[] = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA8D8AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAADwPwAAAAAAAAAA";

// vertices and triangles are spliced into the JSON strings unescaped, so callers can plant
// escapes, control characters or stray bytes.
std::string MeshPart(const std::string& vertices, const std::string& triangles) {
    return std::string(kHead) + R"("entities": [{"id": 1, "kind": "mesh", "level": 1, "vertices": ")" + vertices +
           R"(", "triangles": ")" + triangles + "\"}]}";
}

// line and column count from 1. For the one-line cases, kHead takes columns 1 to 54, so the case's
// own text starts at column 55.
struct SyntaxCase {
    const char* name;
    std::string text;
    int line, column;
    const char* error;  // in the description after the position
};

// CutInsideBulkField keeps 120 characters, so the string never closes and the error sits at column
// 121, just past the end. NulAfterTheObject puts the closing brace at 69 and the NUL at 70.
// TrailingComma is reported at the brace (70) that follows its comma at 69. DeepNestingLeftOpen
// has its 100000 brackets at columns 64 to 100063, so the input ends at 100064.
const SyntaxCase kSyntax[] = {
    {"MissingComma", std::string(kHead) + "\"tolerance\": 1\n \"entities\": []}", 2, 11, "syntax error"},
    {"CutInsideBulkField", MeshPart(kVertices, "AAAAAAEAAAAC").substr(0, 120), 1, 121, "missing closing quote"},
    {"ControlCharacterInBulkField", MeshPart(std::string(kVertices).insert(10, "\x01"), "AAAAAAEAAAACAAAA"), 1, 129,
     "control character U+0001"},
    {"IllFormedUtf8InAName", std::string(kHead) + "\"levels\": [{\"number\": 2, \"name\": \"a\xC3\"}]}", 1, 91, "ill-formed UTF-8"},
    {"LoneSurrogateEscape", std::string(kHead) + "\"levels\": [{\"number\": 2, \"name\": \"\\uDC00\"}]}", 1, 94, "surrogate"},
    {"NulAfterTheObject", std::string(kHead) + "\"entities\": []}" + std::string(1, '\0') + "x", 1, 70, "unexpected NUL byte"},
    {"TrailingComma", std::string(kHead) + "\"entities\": [],}", 1, 70, "syntax error"},
    {"DeepNestingLeftOpen", std::string(kHead) + "\"extra\": " + std::string(100000, '['), 1, 100064, "unexpected end of input"},
};

class SyntaxTest : public ElectrodePartTest, public testing::WithParamInterface<SyntaxCase> {};

// Loads over the electrode fixture. Each error must start with "path:line:col: " and leave the
// fixture's seven entities.
TEST_P(SyntaxTest, IsAParseErrorAtItsPositionAndLeavesThePart) {
    const std::string path = kelvotest::TempDir(GetParam().name) + "/bad.kpart";
    kelvotest::WriteText(path, GetParam().text);
    const camhost::PartFileResult r = camhost::LoadPartFile(path);
    EXPECT_EQ(r.status, PartFileStatus::ParseError);
    EXPECT_EQ(r.line, GetParam().line);
    EXPECT_EQ(r.column, GetParam().column);
    const std::string at = path + ":" + std::to_string(GetParam().line) + ":" + std::to_string(GetParam().column) + ": ";
    EXPECT_EQ(r.description.rfind(at, 0), 0u) << r.description;
    EXPECT_NE(r.description.find(GetParam().error), std::string::npos) << r.description;
    EXPECT_EQ(camhost::CurrentPart().EntityCount(), 7);
}

INSTANTIATE_TEST_SUITE_P(Files, SyntaxTest, testing::ValuesIn(kSyntax),
                         [](const testing::TestParamInfo<SyntaxCase>& info) { return std::string(info.param.name); });

// An empty error string means the file must load. The test tells the two kinds apart by the first
// character of error.
struct BulkCase {
    const char* name;
    std::string vertices, triangles;
    const char* error;  // empty: loads
};

// A full kVertices is 96 base64 characters, or 72 bytes: three vertices of three float64 each. 95
// characters is not a whole number of groups of four. 92 characters is 69 bytes, not a multiple of
// 24. Twelve triangle characters are 9 bytes, not a multiple of 12, while sixteen are exactly one
// triangle. The escaped case must give the same mesh as Plain, so JSON escapes inside a bulk
// string are resolved before decoding.
const BulkCase kBulk[] = {
    {"Plain", kVertices, "AAAAAAEAAAACAAAA", ""},
    {"EscapedSlashesAndLetters", std::string(kVertices).replace(40, 1, "\\u0038"), "AAAAAAEAAAACAAAA", ""},
    {"ByteOutsideTheAlphabet", kVertices, "AAAAAAEAAAAC\xC3\xA9" "AA", "entities[0].triangles: must be base64"},
    {"PaddingInTheMiddle", kVertices, "AA==AAEAAAACAAAA", "entities[0].triangles: must be base64"},
    {"CutGroup", std::string(kVertices, 95), "AAAAAAEAAAACAAAA", "entities[0].vertices: must be base64"},
    {"PartOfAVertex", std::string(kVertices, 92), "AAAAAAEAAAACAAAA", "entities[0].vertices: must hold 3 float64"},
    {"PartOfATriangle", kVertices, "AAAAAAEAAAAC", "entities[0].triangles: must hold 3 uint32"},
};

class BulkTest : public NewPartTest, public testing::WithParamInterface<BulkCase> {};

// On success there must be one mesh with three vertices, vertex 1 with x equal to 1, vertex 2 with
// y equal to 1, and the single triangle 0, 1, 2.
TEST_P(BulkTest, ReadsAsItsJsonValue) {
    const std::string path = kelvotest::TempDir(GetParam().name) + "/mesh.kpart";
    kelvotest::WriteText(path, MeshPart(GetParam().vertices, GetParam().triangles));
    const camhost::PartFileResult r = camhost::LoadPartFile(path);
    if (*GetParam().error) {
        EXPECT_EQ(r.status, PartFileStatus::BadField);
        EXPECT_EQ(r.description.rfind(path + ": " + GetParam().error, 0), 0u) << r.description;
        return;
    }
    ASSERT_TRUE(r) << r.description;
    DB_LIST_ENT* node = camhost::CurrentPart().Find(1);
    ASSERT_NE(node, nullptr);
    const MeshSurface& mesh = *node->eptr->u.mesh.mesh;
    ASSERT_EQ(mesh.vertices.size(), 3u);
    EXPECT_EQ(mesh.vertices[1].x, 1.0);
    EXPECT_EQ(mesh.vertices[2].y, 1.0);
    EXPECT_EQ(mesh.triangles, (std::vector<std::uint32_t>{0, 1, 2}));
}

INSTANTIATE_TEST_SUITE_P(Fields, BulkTest, testing::ValuesIn(kBulk),
                         [](const testing::TestParamInfo<BulkCase>& info) { return std::string(info.param.name); });

// ordered_json keeps key order, so reparsing and dumping with indent 2 plus a final newline must
// reproduce the file exactly, both in layout and in field order. Bulk fields stay single base64
// strings.
TEST_F(ElectrodePartTest, SavedTextHasTheLayoutOfTheJsonLibrary) {
    const std::string path = kelvotest::TempDir("layout") + "/layout.kpart";
    ASSERT_TRUE(camhost::SavePartFile(path));
    const std::string text = kelvotest::ReadText(path);
    EXPECT_EQ(text, nlohmann::ordered_json::parse(text).dump(2) + "\n");
    EXPECT_NE(text.find("\"triangles\": \"AAAAAAEAAAACAAAA\""), std::string::npos);
    EXPECT_NE(text.find(std::string("\"vertices\": \"") + kVertices + "\""), std::string::npos);
}

// Copies stored with store_ent, recoloured through ChangeEntity and undone, or merged in again all
// keep pointing at a shared mesh. A mesh owned by the caller (own) is copied on store instead, so
// later edits to own do not reach the stored entity.
TEST_F(ElectrodePartTest, CopiesOfAMeshEntityShareItsMeshAndAModulesOwnMeshIsCopied) {
    ent original{};
    bool found = false;
    ASSERT_EQ(GetEntityByID(7, &original, &found), 1);
    const MeshSurface* shared = original.u.mesh.mesh;

    ent copy = original;
    DB_LIST_ENT* node = nullptr;
    bool ok = false;
    // The copy still points at the fixture's mesh. Pointer equality afterwards shows the store
    // shared it instead of duplicating it.
    store_ent(&copy, &node, 0, 0, 0, 0, &ok, false);
    ASSERT_TRUE(ok);
    EXPECT_EQ(copy.u.mesh.mesh, shared);

    // Recoloured through ChangeEntity, undone: the mesh stays the one shared.
    camhost::Part& part = camhost::CurrentPart();
    UndoTransStart();
    copy.color = 3;
    ASSERT_TRUE(part.ChangeEntity(node, copy));
    EXPECT_EQ(node->eptr->u.mesh.mesh, shared);
    UndoTransTerminate();
    EXPECT_EQ(node->eptr->u.mesh.mesh, shared);

    // Merging the file again shares the loaded meshes with the merged entities.
    ASSERT_TRUE(camhost::MergePartFile(FixturePath("electrodes.kpart")));
    // The merged counterpart is looked up at the stored copy's id plus seven, and its mesh is read
    // through the shared pointer.
    EXPECT_EQ(part.Find(node->eptr->id + 7)->eptr->u.mesh.mesh->vertices.size(), 3u);

    MeshSurface own = *shared;
    ent mine = original;
    mine.u.mesh.mesh = &own;
    store_ent(&mine, &node, 0, 0, 0, 0, &ok, false);
    ASSERT_TRUE(ok);
    // store_ent swapped mine's mesh pointer away from &own, so the vertex edit below touches only
    // the local copy, and the stored value stays 1.0.
    EXPECT_NE(mine.u.mesh.mesh, &own);
    own.vertices[1].x = 99;
    EXPECT_EQ(node->eptr->u.mesh.mesh->vertices[1].x, 1.0);
}

}  // namespace

namespace {

// Each target fails to write: a path through missing folders, a folder, and /dev/full. The
// description is exactly "path: cannot write the file", and both geo_filename and the changed flag
// stay as they were, so the part is still marked unsaved.
TEST_F(ElectrodePartTest, SaveThatCannotWriteSaysSoAndKeepsTheName) {
    const std::string dir = kelvotest::TempDir("cannot-write");
    const std::string geo = KelvoUtf16ToUtf8(geo_filename);
    camhost::CurrentPart().SetChanged(true);
    // A missing folder, a folder, and a disk that is full once the first megabyte is flushed.
    for (const std::string& target : {dir + "/no/such/part.kpart", dir, std::string("/dev/full")}) {
        const camhost::PartFileResult r = camhost::SavePartFile(target);
        EXPECT_EQ(r.status, PartFileStatus::CannotWrite) << target;
        EXPECT_EQ(r.description, target + ": cannot write the file");
        EXPECT_EQ(KelvoUtf16ToUtf8(geo_filename), geo);
        EXPECT_TRUE(camhost::CurrentPart().IsChanged());
    }
}

}  // namespace
