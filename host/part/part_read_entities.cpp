// Reading the part file's "entities": one record per entry, checked and added with its own id.
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>

#include "part/part_file_internal.h"

namespace camhost::partfile {

// Mesh vertices and triangle indices are read as raw bytes in host order, so the build is refused
// on anything but little-endian.
static_assert(std::endian::native == std::endian::little, "mesh data is copied as little-endian bytes");

namespace {

// Names are matched exactly, so "Line" or "arc " give 0, which ReadEntity refuses as an unknown
// kind.
int Kind(const std::string& name) {
    if (name == "point") return ENT_POINT;
    if (name == "line") return ENT_LINE;
    if (name == "arc") return ENT_ARC;
    if (name == "spline") return ENT_SPLINE;
    if (name == "mesh") return ENT_MESH;
    return 0;
}

}  // namespace

// Reads the common fields, then the kind's own, then adds the entity; an absent colour gives 10,
// and flag, sub_kind and attributes give 0. An id already in the part is refused before anything
// is added.
void ReadEntity(const Json& v, const std::string& where, Part& part) {
    Object(v, where);
    ent e{};
    e.id = static_cast<int>(Integer(Req(v, "id", where), At(where, "id"), 1, 0x7FFFFFFF));
    if (part.Find(e.id)) Bad(At(where, "id"), "id " + std::to_string(e.id) + " is used twice");
    const std::string kindName = Text(Req(v, "kind", where), At(where, "kind"));
    e.kind = Kind(kindName);
    if (!e.kind) Bad(At(where, "kind"), "must be point, line, arc, spline or mesh");
    e.level = static_cast<int>(Integer(Req(v, "level", where), At(where, "level"), 1, 0x7FFFFFFF));
    const Json* color = Opt(v, "colour");
    e.color = static_cast<unsigned char>(color ? Integer(*color, At(where, "colour"), 0, 255) : 10);
    const Json* flag = Opt(v, "flag");
    e.flag = static_cast<unsigned char>(flag ? Integer(*flag, At(where, "flag"), 0, 255) : 0);
    const Json* subKind = Opt(v, "sub_kind");
    e.sub_kind = static_cast<short>(subKind ? Integer(*subKind, At(where, "sub_kind"), -32768, 32767) : 0);
    const Json* attrib = Opt(v, "attributes");
    e.attrib = static_cast<int>(attrib ? Integer(*attrib, At(where, "attributes"), -0x7FFFFFFF - 1, 0x7FFFFFFF) : 0);

    // These are declared outside the switch because e.u.sp.curve and e.u.mesh.mesh point at them,
    // and the pointers must stay valid until AddEntity, which is handed the mesh itself.
    SplineCurve curve;
    std::shared_ptr<MeshSurface> mesh;
    // An arc's end points as saved, when its view no longer gives them.
    std::optional<std::pair<P3D, P3D>> ends;
    switch (e.kind) {
    case ENT_POINT:
        e.u.pt = Point(Req(v, "point", where), At(where, "point"));
        break;
    case ENT_LINE:
        e.u.li.ep1 = Point(Req(v, "start", where), At(where, "start"));
        e.u.li.ep2 = Point(Req(v, "end", where), At(where, "end"));
        break;
    case ENT_ARC: {
        a_3d& a = e.u.ar;
        a.c = Point(Req(v, "centre", where), At(where, "centre"));
        a.r = Number(Req(v, "radius", where), At(where, "radius"));
        // Only the radius is checked; start angle and sweep take any number Number accepts.
        if (!(a.r > 0.0)) Bad(At(where, "radius"), "must be above 0");
        a.sa = Number(Req(v, "start_angle", where), At(where, "start_angle"));
        a.sw = Number(Req(v, "sweep", where), At(where, "sweep"));
        a.view = static_cast<short>(Integer(Req(v, "view", where), At(where, "view"), -8, 32767));
        // With saved ends the view is not looked up in the part; without them a view other than 0
        // must exist.
        if (const Json* given = Opt(v, "ends")) {
            const std::string ew = At(where, "ends");
            if (Array(*given, ew).size() != 2) Bad(ew, "must be [start, end]");
            ends = {Point((*given)[0], At(ew, size_t{0})), Point((*given)[1], At(ew, size_t{1}))};
        } else if (a.view != 0 && !part.Planes().GetView(a.view)) {
            Bad(At(where, "view"), "view " + std::to_string(a.view) + " is not in the part");
        }
        break;
    }
    case ENT_SPLINE: {
        curve.degree = static_cast<int>(Integer(Req(v, "degree", where), At(where, "degree"), 1, 32));
        const std::string pw = At(where, "points");
        const Json& points = Array(Req(v, "points", where), pw);
        for (size_t i = 0; i < points.size(); ++i) curve.points.push_back(Point(points[i], At(pw, i)));
        // Degree 3 needs at least 4 points, and given knots must then number points + 4: with 4
        // points that is 8 knots; weights must number one per point.
        if (curve.points.size() < static_cast<size_t>(curve.degree) + 1) Bad(pw, "needs at least degree + 1 points");
        if (const Json* knots = Opt(v, "knots")) {
            const std::string kw = At(where, "knots");
            for (size_t i = 0; i < Array(*knots, kw).size(); ++i) curve.knots.push_back(Number((*knots)[i], At(kw, i)));
            if (curve.knots.size() != curve.points.size() + curve.degree + 1) Bad(kw, "needs points + degree + 1 values");
        }
        if (const Json* weights = Opt(v, "weights")) {
            const std::string ww = At(where, "weights");
            for (size_t i = 0; i < Array(*weights, ww).size(); ++i)
                curve.weights.push_back(Number((*weights)[i], At(ww, i)));
            if (curve.weights.size() != curve.points.size()) Bad(ww, "needs one value per point");
        }
        e.u.sp.curve = &curve;
        break;
    }
    case ENT_MESH: {
        const std::string vw = At(where, "vertices"), tw = At(where, "triangles");
        mesh = std::make_shared<MeshSurface>();
        mesh->vertices = BulkArray<p_3d>(Req(v, "vertices", where), vw, "must hold 3 float64 values per vertex");
        mesh->triangles =
            BulkArray<std::uint32_t>(Req(v, "triangles", where), tw, "must hold 3 uint32 values per triangle");
        // Each index must be below the vertex count, e.g. with 4 vertices the indices run 0 to 3,
        // and the count must be a multiple of 3.
        if (mesh->triangles.size() % 3 != 0) Bad(tw, "must hold 3 uint32 values per triangle");
        for (const p_3d& p : mesh->vertices)
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) Bad(vw, "holds a value that is not finite");
        const size_t vertices = mesh->vertices.size();
        for (std::uint32_t index : mesh->triangles)
            if (index >= vertices) Bad(tw, "names vertex " + std::to_string(index) + ", which is missing");
        e.u.mesh.mesh = mesh.get();
        break;
    }
    }
    std::string why;
    // The view is saved for every kind, but it is put back only when ends were given, and only
    // arcs set them.
    const short view = e.u.ar.view;
    if (ends) e.u.ar.view = 0;  // stored in the world, then given its view and end points back
    DB_LIST_ENT* node = part.AddEntity(e, true, &why, std::move(mesh));
    // A null node means AddEntity refused the entity; its reason becomes a FieldError at this
    // entry's path.
    if (!node) Bad(where, why);
    // The stored arc gets its saved view and end points back, so they are the ones from the file
    // rather than any AddEntity worked out from view 0.
    if (ends) {
        node->eptr->u.ar.view = view;
        node->eptr->u.ar.ep1 = ends->first;
        node->eptr->u.ar.ep2 = ends->second;
    }
}

}  // namespace camhost::partfile
