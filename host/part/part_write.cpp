// Writing a part file: the part's own fields, its entities and the registered sections.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "part/part_base64.h"
#include "part/part_file_internal.h"
#include "part/plane_access.h"

#include <afx/cstring.h>

namespace camhost::partfile {
namespace {

// UTF-8 that reads well as JSON text: well-formed, no control characters but tab, LF and CR.
bool IsPlainText(const std::vector<char>& bytes) {
    for (const char ch : bytes) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // Control characters other than tab, LF and CR, and DEL (0x7F), send the block to base64;
        // only then is the UTF-8 itself checked.
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) return false;
    }
    return ValidUtf8(bytes.data(), bytes.size());
}

const char* KindName(int kind) {
    switch (kind) {
    case ENT_POINT: return "point";
    case ENT_LINE: return "line";
    case ENT_ARC: return "arc";
    case ENT_SPLINE: return "spline";
    case ENT_MESH: return "mesh";
    // An unknown kind writes an empty kind name, and the switch below adds no geometry for it.
    default: return "";
    }
}

}  // namespace

Json EntityJson(const ent& e, const MastercamPlanes& planes) {
    Json j;
    j["id"] = e.id;
    j["kind"] = KindName(e.kind);
    j["level"] = e.level;
    j["colour"] = e.color;
    // Flag, sub kind and attributes are left out of the entity when they are zero.
    if (e.flag) j["flag"] = e.flag;
    if (e.sub_kind) j["sub_kind"] = e.sub_kind;
    if (e.attrib) j["attributes"] = e.attrib;
    switch (e.kind) {
    case ENT_POINT:
        j["point"] = PointJson(e.u.pt);
        break;
    case ENT_LINE:
        j["start"] = PointJson(e.u.li.ep1);
        j["end"] = PointJson(e.u.li.ep2);
        break;
    case ENT_ARC:
        j["centre"] = PointJson(e.u.ar.c);
        j["radius"] = e.u.ar.r;
        j["start_angle"] = e.u.ar.sa;
        j["sweep"] = e.u.ar.sw;
        // The arc's stored end points are then checked against ones recomputed from its view; the
        // comparison is bytewise, so any difference, even -0.0 against 0.0, makes the file carry
        // them.
        j["view"] = e.u.ar.view;
        // End points that its view no longer gives (the view was written over or is gone).
        if (a_3d again = e.u.ar; !ComputeArcEndPoints(planes, again) ||
                                  std::memcmp(&again.ep1, &e.u.ar.ep1, sizeof again.ep1) != 0 ||
                                  std::memcmp(&again.ep2, &e.u.ar.ep2, sizeof again.ep2) != 0)
            j["ends"] = Json::array({PointJson(e.u.ar.ep1), PointJson(e.u.ar.ep2)});
        break;
    case ENT_SPLINE: {
        // Control points are always written; knots and weights only when the curve has them.
        const SplineCurve& c = *e.u.sp.curve;
        j["degree"] = c.degree;
        Json points = Json::array();
        for (const p_3d& p : c.points) points.push_back(PointJson(p));
        j["points"] = std::move(points);
        if (!c.knots.empty()) j["knots"] = c.knots;
        if (!c.weights.empty()) j["weights"] = c.weights;
        break;
    }
    case ENT_MESH: {
        const MeshSurface& m = *e.u.mesh.mesh;
        // Vertices and triangle indices go as bulk references into the mesh's own memory and are
        // encoded only when the Writer reaches them, so the mesh must stay as it is until the save
        // returns.
        j["vertices"] = BulkValue(m.vertices.data(), m.vertices.size() * sizeof(p_3d));
        j["triangles"] = BulkValue(m.triangles.data(), m.triangles.size() * sizeof(std::uint32_t));
        break;
    }
    }
    return j;
}

Json PartJson(const Part& part, const PartGlobals& globals) {
    Json doc;
    doc["format"] = kFormat;
    doc["version"] = kVersion;
    doc["units"] = part.IsMetric() ? "mm" : "inch";
    doc["tolerance"] = globals.tolerance;
    doc["construction_depth"] = globals.constructionDepth;
    // The current colour, level and attributes come from the globals, not from the part.
    doc["current"] = {{"colour", globals.color}, {"level", globals.level}, {"attributes", globals.attrib}};

    Json levels = Json::array();
    for (const auto& [number, level] : part.Levels())
        levels.push_back({{"number", number}, {"name", KelvoUtf16ToUtf8(level.name)}, {"visible", level.visible}});
    doc["levels"] = std::move(levels);

    // Views and planes are handed out to be written over in place, the built-in ones too. While
    // those stand as a new part has them, the file lists what comes after them; else it lists
    // every view (or plane) and says so. Either way the reader puts them back in this order.
    const MastercamPlanes& planes = part.Planes();
    const bool builtInViews = PlaneAccess::BuiltInViewsKept(planes);
    Json views = Json::array();
    for (const View* v : planes.GetViews())
        if (!builtInViews || !PlaneAccess::IsBuiltIn(*v) || planes.GetView(v->GetID()) != v)
            views.push_back({{"number", v->GetID()}, {"name", v->GetName().ToUtf8()}, {"matrix", MatrixJson(v->GetMatrix33())}});
    if (!builtInViews) doc["all_views"] = true;
    doc["views"] = std::move(views);

    const bool builtInPlanes = PlaneAccess::BuiltInPlanesKept(planes);
    Json list = Json::array();
    const std::vector<Plane*> all = planes.GetPlanePtrs(false);
    // With the built-in planes kept they are at positions 0 to 6, so the list starts at 7;
    // otherwise every plane is written and "all_planes" says so.
    for (size_t i = builtInPlanes ? 7 : 0; i < all.size(); ++i) {
        const Plane* p = all[i];
        Json j = {{"id", p->GetID()},
                  {"name", p->GetName().ToUtf8()},
                  {"type", static_cast<int>(p->GetType())},
                  {"view", p->GetViewNo()},
                  {"origin", PointJson(p->GetOriginPoint())},
                  {"comment", p->GetComment().ToUtf8()}};
        // Its own orientation when its view is gone or was written over.
        const View* view = planes.GetView(p->GetViewNo());
        const Matrix33 m = p->GetMatrix33();
        // The plane's matrix is compared bytewise with its view's, so any difference at all gives
        // the plane a matrix of its own in the file.
        if (!view || std::memcmp(view->GetMatrix33().m, m.m, sizeof m.m) != 0) j["matrix"] = MatrixJson(m);
        list.push_back(std::move(j));
    }
    if (!builtInPlanes) doc["all_planes"] = true;
    doc["planes"] = std::move(list);
    // The active ids are written as stored, even when no plane holds one now.
    doc["active_planes"] = {{"construction", planes.GetActivePlaneID(PlaneType::Construction)},
                            {"tool", planes.GetActivePlaneID(PlaneType::Tool)},
                            {"graphics_view", planes.GetActivePlaneID(PlaneType::GraphicsView)},
                            {"work_offset", planes.GetActivePlaneID(PlaneType::WorkOffset)}};

    Json colours = Json::array();
    const std::array<COLORREF, 256> defaults = DefaultColorTable();
    for (int i = 0; i < 256; ++i) {
        const COLORREF c = part.Colors()[i];
        // Only entries that differ from the default table are written, as "#rrggbb": RGB(255, 0,
        // 16) gives "#ff0010".
        if (c == defaults[i]) continue;
        char rgb[8];
        std::snprintf(rgb, sizeof rgb, "#%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
        colours.push_back({{"index", i}, {"rgb", rgb}});
    }
    doc["colours"] = std::move(colours);

    Json entities = Json::array();
    for (DB_LIST_ENT* node = part.Head(); node; node = node->next) entities.push_back(EntityJson(*node->eptr, planes));
    doc["entities"] = std::move(entities);

    Json blocks = Json::array();
    for (const auto& [guid, data] : part.DataBlocks()) {
        Json b = {{"guid", guid}};
        // A data block that passes IsPlainText stays readable as a "text" field; any other goes as
        // a base64 bulk reference to the block's bytes.
        if (IsPlainText(data))
            b["text"] = std::string(data.begin(), data.end());
        else
            b["base64"] = BulkValue(data.data(), data.size());
        blocks.push_back(std::move(b));
    }
    doc["data_blocks"] = std::move(blocks);

    for (const PartSection& section : PartSections()) {
        Json value;
        // A section without a writer, or whose writer answers false, leaves no key; sections come
        // in registry order, after the part's own fields.
        if (section.write && section.write(part, value)) doc[section.name] = std::move(value);
    }
    return doc;
}

namespace {

// nlohmann's pretty layout (two spaces a level), with nlohmann writing every name and scalar value;
// bulk fields go from the part's memory to base64 in the file directly. The text passes through a
// buffer of about a megabyte, so a large part costs no second copy of itself.
class Writer {
public:
    // The serializer appends into m_buffer with ' ' as its indent character; the reserve covers
    // the flush threshold, one full chunk of base64 and some slack, so the buffer rarely has to
    // grow.
    explicit Writer(std::FILE* file) : m_file(file), m_scalars(nlohmann::detail::output_adapter<char>(m_buffer), ' ') {
        m_buffer.reserve(kFlushAt + Base64EncodedSize(kChunk) + 4096);
    }

    void Write(const Json& v, unsigned indent) {
        const char* data;
        size_t size;
        // Empty objects and arrays fall through to the scalar branch, which writes them as {} and
        // [].
        if (v.is_object() && !v.empty()) {
            m_buffer += "{\n";
            size_t left = v.size();
            for (auto it = v.begin(); it != v.end(); ++it) {
                m_buffer.append(indent + 2, ' ');
                // The key goes through the serializer as a JSON string so that it gets its quotes
                // and escapes.
                m_scalars.dump(Json(it.key()), false, false, 0);
                m_buffer += ": ";
                Write(it.value(), indent + 2);
                // `left` counts down so that the last member gets no comma.
                m_buffer += --left ? ",\n" : "\n";
            }
            m_buffer.append(indent, ' ');
            m_buffer += '}';
        } else if (v.is_array() && !v.empty()) {
            m_buffer += "[\n";
            size_t left = v.size();
            for (const Json& item : v) {
                m_buffer.append(indent + 2, ' ');
                Write(item, indent + 2);
                m_buffer += --left ? ",\n" : "\n";
                // The buffer is flushed only between array items, so an object of many members can
                // push it past kFlushAt before the next flush.
                if (m_buffer.size() >= kFlushAt) Flush();
            }
            m_buffer.append(indent, ' ');
            m_buffer += ']';
        } else if (BulkRefOf(v, kBulkBytesSubtype, data, size)) {
            m_buffer += '"';
            // A field of up to kChunk bytes is encoded into the buffer along with the rest of the
            // text.
            if (size <= kChunk) {
                AppendBase64(m_buffer, data, size);
            } else {
                // Straight from the part's memory to the file, a chunk at a time.
                Flush();
                if (!m_chunk) m_chunk = std::make_unique_for_overwrite<char[]>(Base64EncodedSize(kChunk));
                // Every chunk but the last is kChunk bytes, a multiple of three, so padding can
                // only end the field: 1,000,000 bytes go as 786,432 and then 213,568, and only
                // that last chunk ends in "==".
                for (size_t done = 0; done < size; done += kChunk) {
                    const size_t n = std::min(kChunk, size - done);
                    EncodeBase64(data + done, n, m_chunk.get());
                    Put(m_chunk.get(), Base64EncodedSize(n));
                }
            }
            m_buffer += '"';
        } else {
            // Strings, numbers, booleans and null are written compactly by nlohmann, with UTF-8
            // left as it is rather than escaped to ASCII.
            m_scalars.dump(v, false, false, 0);
        }
    }

    // False when any write failed.
    bool Finish() {
        m_buffer += '\n';
        Flush();
        return m_ok;
    }

private:
    // kFlushAt is 1,048,576 characters; kChunk is 786,432 bytes, whose base64 is exactly 1,048,576
    // characters.
    static constexpr size_t kFlushAt = size_t(1) << 20;
    static constexpr size_t kChunk = 3 * (size_t(1) << 18);  // whole groups of three bytes

    void Put(const char* data, size_t size) {
        // Once a write has failed every later Put does nothing, so Finish reports that failure.
        if (m_ok && size) m_ok = std::fwrite(data, 1, size, m_file) == size;
    }

    void Flush() {
        Put(m_buffer.data(), m_buffer.size());
        m_buffer.clear();
    }

    std::FILE* m_file;
    std::string m_buffer;
    std::unique_ptr<char[]> m_chunk;
    nlohmann::detail::serializer<Json> m_scalars;
    bool m_ok = true;
};

}  // namespace

// Gives the path of the first non-finite float in document order, or empty when there is none; a
// non-finite float itself answers " " so that its parent adds nothing for it. For {"a": [1, NaN]}
// the NaN gives " ", the array "[1]" and the object ".a[1]".
std::string NonFiniteField(const Json& doc) {
    if (doc.is_number_float()) return std::isfinite(doc.get<double>()) ? std::string() : std::string(" ");
    std::string inner;
    if (doc.is_object()) {
        for (auto it = doc.begin(); it != doc.end(); ++it)
            if (!(inner = NonFiniteField(it.value())).empty()) return "." + it.key() + (inner == " " ? "" : inner);
    } else if (doc.is_array()) {
        for (size_t i = 0; i < doc.size(); ++i)
            if (!(inner = NonFiniteField(doc[i])).empty())
                return "[" + std::to_string(i) + "]" + (inner == " " ? "" : inner);
    }
    return inner;
}

bool WritePart(const Json& doc, std::FILE* file) {
    Writer writer(file);
    writer.Write(doc, 0);
    return writer.Finish();
}

}  // namespace camhost::partfile
