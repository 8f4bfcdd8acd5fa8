// The seam for top-level sections of the part file that live outside host/part: a registry of
// readers and writers, field helpers that produce "<file>: <field>: <what>" errors, and bulk byte
// fields that go through the part file's fast base64 path. See part_file.h for how to add one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <windows.h>

#include "cam_types.h"

class CString;

namespace camhost {

class Part;

namespace partfile {

// Objects keep the order of the file, and the writer keeps the order in which fields were set.
using Json = nlohmann::ordered_json;

// A wrong field: becomes the result "<file>: <field>: <what>" (PartFileStatus::BadField).
struct FieldError {
    std::string field;
    std::string what;
};

// Field paths as the errors name them: At("tools", 2) is "tools[2]", At("tools[2]", "name") is
// "tools[2].name", At("", "units") is "units".
KELVO_EXPORT std::string At(const std::string& where, const char* key);
KELVO_EXPORT std::string At(const std::string& where, size_t index);
[[noreturn]] KELVO_EXPORT void Bad(const std::string& field, const std::string& what);

// Typed reads of a value found at `where`; each throws FieldError with a fixed text when the value
// is of another kind or out of range ("must be a number", "must lie from 1 to 255", ...).
KELVO_EXPORT const Json* Opt(const Json& object, const char* key);  // null when the key is absent
KELVO_EXPORT const Json& Req(const Json& object, const char* key, const std::string& where);  // "missing"
KELVO_EXPORT const Json& Object(const Json& v, const std::string& where);
KELVO_EXPORT const Json& Array(const Json& v, const std::string& where);
// Reads each element of the array at `where` with read(element, its field path) and lets the
// element go once read (the document is dropped after the load): the items a long list makes then
// take the memory its elements leave, while that is still in the caches.
template <class Read>
void ReadEach(Json& list, const std::string& where, Read&& read) {
    Array(list, where);
    for (size_t i = 0; i < list.size(); ++i) {
        read(static_cast<const Json&>(list[i]), At(where, i));
        list[i] = Json();
    }
}
KELVO_EXPORT double Number(const Json& v, const std::string& where);  // finite
KELVO_EXPORT long long Integer(const Json& v, const std::string& where, long long lo, long long hi);
KELVO_EXPORT bool Boolean(const Json& v, const std::string& where);
KELVO_EXPORT std::string Text(const Json& v, const std::string& where);  // UTF-8
KELVO_EXPORT CString WideText(const Json& v, const std::string& where);  // up to its first NUL
KELVO_EXPORT P3D Point(const Json& v, const std::string& where);  // [x, y, z]
KELVO_EXPORT Matrix33 Matrix(const Json& v, const std::string& where);  // 3 orthonormal right-handed rows

// Writing: points and matrices in the forms Point and Matrix read.
KELVO_EXPORT Json PointJson(const p_3d& p);
KELVO_EXPORT Json MatrixJson(const Matrix33& m);

// --- bulk byte fields ---
// Large binary data (meshes, NCI sections, data blocks) is base64 text in the file (RFC 4648 with
// padding). Name such fields in PartSection::bulkFields: the reader then decodes them straight from
// the file's buffer when asked, without a copy of the text in the document. A value read here may
// be such a field or plain base64 text (a short section may come as text).

// The field's bytes; "must be base64" when it is not.
KELVO_EXPORT std::vector<std::uint8_t> BulkBytes(const Json& v, const std::string& where);
// Decodes the field into raw memory of exactly `size` bytes. BulkSize answers that size first
// (without decoding), or throws "must be base64".
KELVO_EXPORT size_t BulkSize(const Json& v, const std::string& where);
KELVO_EXPORT void BulkDecode(const Json& v, const std::string& where, void* out, size_t size);
// The field as an array of T (little-endian plain values); `sizeError` when the byte count is no
// multiple of sizeof(T).
template <class T>
std::vector<T> BulkArray(const Json& v, const std::string& where, const char* sizeError) {
    const size_t size = BulkSize(v, where);
    if (size % sizeof(T) != 0) Bad(where, sizeError);
    std::vector<T> out(size / sizeof(T));
    if (size) BulkDecode(v, where, out.data(), size);
    return out;
}
// For writers: a value written as the base64 of these bytes. The bytes are read when the file is
// written, not copied here: they must stay as they are until the writer's save returns.
KELVO_EXPORT Json BulkValue(const void* data, size_t size);

}  // namespace partfile

// One top-level field of the part file that a part of the host outside host/part keeps.
struct PartSection {
    std::string name;  // the top-level key, e.g. "tools"
    // Sections are read after the part's own fields (entities, levels, planes, ... data blocks),
    // lowest order first; a section that refers to another's data gets the higher order. Writing
    // follows the same order, after the part's own fields.
    int order = 0;
    // Keys inside the section (at any depth) whose string values are bulk byte fields.
    std::vector<std::string> bulkFields;
    // Reads the section's value into `part`, the part being loaded (not yet the current part: on
    // any error the load is dropped whole). Called only when the file has the field. `where` is
    // the section's name, to start field paths with. Throws partfile::FieldError (through Bad) on
    // a wrong field. The document is dropped after the load: a reader may release what it has read
    // of the value as it goes.
    std::function<void(partfile::Json& value, const std::string& where, Part& part)> read;
    // Writes the part's data as the section's value; answers false to leave the field out.
    std::function<bool(const Part& part, partfile::Json& value)> write;
};

// Adds a section; false (and nothing added) when the name is taken by the part itself or another
// section. Call it from a static initialiser in libcamhost:
//   static const bool registered = camhost::RegisterPartSection({"tools", 200, {}, ReadTools, WriteTools});
KELVO_EXPORT bool RegisterPartSection(PartSection section);
// The registered sections, in order.
KELVO_EXPORT const std::vector<PartSection>& PartSections();

}  // namespace camhost
