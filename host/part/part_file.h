// The part file: loading, saving, merging and starting parts. For the host program and tests;
// these calls leave the transcript to their caller (OpenFile, which modules call, records its own).
//
// A part file is UTF-8 JSON, by convention with the extension of mc_suffix (".kpart"). Fields, all
// at the top level of one object; unknown fields are ignored, so newer hosts can add some:
//
//   "format"      "kelvo-part" (required)
//   "version"     1 (required integer; a higher version is refused)
//   "units"       "mm" or "inch" (required)
//   "tolerance"   number above 0: the system tolerance `tol` (default 0.0001)
//   "construction_depth"  number: `constr_depth` (default 0)
//   "current"     {"colour": 0-255, "level": 1 and up, "attributes": integer}: what new entities get
//                 (defaults 10, 1, 0)
//   "levels"      [{"number": 1 and up, "name": text (default ""), "visible": bool (default true)}]
//                 Level 1 always exists; levels that only entities name exist too, visible, unnamed.
//   "all_views"   true: "views" lists every view, the built-in ones too (default false)
//   "views"       [{"number": 1 and up, or -8 to -1, "name": text, "matrix": [[X], [Y], [Z]]}]
//                 Rows are the axes in world coordinates, orthonormal within 1e-6 and right-handed.
//                 Views 1-7 (top, front, back, bottom, right, left, isometric) are built in: unless
//                 "all_views", the part has them as built first, and the list holds the part's
//                 others, in number order. Views are written over in place as the plane list
//                 allows, so a number may come twice; the first of a number answers for it.
//   "all_planes"  true: "planes" lists every plane, the built-in ones too (default false)
//   "planes"      [{"id": 1 to 32767, "name": text, "type": 0-3 (default 0), "view": view number,
//                   "origin": [x, y, z] in world coordinates (default 0), "comment": text,
//                   "matrix": its own orientation (default: its view's, which must be listed)}]
//                 In the part's order. Planes 1-7 are the built-in planes of views 1-7: unless
//                 "all_planes", the part has them as built first and the list holds the planes
//                 after them. An id may come twice; the first plane of an id answers for it.
//   "active_planes"  {"construction": id, "tool": id, "graphics_view": id, "work_offset": id}
//                 each defaulting to 1 (Top); kept as they are also when no plane holds the id
//                 (the plane was written over)
//   "colours"     [{"index": 0-255, "rgb": "#rrggbb"}]: entries that differ from the built-in table
//   "entities"    [entity...] in database order. Every entity:
//                   "id" 1 and up, unique; "kind" "point", "line", "arc", "spline" or "mesh";
//                   "level" 1 and up; "colour" 0-255 (default 10); "flag" 0-255 (default 0);
//                   "sub_kind" -32768 to 32767 (default 0); "attributes" integer (default 0);
//                 and by kind (points are [x, y, z]):
//                   point   "point" (world)
//                   line    "start", "end" (world)
//                   arc     "centre" (in the arc's view), "radius" above 0, "start_angle" and
//                           "sweep" in radians, "view" (a built-in or listed view; 0 is world);
//                           the end points are computed, unless "ends" [start, end] (world)
//                           gives them: written when the view no longer gives the arc's end
//                           points (written over or gone), and then the view need not be listed
//                   spline  "degree" 1 and up, "points" (world, at least degree + 1),
//                           "knots" (optional, points + degree + 1 values), "weights" (optional,
//                           one per point)
//                   mesh    "vertices": base64 of little-endian float64 x, y, z per vertex;
//                           "triangles": base64 of little-endian uint32 vertex indices, three per
//                           triangle
//                 Selection bits are not kept.
//   "data_blocks" [{"guid": "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", "text": UTF-8 text} or
//                  {"guid": ..., "base64": bytes}]: add-ins' data blocks; the writer uses "text"
//                 for UTF-8 without control characters other than tab, line feed and return.
//
//   further top-level fields: the sections of the host's other parts (machine groups, operations,
//                 tools, chains, NCI, ...), each documented in the header of the part that keeps it.
//
// The part's own path is not stored: geo_filename follows wherever the file was opened or saved.
//
// Adding a section (part_sections.h): a part of the host outside host/part keeps its data with the
// part as a PartData (Part::Data<T>()) and registers a PartSection with its top-level name, an
// order, the names of its bulk byte fields and a reader and writer. The reader gets the section's
// value as an nlohmann::ordered_json value and the part being loaded; it throws through
// partfile::Bad (or the typed reads Req, Integer, Text, ...) to fail the load with
// "<file>: <field>: <what>". Bulk byte fields (base64 in the file) are read with BulkBytes or
// BulkArray and written with BulkValue; they bypass the document's text copy, so sections of many
// megabytes cost what their bytes cost. Sections are read after the part's own fields and written
// after them, by order; a failed section drops the whole load, so the open part stays as it was.
// Reading parses the file in place (RapidJSON's SAX reader) into an nlohmann document whose bulk
// fields refer into the file's buffer; writing keeps nlohmann's pretty layout and streams the file.
// The files: part_read.cpp (file, parse, the part's own fields), part_read_entities.cpp,
// part_parse.cpp, part_write.cpp, part_base64.cpp, part_sections.cpp (registry, field helpers) and
// part_open_file.cpp (OpenFile, which modules call).
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include <windows.h>

namespace camhost {

enum class PartFileStatus {
    Ok,
    CannotOpen,          // the file cannot be read
    CannotWrite,         // the file cannot be written
    ParseError,          // not JSON; line and column say where
    BadField,            // JSON, but a field is missing or wrong; the description names it
    UnsupportedVersion,  // written by a newer host
    PathTooLong,         // the full path does not fit geo_filename
    NoFreeIds,           // merging: too few entity ids are left in the part for the file's entities
    CannotMerge,         // merging: a piece of the file cannot come in (no view number or plane id is
                         // free for it, ...); the description names it
};

struct PartFileResult {
    PartFileStatus status = PartFileStatus::Ok;
    // "<file>:<line>:<column>: <what>" for a parse error, "<file>: <field>: <what>" for a wrong
    // field (fields as entities[3].radius), "<file>: <what>" otherwise; empty when all went well.
    std::string description;
    int line = 0;    // of a parse error, from 1
    int column = 0;  // of a parse error, from 1
    explicit operator bool() const { return status == PartFileStatus::Ok; }
};

// Makes the file the current part: geo_filename becomes its absolute path, the globals (tol,
// constr_depth, main_color, main_level, main_attrib) take its values, the undo list starts empty
// and the part counts as unchanged. On any failure the current part stays exactly as it was.
KELVO_EXPORT PartFileResult LoadPartFile(const std::filesystem::path& file);

// Writes the current part; geo_filename becomes the absolute path and the part counts as unchanged.
// A path too long for geo_filename is refused before anything is written.
KELVO_EXPORT PartFileResult SavePartFile(const std::filesystem::path& file);

// Adds the file's entities to the current part with new ids (joining an open undo transaction),
// its levels that the part lacks (and names for unnamed ones), and its views as views of the part
// (an orientation the part has is reused), and its own planes with new ids (a plane of the same name,
// orientation and origin that the part has is not added again). Colours, data blocks, globals and
// the machining side are not merged.
// All or nothing: a file that does not load, whose entities the part has no free ids for, or of
// which a piece cannot come in (CannotMerge), changes nothing: the part keeps its entities, levels,
// views, planes, next entity id, undo steps and changed flag (in an open transaction, what was done
// in it before the merge stays).
KELVO_EXPORT PartFileResult MergePartFile(const std::filesystem::path& file);

// A new, empty part: level 1, the built-in planes, default colours and globals, no path.
KELVO_EXPORT void NewPart();

// How OpenFile lets the user choose a part file: given the start folder, answers true with the
// chosen full path, or false when nothing was chosen. Without one, OpenFile chooses nothing.
using PartFileChooser = std::function<bool(const std::u16string& folder, std::u16string& chosen)>;
KELVO_EXPORT void SetPartFileChooser(PartFileChooser chooser);

}  // namespace camhost
