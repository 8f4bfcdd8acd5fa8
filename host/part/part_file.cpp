// Part files as the host program opens, saves and merges them (format in part_file.h), new parts.
#include "part/part_file.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "cam_part.h"
#include "part/part_file_internal.h"
#include "session/transcript.h"

namespace camhost {

namespace partfile {

// Copies the file's globals into the host globals; LoadPartFile calls it only after the read and
// path check succeed, so a failed load leaves tol and the rest untouched.
void ApplyGlobals(const PartGlobals& g) {
    tol = g.tolerance;
    constr_depth = g.constructionDepth;
    main_color = g.color;
    main_level = g.level;
    main_attrib = g.attrib;
}

// The inverse of ApplyGlobals, with fields in the same order; SavePartFile writes these values
// with the part.
PartGlobals CurrentGlobals() { return PartGlobals{tol, constr_depth, main_color, main_level, main_attrib}; }

}  // namespace partfile

namespace {

// When std::filesystem::absolute fails, the path is used as given. The length must stay below
// MAX_PATH so the terminator still fits geo_filename: with MAX_PATH 260, 259 characters pass and
// 260 are refused.
bool AbsolutePath(const std::filesystem::path& file, std::u16string& out, PartFileResult& result) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(file, error);
    out = KelvoUtf8ToUtf16((error ? file : absolute).string());
    if (out.size() < MAX_PATH) return true;
    result.status = PartFileStatus::PathTooLong;
    result.description = partfile::DisplayName(file) + ": the full path has " + std::to_string(out.size()) +
                         " characters; a part path holds at most " + std::to_string(MAX_PATH - 1);
    return false;
}

// Truncates to MAX_PATH - 1 characters and terminates. Callers run AbsolutePath first, so their
// paths are never cut here.
void SetGeoFilename(const std::u16string& path) {
    const size_t n = std::min(path.size(), static_cast<size_t>(MAX_PATH - 1));
    std::copy_n(path.data(), n, geo_filename);
    geo_filename[n] = 0;
}

// Brings the source's views, levels, entities and own planes into the part; false at the first
// piece that does not come in, with why.
bool MergeInto(const Part& source, Part& part, std::string& why) {
    MastercamPlanes& planes = part.Planes();
    std::map<int, int> viewMap;
    for (const View* v : source.Planes().GetViews()) {
        const int number = v->GetID();
        // Views numbered 1 up to kFirstOwnId keep their number. Every other view is looked up by
        // its orientation through GetViewNo, so an orientation the part has is reused; a result of
        // 0 or below means no number is free.
        viewMap[number] = number >= 1 && number < partfile::kFirstOwnId ? number : planes.GetViewNo(v->GetMatrix33(), true);
        if (viewMap[number] <= 0) {
            why = "the file's view " + std::to_string(number) + " cannot be added (no view number is free)";
            return false;
        }
    }
    for (const auto& [number, level] : source.Levels()) {
        // Existence is checked before EnsureLevel, which creates missing levels. Only a new level
        // takes the file's visibility, and a name is filled in only where the part's level has
        // none.
        const bool existed = part.FindLevel(number) != nullptr;
        PartLevel* mine = part.EnsureLevel(number);
        if (!mine) {
            why = "the file's level " + std::to_string(number) + " cannot be added";
            return false;
        }
        if (!existed) mine->visible = level.visible;
        if (mine->name.empty()) mine->name = level.name;
    }
    for (DB_LIST_ENT* node = source.Head(); node; node = node->next) {
        // A copy, so remapping the arc view never touches the source part.
        ent e = *node->eptr;
        std::string refused;
        // View 0 is world and stays as it is; an arc whose view is not among the file's views is
        // refused.
        if (e.kind == ENT_ARC && e.u.ar.view != 0) {
            const auto view = viewMap.find(e.u.ar.view);
            if (view != viewMap.end())
                e.u.ar.view = static_cast<short>(view->second);
            else
                refused = "its view is not in the file";
        }
        // New ids are given, not the file's. The source's mesh is passed so the part shares it
        // rather than copying it; AddEntity fills refused on failure.
        if (!refused.empty() || !part.AddEntity(e, false, &refused, source.SharedMesh(node))) {
            why = "the file's entity " + std::to_string(node->eptr->id) + " cannot be added (" + refused + ")";
            return false;
        }
    }
    // The file's own planes come in with new ids, unless the part has one of that name, orientation and origin.
    for (const Plane* theirs : source.Planes().GetPlanePtrs(false)) {
        // Planes below kFirstOwnId are the built-in ones, which the part has already.
        if (theirs->GetID() < partfile::kFirstOwnId) continue;
        bool known = false;
        // A plane counts as known only when name, orientation and origin match, with the origins
        // exactly equal (distance 0).
        for (const Plane* mine : planes.GetPlanePtrs(false))
            known = known || (mine->GetName() == theirs->GetName() && mine->GetMatrix33().IsEqual(theirs->GetMatrix33()) &&
                              (mine->GetOriginPoint() - theirs->GetOriginPoint()).Magnitude() == 0.0);
        if (!known && !planes.Add(*theirs, true)) {
            why = "the file's plane " + std::to_string(theirs->GetID()) + " " + Quote(theirs->GetName().Str()) +
                  " cannot be added (no plane id is free)";
            return false;
        }
    }
    return true;
}

}  // namespace

PartFileResult LoadPartFile(const std::filesystem::path& file) {
    std::unique_ptr<Part> part;
    partfile::PartGlobals globals;
    // Reads into a separate part; the current part, globals and geo_filename change only after
    // both the read and the path check succeed.
    PartFileResult result = partfile::ReadFile(file, part, globals);
    if (!result) return result;
    std::u16string path;
    if (!AbsolutePath(file, path, result)) return result;
    // The previous part and all its nodes are gone after this.
    SetCurrentPart(std::move(part));
    partfile::ApplyGlobals(globals);
    SetGeoFilename(path);
    return result;
}

PartFileResult SavePartFile(const std::filesystem::path& file) {
    PartFileResult result;
    std::u16string path;
    // A path that is too long is refused before the file is opened.
    if (!AbsolutePath(file, path, result)) return result;
    // A number that is not finite, written through a record the host handed out, would make a file
    // that does not open again: the file is then not touched.
    const partfile::Json doc = partfile::PartJson(CurrentPart(), partfile::CurrentGlobals());
    if (std::string field = partfile::NonFiniteField(doc); !field.empty()) {
        result.status = PartFileStatus::CannotWrite;
        result.description = partfile::DisplayName(file) + ": " + field.substr(1) +
                             ": holds a value that is not finite; the file is not written";
        return result;
    }
    std::error_code error;
    // A directory yields no stream and so CannotWrite. The fclose result counts, because buffered
    // data can fail to reach the file at close.
    std::FILE* out = std::filesystem::is_directory(file, error) ? nullptr : std::fopen(file.c_str(), "wb");
    bool written = out && partfile::WritePart(doc, out);
    if (out) written = std::fclose(out) == 0 && written;
    if (!written) {
        result.status = PartFileStatus::CannotWrite;
        result.description = partfile::DisplayName(file) + ": cannot write the file";
        return result;
    }
    // The path and the unchanged flag are set only after a complete write.
    SetGeoFilename(path);
    CurrentPart().SetChanged(false);
    return result;
}

PartFileResult MergePartFile(const std::filesystem::path& file) {
    std::unique_ptr<Part> source;
    partfile::PartGlobals unused;
    PartFileResult result = partfile::ReadFile(file, source, unused);
    if (!result) return result;
    Part& part = CurrentPart();
    // Ids NextId through 0x7FFFFFFF are free: NextId 0x7FFFFFF0 leaves 16. NextId 0 leaves none.
    const long long freeIds = part.NextId() > 0 ? 0x7FFFFFFFLL - part.NextId() + 1 : 0;
    if (source->EntityCount() > freeIds) {
        result.status = PartFileStatus::NoFreeIds;
        result.description = partfile::DisplayName(file) + ": the part has " + std::to_string(freeIds) +
                             " entity ids left, the file " + std::to_string(source->EntityCount()) + " entities";
        return result;
    }
    // All or nothing: when one piece of the file cannot come in, what came before it goes again.
    std::string why;
    // TrialEnd(false) takes back entities, levels, views, planes, the next id and the changed flag
    // that MergeInto changed.
    part.TrialStart();
    const bool merged = MergeInto(*source, part, why);
    part.TrialEnd(merged);
    if (!merged) {
        result.status = PartFileStatus::CannotMerge;
        result.description = partfile::DisplayName(file) + ": " + why + "; nothing is merged";
    }
    return result;
}

void NewPart() {
    // Default globals and an empty geo_filename go with the fresh part.
    SetCurrentPart(std::make_unique<Part>());
    partfile::ApplyGlobals(partfile::PartGlobals{});
    geo_filename[0] = 0;
}

}  // namespace camhost
