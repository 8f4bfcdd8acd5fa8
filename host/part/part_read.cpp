// Reading a part file: the file into memory, the JSON parse with its error position, and the
// part's own top-level fields; entities are read in part_read_entities.cpp, sections by their owners.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "part/part_file_internal.h"
#include "part/plane_access.h"

namespace camhost::partfile {

namespace {
// ReadPart reads each name listed here itself, and IsOwnField tests against it; any other
// top-level field is read only if a PartSection of that name exists.
const char* const kOwnFields[] = {"format",   "version",    "units",         "tolerance", "construction_depth",
                                  "current",  "levels",     "all_views",     "views",     "all_planes",
                                  "planes",   "active_planes", "colours",    "entities",  "data_blocks"};
}  // namespace

bool IsOwnField(const std::string& name) {
    return std::find(std::begin(kOwnFields), std::end(kOwnFields), name) != std::end(kOwnFields);
}

// The parser asks this for each top-level key, so a string under "entities" keyed "vertices" or
// "triangles", or under "data_blocks" keyed "base64", stays a reference into the file's buffer.
// Other fields use their section's list; an empty list or an unknown field gives null, and then
// every string under it is copied as text.
const std::vector<std::string>* BulkFieldsOf(const std::string& field) {
    static const std::vector<std::string> kEntities = {"vertices", "triangles"}, kBlocks = {"base64"};
    if (field == "entities") return &kEntities;
    if (field == "data_blocks") return &kBlocks;
    for (const PartSection& section : PartSections())
        if (section.name == field) return section.bulkFields.empty() ? nullptr : &section.bulkFields;
    return nullptr;
}

// Reads the whole document into a fresh part; throws FieldError or VersionError.
std::unique_ptr<Part> ReadPart(Json& doc, PartGlobals& globals) {
    // Format and version are checked before anything else, so a newer file fails with VersionError
    // rather than on a field it does not know: version 0 or below is a FieldError, and version 2
    // against kVersion 1 throws VersionError.
    Object(doc, "(top level)");
    if (Text(Req(doc, "format", ""), "format") != kFormat) Bad("format", std::string("must be \"") + kFormat + "\"");
    const long long version = Integer(Req(doc, "version", ""), "version", 1, 0x7FFFFFFF);
    if (version > kVersion) throw VersionError{version};

    auto part = std::make_unique<Part>();
    const std::string units = Text(Req(doc, "units", ""), "units");
    if (units != "mm" && units != "inch") Bad("units", "must be \"mm\" or \"inch\"");
    part->SetMetric(units == "mm");

    // Optional globals overwrite the caller's PartGlobals only when present, so absent ones keep
    // their values on entry; the test is written as !(x > 0) so zero, negatives and NaN all fail.
    if (const Json* v = Opt(doc, "tolerance")) {
        globals.tolerance = Number(*v, "tolerance");
        if (!(globals.tolerance > 0.0)) Bad("tolerance", "must be above 0");
    }
    if (const Json* v = Opt(doc, "construction_depth")) globals.constructionDepth = Number(*v, "construction_depth");
    if (const Json* v = Opt(doc, "current")) {
        Object(*v, "current");
        if (const Json* c = Opt(*v, "colour")) globals.color = static_cast<int>(Integer(*c, "current.colour", 0, 255));
        if (const Json* l = Opt(*v, "level")) globals.level = static_cast<int>(Integer(*l, "current.level", 1, 0x7FFFFFFF));
        if (const Json* a = Opt(*v, "attributes"))
            globals.attrib = static_cast<int>(Integer(*a, "current.attributes", -0x7FFFFFFF - 1, 0x7FFFFFFF));
    }

    if (const Json* levels = Opt(doc, "levels")) {
        // EnsureLevel works by number, so two entries with one number land on one level, and a
        // later entry's name or visibility replaces the earlier one's.
        for (size_t i = 0; i < Array(*levels, "levels").size(); ++i) {
            const std::string w = At("levels", i);
            const Json& l = Object((*levels)[i], w);
            const int number = static_cast<int>(Integer(Req(l, "number", w), At(w, "number"), 1, 0x7FFFFFFF));
            PartLevel* level = part->EnsureLevel(number);
            if (const Json* name = Opt(l, "name")) level->name = WideText(*name, At(w, "name")).Str();
            if (const Json* visible = Opt(l, "visible")) level->visible = Boolean(*visible, At(w, "visible"));
        }
    }

    // Views and planes come back as the file lists them, in order, two of one number or id too
    // (the lists allow records written over in place); "all_views" / "all_planes": the list holds
    // the built-in ones as well, else they stand first as a new part has them.
    MastercamPlanes& planes = part->Planes();
    if (const Json* all = Opt(doc, "all_views"); all && Boolean(*all, "all_views")) PlaneAccess::ClearViews(planes);
    if (const Json* views = Opt(doc, "views")) {
        for (size_t i = 0; i < Array(*views, "views").size(); ++i) {
            const std::string w = At("views", i);
            const Json& v = Object((*views)[i], w);
            // The range takes -8 to 32767, so 0 needs its own check; -3 and 12 pass, 0 fails.
            const int number = static_cast<int>(Integer(Req(v, "number", w), At(w, "number"), -8, 32767));
            if (number == 0) Bad(At(w, "number"), "must be 1 and up or -8 to -1");
            const Matrix33 matrix = Matrix(Req(v, "matrix", w), At(w, "matrix"));
            const Json* name = Opt(v, "name");
            PlaneAccess::InsertView(planes, number, matrix, name ? WideText(*name, At(w, "name")) : CString());
        }
    }

    if (const Json* all = Opt(doc, "all_planes"); all && Boolean(*all, "all_planes")) PlaneAccess::ClearPlanes(planes);
    if (const Json* list = Opt(doc, "planes")) {
        for (size_t i = 0; i < Array(*list, "planes").size(); ++i) {
            const std::string w = At("planes", i);
            const Json& p = Object((*list)[i], w);
            const int id = static_cast<int>(Integer(Req(p, "id", w), At(w, "id"), 1, 32767));
            const int viewNumber = static_cast<int>(Integer(Req(p, "view", w), At(w, "view"), -8, 32767));
            Matrix33 matrix;
            // Without its own matrix a plane copies its view's matrix; views are read above, so
            // any listed or built-in view can be named, but an unknown number is a field error.
            if (const Json* own = Opt(p, "matrix")) {
                matrix = Matrix(*own, At(w, "matrix"));
            } else {
                const View* view = planes.GetView(viewNumber);
                if (!view) Bad(At(w, "view"), "view " + std::to_string(viewNumber) + " is not in the part");
                matrix = view->GetMatrix33();
            }
            const Json* type = Opt(p, "type");
            const Json* origin = Opt(p, "origin");
            Plane plane(WideText(Req(p, "name", w), At(w, "name")), matrix,
                        origin ? Point(*origin, At(w, "origin")) : P3D(),
                        static_cast<PlaneType>(type ? Integer(*type, At(w, "type"), 0, 3) : 0));
            if (const Json* comment = Opt(p, "comment")) plane.SetComment(WideText(*comment, At(w, "comment")));
            PlaneAccess::Insert(planes, plane, id, viewNumber);
        }
    }

    // The ids as saved: the plane of an active id may have been written over.
    if (const Json* active = Opt(doc, "active_planes")) {
        Object(*active, "active_planes");
        // The index of each key is the PlaneType value it sets: construction 0, tool 1,
        // graphics_view 2, work_offset 3.
        static const char* const kKeys[4] = {"construction", "tool", "graphics_view", "work_offset"};
        for (int t = 0; t < 4; ++t) {
            const Json* id = Opt(*active, kKeys[t]);
            if (!id) continue;
            const int planeId = static_cast<int>(Integer(*id, At("active_planes", kKeys[t]), 1, 32767));
            PlaneAccess::SetActive(planes, static_cast<PlaneType>(t), planeId);
        }
    }

    if (const Json* colours = Opt(doc, "colours")) {
        for (size_t i = 0; i < Array(*colours, "colours").size(); ++i) {
            const std::string w = At("colours", i);
            const Json& c = Object((*colours)[i], w);
            const int index = static_cast<int>(Integer(Req(c, "index", w), At(w, "index"), 0, 255));
            const std::string rgb = Text(Req(c, "rgb", w), At(w, "rgb"));
            unsigned r, g, b;
            char end;
            // Size 7 plus exactly three conversions means '#' and three two-digit hex pairs, e.g.
            // "#FF8000" gives r 255, g 128, b 0; a later entry with the same index overwrites the
            // earlier colour.
            if (rgb.size() != 7 || std::sscanf(rgb.c_str(), "#%2x%2x%2x%c", &r, &g, &b, &end) != 3)
                Bad(At(w, "rgb"), "must be #rrggbb");
            part->Colors()[index] = RGB(r, g, b);
        }
    }

    // Opt is tested first because doc["entities"] on a non-const document would add a null member
    // when absent; entities come after views so an arc's view can be checked against the part.
    if (Opt(doc, "entities"))
        ReadEach(doc["entities"], "entities", [&](const Json& v, const std::string& at) { ReadEntity(v, at, *part); });

    if (const Json* blocks = Opt(doc, "data_blocks")) {
        for (size_t i = 0; i < Array(*blocks, "data_blocks").size(); ++i) {
            const std::string w = At("data_blocks", i);
            const Json& b = Object((*blocks)[i], w);
            GUID id;
            const std::string guidText = Text(Req(b, "guid", w), At(w, "guid"));
            if (!GuidFromText(guidText, id)) Bad(At(w, "guid"), "must be {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}");
            // The key is the parsed GUID written back by GuidToText rather than the text as given,
            // so the duplicate check compares GUIDs, not spellings.
            const std::string key = GuidToText(id);
            if (part->DataBlocks().count(key)) Bad(At(w, "guid"), key + " is used twice");
            std::vector<char> data;
            // "text" wins when both are given; for "base64", BulkSize gives the decoded length and
            // an empty block skips BulkDecode.
            if (const Json* text = Opt(b, "text")) {
                const std::string t = Text(*text, At(w, "text"));
                data.assign(t.begin(), t.end());
            } else if (const Json* base64 = Opt(b, "base64")) {
                data.resize(BulkSize(*base64, At(w, "base64")));
                if (!data.empty()) BulkDecode(*base64, At(w, "base64"), data.data(), data.size());
            } else {
                Bad(w, "needs \"text\" or \"base64\"");
            }
            part->DataBlocks()[key] = std::move(data);
        }
    }

    // Sections run last, each only when its field is present, and see the part with everything
    // above already read.
    for (const PartSection& section : PartSections())
        if (Opt(doc, section.name.c_str())) section.read(doc[section.name], section.name, *part);
    // Reading added levels, planes and entities; clearing the flag makes a freshly read part count
    // as unchanged.
    part->SetChanged(false);
    return part;
}

// The path as its full string, used as the prefix of every error description.
std::string DisplayName(const std::filesystem::path& file) { return file.string(); }

// Reads, parses and checks the file; on success `part` and `globals` hold it.
PartFileResult ReadFile(const std::filesystem::path& file, std::unique_ptr<Part>& part, PartGlobals& globals) {
    // The document's bulk fields refer into parsed.buffer, so it must outlive ReadPart; it does as
    // a local of this call.
    ParsedFile parsed;
    PartFileResult result = ParseFile(file, parsed);
    if (!result) return result;
    const std::string name = DisplayName(file);
    // On a caught error `part` is not assigned and keeps what it held, but `globals` may already
    // hold values ReadPart wrote before the throw.
    try {
        part = ReadPart(parsed.doc, globals);
    } catch (const FieldError& e) {
        result.status = PartFileStatus::BadField;
        result.description = name + ": " + e.field + ": " + e.what;
    } catch (const VersionError& e) {
        result.status = PartFileStatus::UnsupportedVersion;
        result.description = name + ": version " + std::to_string(e.version) + " is newer than this host reads (" +
                             std::to_string(kVersion) + ")";
    }
    return result;
}

}  // namespace camhost::partfile
