// Part file load, save and merge (format in part_file.h), new parts, and the host's OpenFile.
#include "part/part_file.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "cam_part.h"
#include "part/part_db.h"
#include "part/plane_access.h"
#include "session/transcript.h"

#include <afx/cstring.h>

namespace camhost {
namespace {

static_assert(std::endian::native == std::endian::little, "mesh data is copied as little-endian bytes");

using Json = nlohmann::ordered_json;

constexpr int kVersion = 1;
constexpr const char* kFormat = "kelvo-part";
constexpr int kFirstOwnId = 8;

struct PartGlobals {
    double tolerance = 0.0001;
    double constructionDepth = 0.0;
    int color = 10;
    int level = 1;
    int attrib = 0;
};

void ApplyGlobals(const PartGlobals& g) {
    tol = g.tolerance;
    constr_depth = g.constructionDepth;
    main_color = g.color;
    main_level = g.level;
    main_attrib = g.attrib;
}

// --- base64 (RFC 4648, with padding) ---

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string EncodeBase64(const unsigned char* data, size_t size) {
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    for (size_t i = 0; i < size; i += 3) {
        const unsigned b0 = data[i];
        const unsigned b1 = i + 1 < size ? data[i + 1] : 0;
        const unsigned b2 = i + 2 < size ? data[i + 2] : 0;
        const unsigned triple = (b0 << 16) | (b1 << 8) | b2;
        out += kAlphabet[(triple >> 18) & 63];
        out += kAlphabet[(triple >> 12) & 63];
        out += i + 1 < size ? kAlphabet[(triple >> 6) & 63] : '=';
        out += i + 2 < size ? kAlphabet[triple & 63] : '=';
    }
    return out;
}

bool DecodeBase64(const std::string& text, std::vector<unsigned char>& out) {
    out.clear();
    if (text.size() % 4 != 0) return false;
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        const int pad = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
        if (pad == 1 && text[i + 2] == '=') return false;
        unsigned triple = 0;
        for (int k = 0; k < 4; ++k) {
            const int v = k >= 4 - pad ? 0 : value(text[i + k]);
            if (v < 0) return false;
            triple = (triple << 6) | static_cast<unsigned>(v);
        }
        out.push_back(static_cast<unsigned char>(triple >> 16));
        if (pad < 2) out.push_back(static_cast<unsigned char>(triple >> 8));
        if (pad < 1) out.push_back(static_cast<unsigned char>(triple));
    }
    return true;
}

// UTF-8 that reads well as JSON text: well-formed, no control characters but tab, LF and CR.
bool IsPlainText(const std::vector<char>& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
            if (c == 0x7F) return false;
            ++i;
            continue;
        }
        int extra;
        unsigned cp;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= bytes.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char cc = static_cast<unsigned char>(bytes[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        const unsigned minimum = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

std::string Utf8(const CString& text) { return text.ToUtf8(); }

// --- reading ---

struct FieldError {
    std::string field;
    std::string what;
};

struct VersionError {
    long long version;
};

std::string At(const std::string& where, const char* key) { return where.empty() ? key : where + "." + key; }

std::string At(const std::string& where, size_t index) { return where + "[" + std::to_string(index) + "]"; }

[[noreturn]] void Bad(const std::string& field, const std::string& what) { throw FieldError{field, what}; }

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

CString WideText(const Json& v, const std::string& where) { return CString(KelvoUtf8ToUtf16(Text(v, where))); }

P3D Point(const Json& v, const std::string& where) {
    if (!v.is_array() || v.size() != 3) Bad(where, "must be an array of 3 numbers");
    return P3D(Number(v[0], At(where, size_t(0))), Number(v[1], At(where, size_t(1))), Number(v[2], At(where, size_t(2))));
}

Matrix33 Matrix(const Json& v, const std::string& where) {
    if (!v.is_array() || v.size() != 3) Bad(where, "must be an array of 3 rows");
    Matrix33 m(Point(v[0], At(where, size_t(0))), Point(v[1], At(where, size_t(1))), Point(v[2], At(where, size_t(2))));
    if (!m.IsOrthonormal()) Bad(where, "rows must be unit axes, perpendicular and right-handed");
    return m;
}

std::vector<unsigned char> Base64Field(const Json& v, const std::string& where) {
    std::vector<unsigned char> bytes;
    if (!DecodeBase64(Text(v, where), bytes)) Bad(where, "must be base64");
    return bytes;
}

int Kind(const std::string& name) {
    if (name == "point") return ENT_POINT;
    if (name == "line") return ENT_LINE;
    if (name == "arc") return ENT_ARC;
    if (name == "spline") return ENT_SPLINE;
    if (name == "mesh") return ENT_MESH;
    return 0;
}

const char* KindName(int kind) {
    switch (kind) {
    case ENT_POINT: return "point";
    case ENT_LINE: return "line";
    case ENT_ARC: return "arc";
    case ENT_SPLINE: return "spline";
    case ENT_MESH: return "mesh";
    default: return "";
    }
}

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

    SplineCurve curve;
    MeshSurface mesh;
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
        if (!(a.r > 0.0)) Bad(At(where, "radius"), "must be above 0");
        a.sa = Number(Req(v, "start_angle", where), At(where, "start_angle"));
        a.sw = Number(Req(v, "sweep", where), At(where, "sweep"));
        a.view = static_cast<short>(Integer(Req(v, "view", where), At(where, "view"), -8, 32767));
        if (a.view != 0 && !part.Planes().GetView(a.view))
            Bad(At(where, "view"), "view " + std::to_string(a.view) + " is not in the part");
        break;
    }
    case ENT_SPLINE: {
        curve.degree = static_cast<int>(Integer(Req(v, "degree", where), At(where, "degree"), 1, 32));
        const std::string pw = At(where, "points");
        const Json& points = Array(Req(v, "points", where), pw);
        for (size_t i = 0; i < points.size(); ++i) curve.points.push_back(Point(points[i], At(pw, i)));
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
        const std::vector<unsigned char> vertices = Base64Field(Req(v, "vertices", where), vw);
        const std::vector<unsigned char> triangles = Base64Field(Req(v, "triangles", where), tw);
        if (vertices.size() % (3 * sizeof(double)) != 0) Bad(vw, "must hold 3 float64 values per vertex");
        if (triangles.size() % (3 * sizeof(std::uint32_t)) != 0) Bad(tw, "must hold 3 uint32 values per triangle");
        mesh.vertices.resize(vertices.size() / sizeof(p_3d));
        if (!vertices.empty()) std::memcpy(mesh.vertices.data(), vertices.data(), vertices.size());
        mesh.triangles.resize(triangles.size() / sizeof(std::uint32_t));
        if (!triangles.empty()) std::memcpy(mesh.triangles.data(), triangles.data(), triangles.size());
        for (const p_3d& p : mesh.vertices)
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) Bad(vw, "holds a value that is not finite");
        for (std::uint32_t index : mesh.triangles)
            if (index >= mesh.vertices.size()) Bad(tw, "names vertex " + std::to_string(index) + ", which is missing");
        e.u.mesh.mesh = &mesh;
        break;
    }
    }
    std::string why;
    if (!part.AddEntity(e, true, &why)) Bad(where, why);
}

// Reads the whole document into a fresh part; throws FieldError or VersionError.
std::unique_ptr<Part> ReadPart(const Json& doc, PartGlobals& globals) {
    Object(doc, "(top level)");
    if (Text(Req(doc, "format", ""), "format") != kFormat) Bad("format", std::string("must be \"") + kFormat + "\"");
    const long long version = Integer(Req(doc, "version", ""), "version", 1, 0x7FFFFFFF);
    if (version > kVersion) throw VersionError{version};

    auto part = std::make_unique<Part>();
    const std::string units = Text(Req(doc, "units", ""), "units");
    if (units != "mm" && units != "inch") Bad("units", "must be \"mm\" or \"inch\"");
    part->SetMetric(units == "mm");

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
        for (size_t i = 0; i < Array(*levels, "levels").size(); ++i) {
            const std::string w = At("levels", i);
            const Json& l = Object((*levels)[i], w);
            const int number = static_cast<int>(Integer(Req(l, "number", w), At(w, "number"), 1, 0x7FFFFFFF));
            PartLevel* level = part->EnsureLevel(number);
            if (const Json* name = Opt(l, "name")) level->name = KelvoUtf8ToUtf16(Text(*name, At(w, "name")));
            if (const Json* visible = Opt(l, "visible")) level->visible = Boolean(*visible, At(w, "visible"));
        }
    }

    MastercamPlanes& planes = part->Planes();
    if (const Json* views = Opt(doc, "views")) {
        for (size_t i = 0; i < Array(*views, "views").size(); ++i) {
            const std::string w = At("views", i);
            const Json& v = Object((*views)[i], w);
            const int number = static_cast<int>(Integer(Req(v, "number", w), At(w, "number"), -8, 32767));
            const Matrix33 matrix = Matrix(Req(v, "matrix", w), At(w, "matrix"));
            const Json* name = Opt(v, "name");
            if (!planes.AddView(number, matrix, name ? WideText(*name, At(w, "name")) : CString()))
                Bad(At(w, "number"), "must be 8 and up or -8 to -1, and not used twice");
        }
    }

    if (const Json* list = Opt(doc, "planes")) {
        for (size_t i = 0; i < Array(*list, "planes").size(); ++i) {
            const std::string w = At("planes", i);
            const Json& p = Object((*list)[i], w);
            const int id = static_cast<int>(Integer(Req(p, "id", w), At(w, "id"), kFirstOwnId, 32767));
            if (planes.GetPlanePtrByID(id)) Bad(At(w, "id"), "id " + std::to_string(id) + " is used twice");
            const int viewNumber = static_cast<int>(Integer(Req(p, "view", w), At(w, "view"), -8, 32767));
            const View* view = planes.GetView(viewNumber);
            if (!view) Bad(At(w, "view"), "view " + std::to_string(viewNumber) + " is not in the part");
            const Json* type = Opt(p, "type");
            const Json* origin = Opt(p, "origin");
            Plane plane(WideText(Req(p, "name", w), At(w, "name")), view->GetMatrix33(),
                        origin ? Point(*origin, At(w, "origin")) : P3D(),
                        static_cast<PlaneType>(type ? Integer(*type, At(w, "type"), 0, 3) : 0));
            if (const Json* comment = Opt(p, "comment")) plane.SetComment(WideText(*comment, At(w, "comment")));
            PlaneAccess::Insert(planes, plane, id, viewNumber);
        }
    }

    if (const Json* active = Opt(doc, "active_planes")) {
        Object(*active, "active_planes");
        static const char* const kKeys[4] = {"construction", "tool", "graphics_view", "work_offset"};
        for (int t = 0; t < 4; ++t) {
            const Json* id = Opt(*active, kKeys[t]);
            if (!id) continue;
            const std::string w = At("active_planes", kKeys[t]);
            const int planeId = static_cast<int>(Integer(*id, w, 1, 32767));
            if (!planes.SetActivePlane(static_cast<PlaneType>(t), planeId))
                Bad(w, "plane " + std::to_string(planeId) + " is not in the part");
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
            if (rgb.size() != 7 || std::sscanf(rgb.c_str(), "#%2x%2x%2x%c", &r, &g, &b, &end) != 3)
                Bad(At(w, "rgb"), "must be #rrggbb");
            part->Colors()[index] = RGB(r, g, b);
        }
    }

    if (const Json* entities = Opt(doc, "entities")) {
        for (size_t i = 0; i < Array(*entities, "entities").size(); ++i) ReadEntity((*entities)[i], At("entities", i), *part);
    }

    if (const Json* blocks = Opt(doc, "data_blocks")) {
        for (size_t i = 0; i < Array(*blocks, "data_blocks").size(); ++i) {
            const std::string w = At("data_blocks", i);
            const Json& b = Object((*blocks)[i], w);
            GUID id;
            const std::string guidText = Text(Req(b, "guid", w), At(w, "guid"));
            if (!GuidFromText(guidText, id)) Bad(At(w, "guid"), "must be {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}");
            const std::string key = GuidToText(id);
            if (part->DataBlocks().count(key)) Bad(At(w, "guid"), key + " is used twice");
            std::vector<char> data;
            if (const Json* text = Opt(b, "text")) {
                const std::string t = Text(*text, At(w, "text"));
                data.assign(t.begin(), t.end());
            } else if (const Json* base64 = Opt(b, "base64")) {
                const std::vector<unsigned char> bytes = Base64Field(*base64, At(w, "base64"));
                data.assign(bytes.begin(), bytes.end());
            } else {
                Bad(w, "needs \"text\" or \"base64\"");
            }
            part->DataBlocks()[key] = std::move(data);
        }
    }
    part->SetChanged(false);
    return part;
}

std::string DisplayName(const std::filesystem::path& file) { return file.string(); }

// 1-based line and column of the byte before `byte` (nlohmann counts the bytes it has read).
void LineColumn(const std::string& text, size_t byte, int& line, int& column) {
    const size_t offset = std::min(byte > 0 ? byte - 1 : 0, text.size());
    line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < offset; ++i)
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    column = static_cast<int>(offset - lineStart) + 1;
}

// Builds the document and keeps where and why parsing stopped, for syntax errors and for numbers
// too large for a double alike (the latter is no parse_error, and has no position of its own).
struct ParseErrorSax : nlohmann::detail::json_sax_dom_parser<Json> {
    using json_sax_dom_parser::json_sax_dom_parser;
    size_t errorByte = 0;
    std::string error;
    template <class Exception>
    bool parse_error(size_t byte, const std::string&, const Exception& e) {
        errorByte = byte;
        error = e.what();
        // "[json.exception.parse_error.101] parse error at line 1, column 5: syntax error ..."
        const size_t at = error.find("parse error") != std::string::npos ? error.find(": ", error.find("parse error")) : std::string::npos;
        if (at != std::string::npos) {
            error = error.substr(at + 2);
        } else if (const size_t tag = error.find("] "); tag != std::string::npos) {
            error = error.substr(tag + 2);
        }
        return false;
    }
};

// Reads, parses and checks the file; on success `part` and `globals` hold it.
PartFileResult ReadFile(const std::filesystem::path& file, std::unique_ptr<Part>& part, PartGlobals& globals) {
    PartFileResult result;
    const std::string name = DisplayName(file);
    std::error_code error;
    std::ifstream in;
    if (std::filesystem::is_regular_file(file, error)) in.open(file, std::ios::binary);
    if (!in.is_open()) {
        result.status = PartFileStatus::CannotOpen;
        result.description = name + ": cannot open the file";
        return result;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    Json doc;
    ParseErrorSax sax(doc);
    if (!Json::sax_parse(text, &sax)) {
        result.status = PartFileStatus::ParseError;
        LineColumn(text, sax.errorByte, result.line, result.column);
        result.description = name + ":" + std::to_string(result.line) + ":" + std::to_string(result.column) + ": " + sax.error;
        return result;
    }
    try {
        part = ReadPart(doc, globals);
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

bool AbsolutePath(const std::filesystem::path& file, std::u16string& out, PartFileResult& result) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(file, error);
    out = KelvoUtf8ToUtf16((error ? file : absolute).string());
    if (out.size() < MAX_PATH) return true;
    result.status = PartFileStatus::PathTooLong;
    result.description = DisplayName(file) + ": the full path has " + std::to_string(out.size()) +
                         " characters; a part path holds at most " + std::to_string(MAX_PATH - 1);
    return false;
}

void SetGeoFilename(const std::u16string& path) {
    const size_t n = std::min(path.size(), static_cast<size_t>(MAX_PATH - 1));
    std::copy_n(path.data(), n, geo_filename);
    geo_filename[n] = 0;
}

// --- writing ---

Json PointJson(const p_3d& p) { return Json::array({p.x, p.y, p.z}); }

Json EntityJson(const ent& e) {
    Json j;
    j["id"] = e.id;
    j["kind"] = KindName(e.kind);
    j["level"] = e.level;
    j["colour"] = e.color;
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
        j["view"] = e.u.ar.view;
        break;
    case ENT_SPLINE: {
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
        j["vertices"] = EncodeBase64(reinterpret_cast<const unsigned char*>(m.vertices.data()), m.vertices.size() * sizeof(p_3d));
        j["triangles"] = EncodeBase64(reinterpret_cast<const unsigned char*>(m.triangles.data()),
                                      m.triangles.size() * sizeof(std::uint32_t));
        break;
    }
    }
    return j;
}

Json MatrixJson(const Matrix33& m) { return Json::array({PointJson(m.GetRow(0)), PointJson(m.GetRow(1)), PointJson(m.GetRow(2))}); }

Json PartJson(const Part& part) {
    Json doc;
    doc["format"] = kFormat;
    doc["version"] = kVersion;
    doc["units"] = part.IsMetric() ? "mm" : "inch";
    doc["tolerance"] = tol;
    doc["construction_depth"] = constr_depth;
    doc["current"] = {{"colour", main_color}, {"level", main_level}, {"attributes", main_attrib}};

    Json levels = Json::array();
    for (const auto& [number, level] : part.Levels())
        levels.push_back({{"number", number}, {"name", KelvoUtf16ToUtf8(level.name)}, {"visible", level.visible}});
    doc["levels"] = std::move(levels);

    const MastercamPlanes& planes = part.Planes();
    Json views = Json::array();
    for (const View* v : planes.GetViews())
        if (v->GetID() < 1 || v->GetID() >= kFirstOwnId)
            views.push_back({{"number", v->GetID()}, {"name", Utf8(v->GetName())}, {"matrix", MatrixJson(v->GetMatrix33())}});
    doc["views"] = std::move(views);

    Json list = Json::array();
    for (const Plane* p : planes.GetPlanePtrs(false)) {
        if (p->GetID() < kFirstOwnId) continue;
        list.push_back({{"id", p->GetID()},
                        {"name", Utf8(p->GetName())},
                        {"type", static_cast<int>(p->GetType())},
                        {"view", p->GetViewNo()},
                        {"origin", PointJson(p->GetOriginPoint())},
                        {"comment", Utf8(p->GetComment())}});
    }
    doc["planes"] = std::move(list);
    doc["active_planes"] = {{"construction", planes.GetActivePlaneID(PlaneType::Construction)},
                            {"tool", planes.GetActivePlaneID(PlaneType::Tool)},
                            {"graphics_view", planes.GetActivePlaneID(PlaneType::GraphicsView)},
                            {"work_offset", planes.GetActivePlaneID(PlaneType::WorkOffset)}};

    Json colours = Json::array();
    const std::array<COLORREF, 256> defaults = DefaultColorTable();
    for (int i = 0; i < 256; ++i) {
        const COLORREF c = part.Colors()[i];
        if (c == defaults[i]) continue;
        char rgb[8];
        std::snprintf(rgb, sizeof rgb, "#%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
        colours.push_back({{"index", i}, {"rgb", rgb}});
    }
    doc["colours"] = std::move(colours);

    Json entities = Json::array();
    for (DB_LIST_ENT* node = part.Head(); node; node = node->next) entities.push_back(EntityJson(*node->eptr));
    doc["entities"] = std::move(entities);

    Json blocks = Json::array();
    for (const auto& [guid, data] : part.DataBlocks()) {
        Json b = {{"guid", guid}};
        if (IsPlainText(data))
            b["text"] = std::string(data.begin(), data.end());
        else
            b["base64"] = EncodeBase64(reinterpret_cast<const unsigned char*>(data.data()), data.size());
        blocks.push_back(std::move(b));
    }
    doc["data_blocks"] = std::move(blocks);
    return doc;
}

PartFileChooser& Chooser() {
    static PartFileChooser chooser;
    return chooser;
}

}  // namespace

PartFileResult LoadPartFile(const std::filesystem::path& file) {
    std::unique_ptr<Part> part;
    PartGlobals globals;
    PartFileResult result = ReadFile(file, part, globals);
    if (!result) return result;
    std::u16string path;
    if (!AbsolutePath(file, path, result)) return result;
    SetCurrentPart(std::move(part));
    ApplyGlobals(globals);
    SetGeoFilename(path);
    return result;
}

PartFileResult SavePartFile(const std::filesystem::path& file) {
    PartFileResult result;
    std::u16string path;
    if (!AbsolutePath(file, path, result)) return result;
    const std::string text = PartJson(CurrentPart()).dump(2) + "\n";
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out || !out.write(text.data(), static_cast<std::streamsize>(text.size())) || !out.flush()) {
        result.status = PartFileStatus::CannotWrite;
        result.description = DisplayName(file) + ": cannot write the file";
        return result;
    }
    SetGeoFilename(path);
    CurrentPart().SetChanged(false);
    return result;
}

PartFileResult MergePartFile(const std::filesystem::path& file) {
    std::unique_ptr<Part> source;
    PartGlobals unused;
    PartFileResult result = ReadFile(file, source, unused);
    if (!result) return result;
    Part& part = CurrentPart();
    const long long freeIds = part.NextId() > 0 ? 0x7FFFFFFFLL - part.NextId() + 1 : 0;
    if (source->EntityCount() > freeIds) {
        result.status = PartFileStatus::NoFreeIds;
        result.description = DisplayName(file) + ": the part has " + std::to_string(freeIds) +
                             " entity ids left, the file " + std::to_string(source->EntityCount()) + " entities";
        return result;
    }
    MastercamPlanes& planes = part.Planes();

    std::map<int, int> viewMap;
    for (const View* v : source->Planes().GetViews()) {
        const int number = v->GetID();
        viewMap[number] = number >= 1 && number < kFirstOwnId ? number : planes.GetViewNo(v->GetMatrix33(), true);
    }
    for (const auto& [number, level] : source->Levels()) {
        const bool existed = part.FindLevel(number) != nullptr;
        PartLevel* mine = part.EnsureLevel(number);
        if (!existed) mine->visible = level.visible;
        if (mine->name.empty()) mine->name = level.name;
    }
    for (DB_LIST_ENT* node = source->Head(); node; node = node->next) {
        ent e = *node->eptr;
        if (e.kind == ENT_ARC && e.u.ar.view != 0) e.u.ar.view = static_cast<short>(viewMap[e.u.ar.view]);
        part.AddEntity(e, false);
    }
    return result;
}

void NewPart() {
    SetCurrentPart(std::make_unique<Part>());
    ApplyGlobals(PartGlobals{});
    geo_filename[0] = 0;
}

void SetPartFileChooser(PartFileChooser chooser) { Chooser() = std::move(chooser); }

}  // namespace camhost

int OpenFile(CString& path, CWnd*, bool merge) {
    std::u16string chosen;
    if (!camhost::Chooser() || !camhost::Chooser()(path.Str(), chosen)) {
        camhost::Transcript("part", "open part: nothing chosen");
        return 0;
    }
    const std::filesystem::path file(KelvoUtf16ToUtf8(chosen));
    const camhost::PartFileResult result = merge ? camhost::MergePartFile(file) : camhost::LoadPartFile(file);
    if (!result) {
        camhost::Transcript("part", "could not open part: " + result.description);
        return -1;
    }
    path = merge ? CString(std::u16string_view(chosen)) : CString(geo_filename);
    camhost::Transcript("part", std::string(merge ? "merged part " : "opened part ") + camhost::Quote(path.Str()));
    return 1;
}
