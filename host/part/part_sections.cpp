// The registry of part file sections and the field helpers that readers share.
#include "part/part_sections.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <afx/cstring.h>

#include "part/part_base64.h"
#include "part/part_file_internal.h"

namespace camhost {
namespace partfile {

// When `where` is empty the key stands alone, so top-level fields read "units" and not ".units";
// otherwise the key joins the path with a dot.
std::string At(const std::string& where, const char* key) { return where.empty() ? key : where + "." + key; }

std::string At(const std::string& where, size_t index) { return where + "[" + std::to_string(index) + "]"; }

void Bad(const std::string& field, const std::string& what) { throw FieldError{field, what}; }

const Json* Opt(const Json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

const Json& Req(const Json& object, const char* key, const std::string& where) {
    const Json* v = Opt(object, key);
    if (!v) Bad(At(where, key), "missing");
    return *v;
}

const Json& Object(const Json& v, const std::string& where) {
    if (!v.is_object()) Bad(where, "must be an object");
    return v;
}

const Json& Array(const Json& v, const std::string& where) {
    if (!v.is_array()) Bad(where, "must be an array");
    return v;
}

double Number(const Json& v, const std::string& where) {
    if (!v.is_number()) Bad(where, "must be a number");
    const double d = v.get<double>();
    if (!std::isfinite(d)) Bad(where, "must be finite");
    return d;
}

long long Integer(const Json& v, const std::string& where, long long lo, long long hi) {
    if (!v.is_number_integer()) Bad(where, "must be an integer");
    // An unsigned value above `hi` would wrap negative in get<long long>, so it becomes hi + 1 and
    // the range check rejects it: with hi 255, 18446744073709551615 gives 256 and "must lie from
    // lo to 255".
    const long long n = v.is_number_unsigned() && v.get<unsigned long long>() > static_cast<unsigned long long>(hi)
                            ? hi + 1
                            : v.get<long long>();
    if (n < lo || n > hi) Bad(where, "must lie from " + std::to_string(lo) + " to " + std::to_string(hi));
    return n;
}

bool Boolean(const Json& v, const std::string& where) {
    if (!v.is_boolean()) Bad(where, "must be true or false");
    return v.get<bool>();
}

std::string Text(const Json& v, const std::string& where) {
    if (!v.is_string()) Bad(where, "must be a text");
    return v.get<std::string>();
}

// Texts of the part are C strings on the platform: a NUL ends one there, for every reader alike
// (fixed-width exports pad names with NULs).
CString WideText(const Json& v, const std::string& where) {
    std::u16string text = KelvoUtf8ToUtf16(Text(v, where));
    // find answers npos when there is no NUL, so min keeps the whole text; "ab\0cd" keeps "ab".
    text.resize(std::min(text.size(), text.find(u'\0')));
    return CString(text);
}

P3D Point(const Json& v, const std::string& where) {
    if (!v.is_array() || v.size() != 3) Bad(where, "must be an array of 3 numbers");
    // Each coordinate gets its own path, so a text in the middle of "origin" reads "origin[1]:
    // must be a number".
    return P3D(Number(v[0], At(where, size_t(0))), Number(v[1], At(where, size_t(1))), Number(v[2], At(where, size_t(2))));
}

Matrix33 Matrix(const Json& v, const std::string& where) {
    if (!v.is_array() || v.size() != 3) Bad(where, "must be an array of 3 rows");
    Matrix33 m(Point(v[0], At(where, size_t(0))), Point(v[1], At(where, size_t(1))), Point(v[2], At(where, size_t(2))));
    // The rows are first read as numbers; only then is the matrix as a whole checked.
    if (!m.IsOrthonormal()) Bad(where, "rows must be unit axes, perpendicular and right-handed");
    return m;
}

Json PointJson(const p_3d& p) { return Json::array({p.x, p.y, p.z}); }

Json MatrixJson(const Matrix33& m) { return Json::array({PointJson(m.GetRow(0)), PointJson(m.GetRow(1)), PointJson(m.GetRow(2))}); }

// The reference holds the pointer value and the size as raw bytes, tagged with the subtype; the
// bytes it points to are not copied, so they must outlive every use of the reference.
Json::binary_t BulkRef(const void* data, size_t size, std::uint8_t subtype) {
    Json::binary_t ref(std::vector<std::uint8_t>(sizeof data + sizeof size), subtype);
    std::memcpy(ref.data(), &data, sizeof data);
    std::memcpy(ref.data() + sizeof data, &size, sizeof size);
    return ref;
}

bool BulkRefOf(const Json& v, std::uint8_t subtype, const char*& data, size_t& size) {
    if (!v.is_binary()) return false;
    const Json::binary_t& ref = v.get_binary();
    // A binary of another subtype or another length is not a reference, so data that merely
    // happens to be binary is never taken for a pointer.
    if (!ref.has_subtype() || ref.subtype() != subtype || ref.size() != sizeof data + sizeof size) return false;
    std::memcpy(&data, ref.data(), sizeof data);
    std::memcpy(&size, ref.data() + sizeof data, sizeof size);
    return true;
}

namespace {
// The base64 text of a bulk field: in the file's buffer, or a plain string.
std::pair<const char*, size_t> Base64Text(const Json& v, const std::string& where) {
    const char* data;
    size_t size;
    // A bulk field left in the file's buffer comes as a text reference; anything else must be an
    // ordinary string.
    if (BulkRefOf(v, kBulkTextSubtype, data, size)) return {data, size};
    if (!v.is_string()) Bad(where, "must be base64");
    const std::string& text = v.get_ref<const std::string&>();
    return {text.data(), text.size()};
}
}  // namespace

size_t BulkSize(const Json& v, const std::string& where) {
    const auto [text, length] = Base64Text(v, where);
    // Only the decoded size is worked out here; nothing is decoded.
    const size_t size = Base64DecodedSize(text, length);
    if (size == kNotBase64) Bad(where, "must be base64");
    return size;
}

void BulkDecode(const Json& v, const std::string& where, void* out, size_t size) {
    const auto [text, length] = Base64Text(v, where);
    // A decoded size other than the one the caller allotted is refused before any byte is written
    // to `out`.
    if (Base64DecodedSize(text, length) != size || !DecodeBase64(text, length, static_cast<unsigned char*>(out)))
        Bad(where, "must be base64");
}

std::vector<std::uint8_t> BulkBytes(const Json& v, const std::string& where) {
    std::vector<std::uint8_t> bytes(BulkSize(v, where));
    // An empty field decodes nothing, so the empty vector's data pointer is never handed on.
    if (!bytes.empty()) BulkDecode(v, where, bytes.data(), bytes.size());
    return bytes;
}

Json BulkValue(const void* data, size_t size) { return BulkRef(data, size, kBulkBytesSubtype); }

}  // namespace partfile

namespace {
std::vector<PartSection>& Registry() {
    // A function-local static, so a call to RegisterPartSection from another translation unit's
    // static initialiser finds the vector built, whatever the order of initialisation.
    static std::vector<PartSection> sections;
    return sections;
}
}  // namespace

bool RegisterPartSection(PartSection section) {
    std::vector<PartSection>& sections = Registry();
    // Empty names and names the part file uses for its own fields are refused, as is a second
    // section of a registered name.
    if (section.name.empty() || partfile::IsOwnField(section.name)) return false;
    for (const PartSection& s : sections)
        if (s.name == section.name) return false;
    // upper_bound places the section after every one of equal order, so equal orders keep the
    // order of registration: with orders 100, 200, 200 a new 200 goes fourth.
    auto at = std::upper_bound(sections.begin(), sections.end(), section.order,
                               [](int order, const PartSection& s) { return order < s.order; });
    sections.insert(at, std::move(section));
    return true;
}

const std::vector<PartSection>& PartSections() { return Registry(); }

}  // namespace camhost
