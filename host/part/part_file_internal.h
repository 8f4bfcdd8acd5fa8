// What the part file's own files share: the format's constants, the globals a file carries, and
// the readers and writers of the part's own fields.
#pragma once

#include <filesystem>
#include <memory>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "part/part_db.h"
#include "part/part_file.h"
#include "part/part_sections.h"

namespace camhost::partfile {

constexpr int kVersion = 1;
constexpr const char* kFormat = "kelvo-part";
constexpr int kFirstOwnId = 8;  // views and planes below are built in

struct PartGlobals {
    double tolerance = 0.0001;
    double constructionDepth = 0.0;
    int color = 10;
    int level = 1;
    int attrib = 0;
};

void ApplyGlobals(const PartGlobals& g);
// The globals as the host holds them now.
PartGlobals CurrentGlobals();

struct VersionError {
    long long version;
};

// The top-level fields the part file itself reads and writes, in file order.
bool IsOwnField(const std::string& name);

// Reads the whole document into a fresh part; throws FieldError or VersionError. Section readers
// may take the document apart as they read it.
std::unique_ptr<Part> ReadPart(Json& doc, PartGlobals& globals);
// One entry of "entities", added to the part with its own id.
void ReadEntity(const Json& v, const std::string& where, Part& part);
Json EntityJson(const ent& e, const MastercamPlanes& planes);

// Bulk fields in the document: binary values that refer to memory elsewhere (a pointer and a
// size), base64 text in the file's buffer while reading, raw bytes of the part while writing.
constexpr std::uint8_t kBulkTextSubtype = 0x4B;
constexpr std::uint8_t kBulkBytesSubtype = 0x4C;
Json::binary_t BulkRef(const void* data, size_t size, std::uint8_t subtype);
// The memory a bulk field of that subtype refers to; false for any other value.
bool BulkRefOf(const Json& v, std::uint8_t subtype, const char*& data, size_t& size);
// The bulk keys of a top-level field (null when it has none).
const std::vector<std::string>* BulkFieldsOf(const std::string& field);

// Well-formed UTF-8: no overlong forms, surrogates or code points past U+10FFFF.
bool ValidUtf8(const char* text, size_t size);

// The file's bytes (parsed in place) and its document, whose bulk fields refer into the bytes.
struct ParsedFile {
    std::unique_ptr<char[]> buffer;
    size_t size = 0;
    Json doc;
};
// Reads and parses the file; CannotOpen or ParseError (with line and column) on failure.
PartFileResult ParseFile(const std::filesystem::path& file, ParsedFile& parsed);

// Reads, parses and checks the file; on success `part` and `globals` hold it.
PartFileResult ReadFile(const std::filesystem::path& file, std::unique_ptr<Part>& part, PartGlobals& globals);
// The file's document for the part and globals.
Json PartJson(const Part& part, const PartGlobals& globals);
// The field of the document that holds a number that is not finite (as entities[3].radius), or
// empty: JSON has no such numbers, so a file holding one would not open again.
std::string NonFiniteField(const Json& doc);
// Writes the document as the file's text; false when a write failed.
bool WritePart(const Json& doc, std::FILE* file);

std::string DisplayName(const std::filesystem::path& file);

}  // namespace camhost::partfile
