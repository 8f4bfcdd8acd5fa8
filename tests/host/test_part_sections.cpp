// Part file sections kept by other parts of the host: registration, round trip with bulk bytes,
// and errors that name the section's field and leave the open part as it was.
#include <filesystem>

#include "part/part_sections.h"
#include "part_fixture.h"

using namespace parttest;
using camhost::PartFileStatus;
namespace pf = camhost::partfile;

namespace {

// Section data kept on the part. Part::Data<Notes>() creates it on first use, and
// FindData<Notes>() returns null until then or after NewPart.
struct Notes : camhost::PartData {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> items;
};

// where is the field path used in errors. The expected messages show that pf::Array reports
// "test_notes: must be an array", pf::Req reports "[i].name: missing", and pf::BulkBytes reports
// "must be base64" for a blob that is not valid base64 text.
void ReadNotes(const pf::Json& value, const std::string& where, camhost::Part& part) {
    Notes& notes = part.Data<Notes>();
    for (size_t i = 0; i < pf::Array(value, where).size(); ++i) {
        const std::string w = pf::At(where, i);
        const pf::Json& item = pf::Object(value[i], w);
        notes.items.emplace_back(pf::Text(pf::Req(item, "name", w), pf::At(w, "name")),
                                 pf::BulkBytes(pf::Req(item, "blob", w), pf::At(w, "blob")));
    }
}

// Returning false leaves the section out of the file when there are no notes or the list is empty.
// Otherwise each item becomes an object with a name and a bulk-encoded blob.
bool WriteNotes(const camhost::Part& part, pf::Json& value) {
    const Notes* notes = part.FindData<Notes>();
    if (!notes || notes->items.empty()) return false;
    value = pf::Json::array();
    for (const auto& [name, blob] : notes->items) value.push_back({{"name", name}, {"blob", pf::BulkValue(blob.data(), blob.size())}});
    return true;
}

// Registers during static initialisation, before any test runs. The first test asserts that it
// succeeded.
const bool kRegistered = camhost::RegisterPartSection({"test_notes", 10, {"blob"}, ReadNotes, WriteNotes});

std::string MinimalWith(const std::string& fields) {
    return R"({"format": "kelvo-part", "version": 1, "units": "mm", )" + fields + "}";
}

// Registration is refused for a name the part file already uses ("entities"), for a name already
// registered even with a different number, and for an empty name.
TEST(PartSections, RegistrationRefusesThePartsOwnFieldsAndTakenNames) {
    ASSERT_TRUE(kRegistered);
    EXPECT_FALSE(camhost::RegisterPartSection({"entities", 1, {}, ReadNotes, WriteNotes}));
    EXPECT_FALSE(camhost::RegisterPartSection({"test_notes", 20, {}, ReadNotes, WriteNotes}));
    EXPECT_FALSE(camhost::RegisterPartSection({"", 20, {}, ReadNotes, WriteNotes}));
}

TEST_F(NewPartTest, SectionDataRoundTripsWithItsBulkBytesAndGoesWithThePart) {
    std::vector<std::uint8_t> bytes;
    // i * 7 is truncated to uint8, so the 1000 bytes wrap through every residue mod 256.
    for (int i = 0; i < 1000; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 7));
    camhost::CurrentPart().Data<Notes>().items = {{"all", bytes}, {"none", {}}, {"one", {0xFF}}, {"two", {0, 0xFE}}};
    const std::string path = kelvotest::TempDir("sections") + "/notes.kpart";
    ASSERT_TRUE(camhost::SavePartFile(path));
    const std::string text = kelvotest::ReadText(path);
    // The section must come after the part's own data_blocks field. The one-byte blob's encoded
    // text is checked verbatim.
    EXPECT_LT(text.find("\"data_blocks\""), text.find("\"test_notes\"")) << "sections follow the part's own fields";
    EXPECT_NE(text.find("\"blob\": \"/w==\""), std::string::npos) << text;

    // NewPart drops the section data, so the notes found after the load can only have come from
    // the file.
    camhost::NewPart();
    EXPECT_EQ(camhost::CurrentPart().FindData<Notes>(), nullptr);
    const camhost::PartFileResult r = camhost::LoadPartFile(path);
    ASSERT_TRUE(r) << r.description;
    const Notes* notes = camhost::CurrentPart().FindData<Notes>();
    ASSERT_NE(notes, nullptr);
    ASSERT_EQ(notes->items.size(), 4u);
    EXPECT_EQ(notes->items[0].second, bytes);
    EXPECT_TRUE(notes->items[1].second.empty());
    EXPECT_EQ(notes->items[2].second, std::vector<std::uint8_t>{0xFF});
    EXPECT_EQ(notes->items[3].second, (std::vector<std::uint8_t>{0, 0xFE}));
}

// Lengths 0 to 20 cover every remainder the encoder's steps leave. 0xF7 - 37 * i wraps mod 256
// into varied byte values.
TEST_F(NewPartTest, BulkBytesOfEveryLengthAroundTheEncodersStepsRoundTrip) {
    Notes& notes = camhost::CurrentPart().Data<Notes>();
    for (int n = 0; n <= 20; ++n) {
        std::vector<std::uint8_t> bytes;
        for (int i = 0; i < n; ++i) bytes.push_back(static_cast<std::uint8_t>(0xF7 - 37 * i));
        notes.items.emplace_back(std::to_string(n), bytes);
    }
    const auto expected = notes.items;
    const std::string path = kelvotest::TempDir("lengths") + "/lengths.kpart";
    ASSERT_TRUE(camhost::SavePartFile(path));
    // Twenty bytes: two steps of six, two groups of three and a tail of two.
    EXPECT_NE(kelvotest::ReadText(path).find("\"blob\": \"99KtiGM+GfTPqoVgOxbxzKeCXTg=\""), std::string::npos);
    camhost::NewPart();
    ASSERT_TRUE(camhost::LoadPartFile(path));
    ASSERT_NE(camhost::CurrentPart().FindData<Notes>(), nullptr);
    EXPECT_EQ(camhost::CurrentPart().FindData<Notes>()->items, expected);
}

struct BadSectionCase {
    const char* name;
    const char* section;
    const char* error;  // after "<file>: "
};

// Each error must match exactly. "AAA" is not a whole group of four, and '=' is refused anywhere
// except as the final padding.
const BadSectionCase kBadSections[] = {
    {"NotAnArray", R"("test_notes": {})", "test_notes: must be an array"},
    {"MissingName", R"("test_notes": [{"blob": ""}])", "test_notes[0].name: missing"},
    {"BlobNotText", R"("test_notes": [{"name": "a", "blob": 5}])", "test_notes[0].blob: must be base64"},
    {"BlobWithBadCharacter", R"("test_notes": [{"name": "a", "blob": "AAAA"}, {"name": "b", "blob": "AA*A"}])",
     "test_notes[1].blob: must be base64"},
    {"BlobWithPaddingInside", R"("test_notes": [{"name": "a", "blob": "AA==AAAA"}])", "test_notes[0].blob: must be base64"},
    {"BlobWithPaddingBeforeData", R"("test_notes": [{"name": "a", "blob": "AA=A"}])", "test_notes[0].blob: must be base64"},
    {"BlobOfWrongLength", R"("test_notes": [{"name": "a", "blob": "AAA"}])", "test_notes[0].blob: must be base64"},
};

class BadSectionTest : public ElectrodePartTest, public testing::WithParamInterface<BadSectionCase> {};

// A failed section read must keep the fixture's seven entities and must leave no Notes in the open
// part, even though ReadNotes creates Notes on the part it is given.
TEST_P(BadSectionTest, NamesTheFieldAndLeavesThePart) {
    const std::string path = kelvotest::TempDir(GetParam().name) + "/bad.kpart";
    kelvotest::WriteText(path, MinimalWith(GetParam().section));
    const camhost::PartFileResult r = camhost::LoadPartFile(path);
    EXPECT_EQ(r.status, PartFileStatus::BadField);
    EXPECT_EQ(r.description, path + ": " + GetParam().error);
    EXPECT_EQ(camhost::CurrentPart().EntityCount(), 7);
    EXPECT_EQ(camhost::CurrentPart().FindData<Notes>(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Files, BadSectionTest, testing::ValuesIn(kBadSections),
                         [](const testing::TestParamInfo<BadSectionCase>& info) { return std::string(info.param.name); });

}  // namespace
