// The part's binary NCI file: sections of fixed-size records, one section per operation; the
// reader and writer, the host's own regeneration and the section as text.
#include "cam_nci.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "cam_chains.h"
#include "cam_geometry.h"
#include "cam_part.h"
#include "cam_planes.h"
#include "machining/machining.h"
#include "part/part_db.h"
#include "session/transcript.h"

namespace camhost {

// --- the file ---

NciFile::~NciFile() {
    // The temporary file exists only if Open succeeded, and it is closed and then deleted; an
    // error during deletion is ignored.
    if (m_file) {
        std::fclose(m_file);
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
}

bool NciFile::Open() {
    // Open is idempotent, so Write and Assign can call it every time.
    if (m_file) return true;
    static std::atomic<unsigned> counter{0};
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) return false;
    // The process id plus a process-wide counter gives each NciFile its own name, even when
    // several are opened in one process.
    m_path = folder / ("kelvo-nci-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".nci");
    // "w+b" creates or empties the file and allows both reading and writing.
    m_file = std::fopen(m_path.c_str(), "w+b");
    return m_file != nullptr;
}

std::int64_t NciFile::Size() {
    // Seeks to the end to measure, so every call moves the stream position; Read and Write seek
    // again before their I/O. An unopened file has size 0.
    if (!m_file || std::fseek(m_file, 0, SEEK_END) != 0) return 0;
    return static_cast<std::int64_t>(std::ftell(m_file));
}

bool NciFile::Read(std::int64_t pos, void* out, size_t size) {
    // The bound is written as pos > Size() - size rather than pos + size > Size() so the sum
    // cannot overflow.
    if (pos < 0 || !m_file || static_cast<std::int64_t>(size) > Size() || pos > Size() - static_cast<std::int64_t>(size))
        return false;
    // Reads into a scratch buffer first, so `out` is left untouched when a short read fails.
    std::vector<std::uint8_t> buffer(size);
    if (std::fseek(m_file, static_cast<long>(pos), SEEK_SET) != 0 ||
        std::fread(buffer.data(), 1, size, m_file) != size)
        return false;
    if (size) std::memcpy(out, buffer.data(), size);
    // Records where the last access ended; GetFilePosition reports this value for the NCI file.
    m_position = pos + static_cast<std::int64_t>(size);
    return true;
}

bool NciFile::Write(std::int64_t pos, const void* data, size_t size) {
    // `pos` may equal the size, which appends, but may not go past it, so the file never gets
    // holes.
    if (!Open() || pos < 0 || pos > Size()) return false;
    if (std::fseek(m_file, static_cast<long>(pos), SEEK_SET) != 0 ||
        std::fwrite(data, 1, size, m_file) != size || std::fflush(m_file) != 0)
        return false;
    m_position = pos + static_cast<std::int64_t>(size);
    return true;
}

std::vector<std::uint8_t> NciFile::Bytes() {
    std::vector<std::uint8_t> bytes(static_cast<size_t>(Size()));
    // A failed read gives an empty vector, which callers cannot tell apart from an empty file.
    if (!bytes.empty() && !Read(0, bytes.data(), bytes.size())) bytes.clear();
    return bytes;
}

bool NciFile::Assign(const std::vector<std::uint8_t>& bytes) {
    if (!Open()) return false;
    // Empties the file before writing, so bytes from an earlier, longer content do not survive
    // past the new end.
    if (::ftruncate(::fileno(m_file), 0) != 0) return false;
    m_position = 0;
    return bytes.empty() || Write(0, bytes.data(), bytes.size());
}

}  // namespace camhost

using camhost::CurrentMachining;

namespace {

constexpr std::int64_t kRecord = sizeof(nci_bin);

// The section's place: false when the operation is missing or its section is not whole records
// within the file.
bool SectionOf(int opId, bool fromCurOp, std::int64_t& start, std::int64_t& end) {
    camhost::Machining& m = CurrentMachining();
    const operation* op = fromCurOp && cur_op.op_idn == opId ? &cur_op : m.FindOperation(opId);
    if (!op || op->nci_start < 0 || op->nci_end < op->nci_start) return false;
    start = op->nci_start;
    end = op->nci_end;
    // The start and the length must both be whole records, and the end must lie within the current
    // file.
    return start % kRecord == 0 && (end - start) % kRecord == 0 && end <= m.Nci().Size();
}

}  // namespace

long long SysFile::GetFilePosition() const {
    // The NCI singleton keeps no FILE of its own, so its position comes from the machining's
    // temporary file.
    if (this == &Cnc::Globals::Database::NciBinFileClass()) return CurrentMachining().Nci().Position();
    return m_file ? std::ftell(m_file) : 0;
}

SysFile& Cnc::Globals::Database::NciBinFileClass() {
    // A function-local static, created on first use and shared by every caller.
    static SysFile file;
    return file;
}

CBnciReadWrite::CBnciReadWrite() = default;
CBnciReadWrite::CBnciReadWrite(int opId) : m_opId(opId) {}
CBnciReadWrite::~CBnciReadWrite() = default;

// Returns the number of records read, or -1. A maxRecords of 0 or less means no limit: a section
// of 10 records with maxRecords 4 reads 4.
std::int64_t CBnciReadWrite::ReadSection(int opId, bool fromCurOp, std::int64_t maxRecords) {
    std::int64_t start = 0, end = 0;
    if (!SectionOf(opId, fromCurOp, start, end)) return -1;
    std::int64_t count = (end - start) / kRecord;
    if (maxRecords > 0 && count > maxRecords) count = maxRecords;
    std::vector<nci_bin> records(static_cast<size_t>(count));
    if (count > 0 && !CurrentMachining().Nci().Read(start, records.data(), static_cast<size_t>(count * kRecord)))
        return -1;
    // The buffer is replaced only after a successful read, so a failure leaves earlier records in
    // m_data.
    m_data.clear();
    for (const nci_bin& r : records) m_data.push_back(std::make_shared<nci_bin>(r));
    return count;
}

void CBnciReadWrite::Add(const nci_bin& record) { m_data.push_back(std::make_shared<nci_bin>(record)); }

// Returns -1 for an unknown operation or an existing section without `replace`, 0 when nothing was
// added (the range is left as it was), and otherwise the number of records written.
std::int64_t CBnciReadWrite::WriteSection(int opId, bool replace, bool keepPlace) {
    camhost::Machining& m = CurrentMachining();
    operation* op = m.FindOperation(opId);
    if (!op) return -1;
    const bool had = op->nci_start >= 0;
    if (had && !replace) return -1;
    if (m_data.empty()) return 0;
    std::vector<nci_bin> records;
    records.reserve(m_data.size());
    for (const auto& r : m_data) records.push_back(*r);
    const std::int64_t size = static_cast<std::int64_t>(records.size()) * kRecord;
    std::int64_t oldStart = 0, oldEnd = 0;
    // With keepPlace the section is overwritten in place if the new records fit inside the old
    // range. Otherwise it is appended, and the old bytes stay in the file with nothing pointing at
    // them.
    const bool fits = had && keepPlace && SectionOf(opId, false, oldStart, oldEnd) && size <= oldEnd - oldStart;
    const std::int64_t fileSize = m.Nci().Size();
    // Appending starts at the last whole-record boundary: with a file of 3R+5 bytes, writing
    // starts at 3R and covers the 5 stray bytes.
    const std::int64_t start = fits ? oldStart : fileSize - fileSize % kRecord;
    if (!m.Nci().Write(start, records.data(), static_cast<size_t>(size))) return -1;
    op->nci_start = start;
    op->nci_end = start + size;
    // Keeps cur_op's range in step so a later SectionOf with fromCurOp finds the new section.
    if (cur_op.op_idn == opId) {
        cur_op.nci_start = op->nci_start;
        cur_op.nci_end = op->nci_end;
    }
    camhost::CurrentPart().SetChanged(true);
    return static_cast<std::int64_t>(records.size());
}

nci_bin CBnciReadWrite::ReadLine(std::int64_t position) {
    nci_bin record{};
    // The position is cleared first, so after a failed read RewriteLine refuses to write.
    m_linePosition = -1;
    if (position % kRecord == 0 && CurrentMachining().Nci().Read(position, &record, sizeof record)) {
        m_linePosition = position;
        return record;
    }
    record = nci_bin{};
    // A failed read returns a blank record whose gcode is NCI_NONE, which callers can test for.
    record.gcode = NCI_NONE;
    return record;
}

// The second argument is ignored; the record always goes back to the place the last successful
// ReadLine used.
bool CBnciReadWrite::RewriteLine(const nci_bin& record, bool) {
    if (m_linePosition < 0) return false;
    if (!CurrentMachining().Nci().Write(m_linePosition, &record, sizeof record)) return false;
    camhost::CurrentPart().SetChanged(true);
    return true;
}

bool bnci_update(const operation* before, operation* after, bool) {
    if (!after) return false;
    // The id is taken from `before` when it is given, so the section is found under the
    // operation's previous id.
    const int opId = before ? before->op_idn : after->op_idn;
    std::int64_t start = 0, end = 0;
    if (!SectionOf(opId, false, start, end) || end == start) return false;
    CBnciReadWrite file;
    nci_bin header = file.ReadLine(start);
    // Only a section that starts with a header record is patched; any other first record leaves
    // the file unchanged.
    if (header.gcode != NCI_HEADER) return false;
    header.u.hdr.op_num = after->op_num;
    header.u.hdr.opcode = after->opcode;
    header.u.hdr.tpln_view = after->tpln_view;
    header.u.hdr.tool_number = after->tool.tool_number;
    return file.RewriteLine(header, true);
}

CString NCIPrefixStr(const operation*) {
    // Returns the folder of geo_filename with its trailing separator, or an empty string when the
    // name has none.
    const std::u16string path(geo_filename);
    const size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string::npos ? CString() : CString(std::u16string_view(path).substr(0, slash + 1));
}

// --- the host's own regeneration (operation manager code 3) ---

namespace camhost {

namespace {

nci_bin NewRecord(const operation& op, std::int16_t gcode) {
    nci_bin r{};
    r.gcode = gcode;
    r.op_idn = op.op_idn;
    // `prm` carries the tool number in every record; the links record below overwrites it with the
    // operation id.
    r.prm = op.tool.tool_number;
    return r;
}

nci_bin Move(const operation& op, std::int16_t gcode, const P3D& world) {
    nci_bin r = NewRecord(op, gcode);
    r.u.lin.cc = op.cc_type;
    // The end point is stored in the tool plane's view coordinates, converted from world
    // coordinates.
    r.u.lin.ep = Matrix33(op.tpln).WorldToView(world);
    return r;
}

// A contour cuts splines at its own tolerance; another operation at the one a new contour gets.
double SplineTolerance(const operation& op) {
    if (op.opcode == OP_CONTOUR) return op.u.contour.tolerance;
    return CurrentPart().IsMetric() ? kContourToleranceMetric : kContourToleranceInch;
}

// The moves along one chain entry, in the direction the chain runs.
void AddEntryMoves(const operation& op, const CHAIN_ENT& entry, CBnciReadWrite& out) {
    const ent& e = *entry.e_ptr->eptr;
    p_3d first, second;
    EntityEndPoints(e, first, second);
    const P3D to = entry.rev ? first : second;
    if (e.kind == ENT_ARC) {
        // A non-negative sweep runs counter-clockwise, and a reversed entry flips that: an arc
        // with sw = 90 taken reversed is cut clockwise.
        const bool ccw = (e.u.ar.sw >= 0) != (entry.rev != 0);
        nci_bin r = Move(op, ccw ? NCI_ARC_CCW : NCI_ARC_CW, to);
        p_3d centre{};
        view_to_world(e.u.ar.c, ViewNo(e.u.ar.view), centre);
        r.u.arc.c = Matrix33(op.tpln).WorldToView(centre);
        r.u.arc.r = e.u.ar.r;
        out.Add(r);
    } else if (e.kind == ENT_SPLINE && e.u.sp.curve) {
        // Along the curve within the operation's tolerance: its control points lie off the curve.
        CArray<l_3d> lines;
        // If the spline cannot be broken into lines, a single straight feed to its end is written
        // instead.
        if (!break_spline_const_error_lines(&e, SplineTolerance(op), &lines)) {
            out.Add(Move(op, NCI_FEED, to));
            return;
        }
        std::vector<p_3d> points;
        for (INT_PTR i = 0; i < lines.GetSize(); ++i) points.push_back(lines[i].ep2);
        // The segment ends run in the curve's direction. For a reversed entry the last one (the
        // curve's end) is dropped, the rest are reversed, and `to`, the curve's start, is
        // appended: ends p1, p2, p3 become p2, p1, start.
        if (entry.rev) {
            points.pop_back();
            std::reverse(points.begin(), points.end());
            points.push_back(to);
        }
        for (const p_3d& p : points) out.Add(Move(op, NCI_FEED, p));
    } else if (e.kind == ENT_LINE) {
        out.Add(Move(op, NCI_FEED, to));
    }
}

}  // namespace

bool RegenerateHostOperation(operation& op) {
    // Only sketch and contour operations are regenerated here; for any other opcode it returns
    // false without touching the file.
    if (op.opcode != OP_SKETCH && op.opcode != OP_CONTOUR) return false;
    Machining& m = CurrentMachining();
    const CHAIN* chains = m.ChainsOf(op.op_idn);
    if (!chains) {
        Transcript("host", TextFormat("operation %d has no chains: nothing to cut", op.op_idn));
        return false;
    }
    // Entries of entities taken back stay in the chains; with none held there is nothing to cut,
    // and a section of header records alone would pass for a toolpath.
    bool held = false;
    for (const CHAIN* c = chains; c && !held; c = c->next)
        for (const CHAIN_ENT* e = c->start; e && !held; e = e->next) held = ChainEntryHeld(*e);
    if (!held) {
        Transcript("host", TextFormat("operation %d: its chains hold no entity of the part: nothing to cut", op.op_idn));
        return false;
    }
    // The section begins with header, links, plane view and tool matrix records before any move.
    CBnciReadWrite out(op.op_idn);
    nci_bin header = NewRecord(op, NCI_HEADER);
    header.u.hdr.op_num = op.op_num;
    header.u.hdr.opcode = op.opcode;
    header.u.hdr.tpln_view = op.tpln_view;
    header.u.hdr.tool_number = op.tool.tool_number;
    out.Add(header);
    nci_bin links = NewRecord(op, NCI_OP_LINKS);
    links.prm = op.op_idn;
    links.u.ops = {op.op_idn, op.opcode, op.tpln_view, op.op_idn, op.tpln_view, {}, op.op_idn, op.opcode};
    out.Add(links);
    nci_bin view = NewRecord(op, NCI_PLANE_VIEW);
    view.u.view.view = op.tpln_view;
    out.Add(view);
    nci_bin plane = NewRecord(op, NCI_TOOL_MATRIX);
    // The tool matrix record is filled from the operation's second plane, cpln.
    std::memcpy(plane.u.mat.m, op.cpln, sizeof plane.u.mat.m);
    out.Add(plane);
    for (const CHAIN* c = chains; c; c = c->next) {
        bool first = true;
        for (const CHAIN_ENT* e = c->start; e; e = e->next) {
            if (!ChainEntryHeld(*e)) continue;
            // Each chain opens with a rapid to the start of its first held entry, which is the far
            // end point when that entry is reversed.
            if (first) {
                p_3d a, b;
                EntityEndPoints(*e->e_ptr->eptr, a, b);
                out.Add(Move(op, NCI_RAPID, e->rev ? b : a));
                first = false;
            }
            AddEntryMoves(op, *e, out);
        }
    }
    operation* stored = m.FindOperation(op.op_idn);
    const bool had = stored && stored->nci_start >= 0;
    // An existing section is replaced, in place when it fits. A missing operation makes
    // WriteSection return -1, so `stored` is non-null past this check.
    if (out.WriteSection(op.op_idn, had, had) <= 0) {
        Transcript("host", TextFormat("operation %d: its NCI section cannot be written", op.op_idn));
        return false;
    }
    // `op` may be a copy, such as cur_op, rather than the stored record, so the new range is
    // copied back into it as well.
    op.nci_start = stored->nci_start;
    op.nci_end = stored->nci_end;
    return true;
}

}  // namespace camhost
