// wr_stl: the selected meshes of the part as binary STL, read in place from the part database.
#include "cam_stl.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "part/part_db.h"

namespace {

// Each binary STL facet is 12 floats (normal and three corners) plus a 2-byte attribute, 50 bytes
// in all; the static_assert on Facet holds the packed struct to this size.
constexpr size_t kTriangleBytes = 50;
// 65536 facets of 50 bytes give 3,276,800 bytes for each full chunk write.
constexpr size_t kChunkTriangles = 1 << 16;  // about 3 MB a write

// Both passes of wr_stl use this same test, so the count written in the header matches the number
// of facets that follow.
bool IsSelectedMesh(const DB_LIST_ENT* node) {
    const ent* e = node->eptr;
    return e && e->kind == ENT_MESH && (e->sel & SEL_SELECTED) && e->u.mesh.mesh;
}

// "Kelvo STL " and the name in UTF-8, cut before a character that would not fit, zero-padded to 80.
void PutHeader(unsigned char* out, LPCTSTR name) {
    std::memset(out, 0, 80);
    std::string text = "Kelvo STL " + CString(name ? name : u"").ToUtf8();
    size_t length = std::min<size_t>(text.size(), 80);
    while (length < text.size() && length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    std::memcpy(out, text.data(), length);
}

#pragma pack(push, 1)
struct Facet {
    float normal[3];
    float vertex[3][3];
    std::uint16_t attribute;
};
#pragma pack(pop)
static_assert(sizeof(Facet) == kTriangleBytes, "a binary STL facet is 50 bytes");

// The facet of triangle a, b, c: the unit normal of (b - a) x (c - a), zero without area.
inline void MakeFacet(Facet& f, const p_3d& a, const p_3d& b, const p_3d& c) {
    const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    // Cross product of the two edge vectors. For example, a=(0,0,0), b=(1,0,0), c=(0,1,0) gives
    // u=(1,0,0), v=(0,1,0), n=(0,0,1), length 1.
    const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    // A triangle with collinear or repeated corners has length 0 and gets a zero normal instead of
    // a division by zero.
    const double scale = length > 0.0 ? 1.0 / length : 0.0;
    f.normal[0] = static_cast<float>(nx * scale);
    f.normal[1] = static_cast<float>(ny * scale);
    f.normal[2] = static_cast<float>(nz * scale);
    const p_3d* corners[3] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
        f.vertex[i][0] = static_cast<float>(corners[i]->x);
        f.vertex[i][1] = static_cast<float>(corners[i]->y);
        f.vertex[i][2] = static_cast<float>(corners[i]->z);
    }
    f.attribute = 0;
}

}  // namespace

bool wr_stl(double, SysFile& file, LPCTSTR name, int, bool, bool) {
    if (!file.IsOpen()) return false;
    const camhost::Part& part = camhost::CurrentPart();
    std::uint64_t triangles = 0;
    for (const DB_LIST_ENT* n = part.Head(); n; n = n->next)
        if (IsSelectedMesh(n)) triangles += n->eptr->u.mesh.mesh->triangles.size() / 3;
    // The binary STL header holds the triangle count in 32 bits, so a larger total is refused
    // before anything is written.
    if (triangles > UINT32_MAX) {
        SetLastError(ERROR_FILE_TOO_LARGE);
        return false;
    }

    unsigned char head[84];
    PutHeader(head, name);
    const std::uint32_t count = static_cast<std::uint32_t>(triangles);
    std::memcpy(head + 80, &count, 4);
    bool ok = file.Write(head, sizeof head);

    // A single buffer is reused, flushed each time it fills; used counts the facets it holds.
    std::vector<Facet> chunk(kChunkTriangles);
    size_t used = 0;
    for (const DB_LIST_ENT* n = part.Head(); n && ok; n = n->next) {
        if (!IsSelectedMesh(n)) continue;
        const MeshSurface& mesh = *n->eptr->u.mesh.mesh;
        const p_3d* v = mesh.vertices.data();
        const std::uint32_t* t = mesh.triangles.data();
        const std::uint32_t* end = t + mesh.triangles.size() / 3 * 3;
        // Checking ok in the loop stops at the first failed write, and so does the outer loop.
        for (; t != end && ok; t += 3) {
            MakeFacet(chunk[used++], v[t[0]], v[t[1]], v[t[2]]);
            if (used == chunk.size()) {
                ok = file.Write(chunk.data(), used * sizeof(Facet));
                used = 0;
            }
        }
    }
    // Writes the partly filled last chunk; nothing more is written when the total was an exact
    // multiple of the chunk size or zero.
    if (ok && used) ok = file.Write(chunk.data(), used * sizeof(Facet));
    return ok;
}
