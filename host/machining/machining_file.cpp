// The machining side in the part file: one top-level section "machining" (see machining.h).
#include <algorithm>
#include <cstring>
#include <set>

#include "cam_chains.h"
#include "cam_nci.h"
#include "machining/machining.h"
#include "part/part_sections.h"
#include "session/transcript.h"

namespace camhost {

namespace {

using partfile::Json;
using partfile::At;
using partfile::Bad;

// Size in bytes of one NCI record. The NCI blob and every operation's range must be whole
// multiples of it.
constexpr std::int64_t kRecord = sizeof(nci_bin);

// Converts a terminated wide field of a record (comment, NCI name, tool name) to UTF-8 for the
// JSON text.
std::string Utf8(const WCHAR* text) { return KelvoUtf16ToUtf8(std::u16string(text)); }

// Copies the text with its terminator into a field of `capacity` characters, or fails.
void CopyText(const Json& v, const std::string& where, WCHAR* field, size_t capacity) {
    const CString text = partfile::WideText(v, where);
    // The check is >= so that one slot is left for the terminator: a capacity of 64 takes at most
    // 63 characters.
    if (static_cast<size_t>(text.GetLength()) >= capacity)
        Bad(where, "is longer than " + std::to_string(capacity - 1) + " characters");
    // Only the characters are copied; the terminator is written separately below, so bytes past it
    // in the field keep their earlier contents.
    std::memcpy(field, text.GetString(), sizeof(WCHAR) * static_cast<size_t>(text.GetLength()));
    field[text.GetLength()] = 0;
}

// Writes the rows exactly as stored, with no check. ReadRawMatrix is the counterpart, which
// accepts any nine numbers back.
Json RawMatrix(const double (&m)[3][3]) {
    Json rows = Json::array();
    for (const auto& row : m) rows.push_back(Json::array({row[0], row[1], row[2]}));
    return rows;
}

// Any nine finite numbers: an operation's planes may be zero before the host fills them.
void ReadRawMatrix(const Json& v, const std::string& where, double (&m)[3][3]) {
    const Json& rows = partfile::Array(v, where);
    if (rows.size() != 3) Bad(where, "must hold three rows");
    for (size_t r = 0; r < 3; ++r) {
        const Json& row = partfile::Array(rows[r], At(where, r));
        if (row.size() != 3) Bad(At(where, r), "must hold three numbers");
        // Error paths nest as where[r][c], so a bad entry is reported by its row and column.
        for (size_t c = 0; c < 3; ++c) m[r][c] = partfile::Number(row[c], At(At(where, r), c));
    }
}

// Lets WriteBlock drop blocks that hold nothing but zero bytes. This round-trips because
// ReadOperation clears the whole record before ReadBlock leaves such a block untouched.
bool AllZero(const void* data, size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return std::all_of(bytes, bytes + size, [](std::uint8_t b) { return b == 0; });
}

// A byte block of the record: absent means zeros; present must have exactly its size.
void ReadBlock(const Json& object, const char* key, const std::string& where, void* out, size_t size) {
    // When the key is absent, `out` keeps whatever it held. For operations that is the zero fill
    // from ReadOperation's memset.
    const Json* v = partfile::Opt(object, key);
    if (!v) return;
    const std::vector<std::uint8_t> bytes = partfile::BulkBytes(*v, At(where, key));
    // The length must match exactly, so a block saved with a different size fails instead of being
    // cut short or padded.
    if (bytes.size() != size) Bad(At(where, key), "must hold " + std::to_string(size) + " bytes");
    std::memcpy(out, bytes.data(), size);
}

void WriteBlock(Json& object, const char* key, const void* data, size_t size) {
    // An all-zero block is omitted from the file, which keeps operations with unused parameter
    // areas small.
    if (!AllZero(data, size)) object[key] = partfile::BulkValue(data, size);
}

std::uint8_t Byte(const Json& object, const char* key, const std::string& where) {
    const Json* v = partfile::Opt(object, key);
    // An absent key gives 0. A present value outside 0..255 fails in Integer rather than being
    // truncated.
    return v ? static_cast<std::uint8_t>(partfile::Integer(*v, At(where, key), 0, 255)) : 0;
}

// --- groups ---

Json StockJson(const op_group& g) {
    // The size goes out as an [x, y, z] array so that ReadStock can read it back with
    // partfile::Point.
    const StockDefinition& s = g.stock;
    return Json{{"shape", s.shape},
                {"size", Json::array({s.x_size, s.y_size, s.z_size})},
                {"origin", partfile::PointJson(s.origin)},
                {"cylinder_origin_position", s.CylinderOriginPosition},
                {"origin_anchor", s.StockOriginAnchor}};
}

void ReadStock(const Json& v, const std::string& where, op_group& g) {
    partfile::Object(v, where);
    StockDefinition& s = g.stock;
    s.shape = static_cast<std::int32_t>(
        partfile::Integer(partfile::Req(v, "shape", where), At(where, "shape"), INT32_MIN, INT32_MAX));
    const P3D size = partfile::Point(partfile::Req(v, "size", where), At(where, "size"));
    s.x_size = size.x;
    s.y_size = size.y;
    s.z_size = size.z;
    // The origin is optional; when absent, the stock keeps the origin the group already had.
    if (const Json* o = partfile::Opt(v, "origin")) s.origin = partfile::Point(*o, At(where, "origin"));
    s.CylinderOriginPosition = Byte(v, "cylinder_origin_position", where);
    s.StockOriginAnchor = Byte(v, "origin_anchor", where);
}

void ReadStockPlane(const Json& v, const std::string& where, op_group& g) {
    partfile::Object(v, where);
    g.stock_plane.matrix = partfile::Matrix(partfile::Req(v, "matrix", where), At(where, "matrix"));
    if (const Json* o = partfile::Opt(v, "origin")) g.stock_plane.origin = partfile::Point(*o, At(where, "origin"));
    // The view number must lie in -8..32767; any other value rejects the file.
    g.stock_plane.view =
        static_cast<short>(partfile::Integer(partfile::Req(v, "view", where), At(where, "view"), -8, 32767));
}

// Groups come back as they were written, in order: an id held twice or a machine group that is
// gone are states the group list allows (groups written over in place).
void ReadGroups(const Json& list, const std::string& where, Machining& m) {
    partfile::Array(list, where);
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string at = At(where, i);
        const Json& g = partfile::Object(list[i], at);
        // Ids start at 1, so 0 can stand for "no parent" in the RestoreGroup call below.
        const int id = static_cast<int>(partfile::Integer(partfile::Req(g, "id", at), At(at, "id"), 1, INT32_MAX));
        const CString name = partfile::WideText(partfile::Req(g, "name", at), At(at, "name"));
        const Json* machineOf = partfile::Opt(g, "machine_group");
        // The presence of "machine_group" decides the group's kind. Without it the group is a
        // machine group with parent 0; with it, the group's parent is the named id, which is not
        // checked here.
        const int parent =
            machineOf ? static_cast<int>(partfile::Integer(*machineOf, At(at, "machine_group"), 1, INT32_MAX)) : 0;
        // The group is restored first so that the stock and the stock plane are read straight into
        // the object it returns.
        op_group* group = m.RestoreGroup(id, parent, !machineOf, name);
        if (!machineOf) {
            // Only machine groups carry a machine kind, a stock and a stock plane, and for them
            // the stock and stock plane keys are required.
            group->machine_kind = Byte(g, "machine_kind", at);
            ReadStock(partfile::Req(g, "stock", at), At(at, "stock"), *group);
            ReadStockPlane(partfile::Req(g, "stock_plane", at), At(at, "stock_plane"), *group);
        }
    }
}

Json GroupsJson(const Machining& m) {
    Json list = Json::array();
    // Each group is written in the list's order, which is the order ReadGroups restores them in.
    for (const auto& g : m.Groups()) {
        Json j{{"id", g->id}, {"name", KelvoUtf16ToUtf8(std::u16string(g->name.GetString()))}};
        if (g->machine) {
            j["machine_kind"] = g->machine_kind;
            j["stock"] = StockJson(*g);
            j["stock_plane"] = Json{{"matrix", partfile::MatrixJson(Matrix33(g->stock_plane.matrix))},
                                    {"origin", partfile::PointJson(g->stock_plane.origin)},
                                    {"view", g->stock_plane.view}};
        } else {
            // Operation groups store only their parent, and that key is what tells the reader the
            // group is not a machine group.
            j["machine_group"] = g->parent;
        }
        list.push_back(std::move(j));
    }
    return list;
}

// --- tools ---

void ReadTools(const Json& list, const std::string& where, Machining& m) {
    partfile::Array(list, where);
    // One factory serves the whole list.
    const auto factory = Cnc::Tool::CreateITlAssemblyItemFactory();
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string at = At(where, i);
        const Json& t = partfile::Object(list[i], at);
        const int id = static_cast<int>(partfile::Integer(partfile::Req(t, "id", at), At(at, "id"), 1, INT32_MAX));
        // The kind is limited to the mill range, which is what makes the static_pointer_cast to
        // TlToolMill below consistent with the tool the factory builds.
        const int kind = static_cast<int>(partfile::Integer(partfile::Req(t, "kind", at), At(at, "kind"),
                                                            Cnc::Tool::TOOL_KIND_FIRST_MILL,
                                                            Cnc::Tool::TOOL_KIND_LAST_MILL));
        auto tool = std::static_pointer_cast<Cnc::Tool::TlToolMill>(
            factory->CreateTool(kind, partfile::Boolean(partfile::Req(t, "metric", at), At(at, "metric"))));
        tool->SetName(partfile::WideText(partfile::Req(t, "name", at), At(at, "name")));
        tool->SetToolNumber(static_cast<int>(
            partfile::Integer(partfile::Req(t, "number", at), At(at, "number"), INT32_MIN, INT32_MAX)));
        tool->SetOverallDiameter(partfile::Number(partfile::Req(t, "diameter", at), At(at, "diameter")));
        // The tip offset is optional on read, though ToolsJson always writes it; an absent value
        // leaves the factory's default.
        if (const Json* v = partfile::Opt(t, "tip_offset")) tool->SetTipOffset(partfile::Number(*v, At(at, "tip_offset")));
        // The assembly is restored under the id from the file, so "current_tool" and operation
        // tool blocks can refer to it.
        m.RestoreAssembly(tool, id);
    }
}

Json ToolsJson(const Machining& m) {
    Json list = Json::array();
    for (const auto& a : m.Assemblies()) {
        // Only the main tool of each assembly is saved; ReadTools builds a single tool per
        // assembly.
        const auto tool = a->GetMainToolCPtr();
        list.push_back(Json{{"id", a->GetID()},
                            {"kind", tool->GetToolType()},
                            {"metric", tool->IsMetric()},
                            {"name", KelvoUtf16ToUtf8(std::u16string(tool->GetName().GetString()))},
                            {"number", tool->GetToolNumber()},
                            {"diameter", tool->GetOverallDiameter()},
                            {"tip_offset", tool->GetTipOffset()}});
    }
    return list;
}

// --- operations ---

Json ToolBlockJson(const tool_record& t) {
    return Json{{"assembly", t.assembly_id}, {"number", t.tool_number},       {"type", t.tool_type},
                {"metric", t.metric},        {"tip_offset", t.tip_offset},    {"diameter", t.diameter},
                {"name", Utf8(t.name)}};
}

// The assembly is kept as the record names it, whether or not the part holds it now (assemblies
// written over one another).
void ReadToolBlock(const Json& v, const std::string& where, tool_record& t) {
    // Every key is optional. An absent one leaves the field as the caller's record holds it, which
    // is zero when called from ReadOperation.
    partfile::Object(v, where);
    if (const Json* a = partfile::Opt(v, "assembly"))
        t.assembly_id = static_cast<std::int32_t>(partfile::Integer(*a, At(where, "assembly"), 0, INT32_MAX));
    if (const Json* x = partfile::Opt(v, "number"))
        t.tool_number = static_cast<std::int32_t>(partfile::Integer(*x, At(where, "number"), INT32_MIN, INT32_MAX));
    if (const Json* x = partfile::Opt(v, "type"))
        t.tool_type = static_cast<std::int16_t>(partfile::Integer(*x, At(where, "type"), INT16_MIN, INT16_MAX));
    if (const Json* x = partfile::Opt(v, "metric"))
        t.metric = static_cast<std::int16_t>(partfile::Integer(*x, At(where, "metric"), INT16_MIN, INT16_MAX));
    if (const Json* x = partfile::Opt(v, "tip_offset")) t.tip_offset = partfile::Number(*x, At(where, "tip_offset"));
    if (const Json* x = partfile::Opt(v, "diameter")) t.diameter = partfile::Number(*x, At(where, "diameter"));
    // A capacity of 64 fits at most 63 characters plus the terminator.
    if (const Json* x = partfile::Opt(v, "name")) CopyText(*x, At(where, "name"), t.name, 64);
}

Json OperationJson(const operation& op) {
    Json j{{"id", op.op_idn},
           {"type", op.opcode},
           {"text", Utf8(op.comment)},
           {"group", op.group},
           {"number", op.op_num},
           {"selected", op.sel},
           {"nci_name", Utf8(op.nci_name)}};
    // A negative start means the operation has no NCI section, and then the key is omitted;
    // ReadOperation turns an absent key back into -1.
    if (op.nci_start >= 0) j["nci"] = Json::array({op.nci_start, op.nci_end});
    j["needs_regeneration"] = op.dirty;
    j["visible"] = op.visible;
    j["post"] = op.post;
    j["updated"] = op.updated;
    j["cutter_compensation"] = op.cc_type;
    j["tool"] = ToolBlockJson(op.tool);
    // The tool plane and the second plane go through RawMatrix, not MatrixJson, because they may
    // still be all zeros.
    j["tool_plane"] = Json{{"matrix", RawMatrix(op.tpln.m)}, {"view", op.tpln_view}};
    j["second_plane"] = RawMatrix(op.cpln);
    j["plane_options"] = op.plane_opts;
    WriteBlock(j, "first_parameters", op.prm1, sizeof op.prm1);
    WriteBlock(j, "second_parameters", &op.prm2, sizeof op.prm2);
    WriteBlock(j, "third_parameters", op.prm3, sizeof op.prm3);
    WriteBlock(j, "kind_area", op.u.raw, sizeof op.u.raw);
    return j;
}

// `nciSize` is the length of the NCI blob that Read has already decoded, so each range is checked
// against the data it will index.
void ReadOperation(const Json& j, const std::string& at, Machining& m, std::int64_t nciSize) {
    partfile::Object(j, at);
    operation op;
    // Clears the whole record so that every optional key or block left out of the file reads as
    // zero.
    std::memset(&op, 0, sizeof op);
    op.op_idn = static_cast<int>(partfile::Integer(partfile::Req(j, "id", at), At(at, "id"), 1, INT32_MAX));
    op.opcode = static_cast<std::int16_t>(
        partfile::Integer(partfile::Req(j, "type", at), At(at, "type"), INT16_MIN, INT16_MAX));
    // A capacity of 80 fits at most 79 characters.
    if (const Json* v = partfile::Opt(j, "text")) CopyText(*v, At(at, "text"), op.comment, 80);
    // The group as the record holds it: a group written over leaves its operations in a group the
    // part lacks, or in a machine group.
    op.group = static_cast<int>(partfile::Integer(partfile::Req(j, "group", at), At(at, "group"), 1, INT32_MAX));
    if (const Json* v = partfile::Opt(j, "number"))
        op.op_num = static_cast<int>(partfile::Integer(*v, At(at, "number"), INT32_MIN, INT32_MAX));
    op.sel = Byte(j, "selected", at);
    // A capacity of 260 fits at most 259 characters.
    if (const Json* v = partfile::Opt(j, "nci_name")) CopyText(*v, At(at, "nci_name"), op.nci_name, 260);
    // -1 for both ends marks "no section", the same meaning OperationJson uses when it leaves
    // "nci" out.
    op.nci_start = op.nci_end = -1;
    if (const Json* v = partfile::Opt(j, "nci")) {
        const std::string where = At(at, "nci");
        const Json& range = partfile::Array(*v, where);
        if (range.size() != 2) Bad(where, "must be [start, end]");
        op.nci_start = partfile::Integer(range[0], At(where, size_t{0}), 0, INT64_MAX);
        op.nci_end = partfile::Integer(range[1], At(where, size_t{1}), 0, INT64_MAX);
        // Both ends must fall on record boundaries, and the end must not come before the start.
        // With record size R, [2R, 5R] is three records, [R, R] is an empty section, and [0, R+1]
        // fails.
        if (op.nci_end < op.nci_start || op.nci_start % kRecord != 0 || op.nci_end % kRecord != 0)
            Bad(where, "must be whole records of " + std::to_string(kRecord) + " bytes");
        // An end equal to the blob size is allowed: that is a section reaching exactly to the end
        // of the data.
        if (op.nci_end > nciSize)
            Bad(where, "reaches past the end of the NCI data (" + std::to_string(nciSize) + " bytes)");
    }
    op.dirty = Byte(j, "needs_regeneration", at);
    op.visible = Byte(j, "visible", at);
    op.post = Byte(j, "post", at);
    op.updated = Byte(j, "updated", at);
    if (const Json* v = partfile::Opt(j, "cutter_compensation"))
        op.cc_type = static_cast<std::int16_t>(partfile::Integer(*v, At(at, "cutter_compensation"), INT16_MIN, INT16_MAX));
    if (const Json* v = partfile::Opt(j, "tool")) ReadToolBlock(*v, At(at, "tool"), op.tool);
    if (const Json* v = partfile::Opt(j, "tool_plane")) {
        const std::string where = At(at, "tool_plane");
        partfile::Object(*v, where);
        // Inside "tool_plane" both the matrix and the view are required, although the object
        // itself is optional.
        ReadRawMatrix(partfile::Req(*v, "matrix", where), At(where, "matrix"), op.tpln.m);
        op.tpln_view = static_cast<std::int16_t>(
            partfile::Integer(partfile::Req(*v, "view", where), At(where, "view"), INT16_MIN, INT16_MAX));
    }
    if (const Json* v = partfile::Opt(j, "second_plane")) ReadRawMatrix(*v, At(at, "second_plane"), op.cpln);
    op.plane_opts = Byte(j, "plane_options", at);
    ReadBlock(j, "first_parameters", at, op.prm1, sizeof op.prm1);
    ReadBlock(j, "second_parameters", at, &op.prm2, sizeof op.prm2);
    ReadBlock(j, "third_parameters", at, op.prm3, sizeof op.prm3);
    ReadBlock(j, "kind_area", at, op.u.raw, sizeof op.u.raw);
    // The record is handed over only after every field has been checked; any earlier failure
    // throws and restores nothing for this operation.
    m.RestoreOperation(op);
}

// --- chains ---

// Chains are kept by operation id, also under an id that no operation holds now (its operation was
// given another id or written over): they come back under it.

void ReadChains(const Json& list, const std::string& where, Machining& m, const Part& part) {
    partfile::Array(list, where);
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string at = At(where, i);
        const Json& entry = partfile::Object(list[i], at);
        const int opId = static_cast<int>(
            partfile::Integer(partfile::Req(entry, "operation", at), At(at, "operation"), 1, INT32_MAX));
        const std::string chainsAt = At(at, "chains");
        const Json& chains = partfile::Array(partfile::Req(entry, "chains", at), chainsAt);
        // The chains of one entry are collected into a single list that this function owns until
        // it is freed below.
        CHAIN* built = nullptr;
        try {
            for (size_t c = 0; c < chains.size(); ++c) {
                const std::string chainAt = At(chainsAt, c);
                const Json& ids = partfile::Array(partfile::Req(partfile::Object(chains[c], chainAt), "entities", chainAt),
                                                  At(chainAt, "entities"));
                CHAIN* chain = nullptr;
                // A new empty chain is linked into `built` at once, so a failure while reading its
                // entities frees it together with the rest.
                RecordBoundaries_Add_Chain("part file", "chains", 0, &chain, false);
                append_chain(&built, chain);
                for (size_t k = 0; k < ids.size(); ++k) {
                    const std::string idAt = At(At(chainAt, "entities"), k);
                    const Json& e = partfile::Object(ids[k], idAt);
                    const int id = static_cast<int>(partfile::Integer(partfile::Req(e, "id", idAt), At(idAt, "id"), 1, INT32_MAX));
                    DB_LIST_ENT* node = part.Find(id);
                    // The entity must exist in the part and be of a chainable kind. Otherwise the
                    // whole section fails, so chains never point at missing entities.
                    if (!node || !(node->eptr->kind & kChainableKinds))
                        Bad(At(idAt, "id"), "names entity " + std::to_string(id) + " that the part lacks or that cannot be chained");
                    // "reversed" is optional and defaults to false.
                    const bool reversed = partfile::Opt(e, "reversed") &&
                                          partfile::Boolean(*partfile::Opt(e, "reversed"), At(idAt, "reversed"));
                    AppendChainEntry(chain, node, reversed);
                }
            }
        } catch (...) {
            free_chains(&built);
            throw;
        }
        // `built` is freed right after StoreChains on the success path too, and no pointer to it
        // is kept here.
        m.StoreChains(opId, built);
        free_chains(&built);
    }
}

// Entries that the reader would refuse are left out, and the transcript names them: the chains
// keep entries of entities that an undo took back (or that became a kind no chain holds), and a
// part the host saves must open again. A chain left without entries goes too.
Json ChainsJson(const Machining& m, const Part& part) {
    Json list = Json::array();
    for (int opId : m.OperationsWithChains()) {
        Json chains = Json::array();
        std::string leftOut;
        size_t leftCount = 0;
        for (const CHAIN* c = m.ChainsOf(opId); c; c = c->next) {
            Json ids = Json::array();
            bool dropped = false;
            for (const CHAIN_ENT* e = c->start; e; e = e->next) {
                // An entry is dropped when it is no longer held, or when the part's entity under
                // its id is a different node from the one the chain points at.
                if (!ChainEntryHeld(*e) || part.Find(e->id) != e->e_ptr) {
                    // Builds the id list for the transcript, e.g. "4, 9" when entries 4 and 9 are
                    // dropped.
                    leftOut += (leftCount++ ? ", " : "") + std::to_string(e->id);
                    dropped = true;
                    continue;
                }
                Json j{{"id", e->id}};
                if (e->rev) j["reversed"] = true;
                ids.push_back(std::move(j));
            }
            // A chain is kept if nothing was dropped from it, even when it was empty to begin
            // with. It is left out only when dropping emptied it: a chain of two dropped entries
            // disappears, a chain with one of two dropped keeps the other.
            if (!dropped || !ids.empty()) chains.push_back(Json{{"entities", std::move(ids)}});
        }
        // One transcript line per operation, with "entity" or "entities" chosen from the count.
        if (leftCount)
            Transcript("host", TextFormat("operation %d: its chains name %s %s that the part no longer holds or that "
                                          "cannot be chained: left out of the file",
                                          opId, leftCount == 1 ? "entity" : "entities", leftOut.c_str()));
        // An operation whose chains have all gone is left out of the list altogether.
        if (!chains.empty()) list.push_back(Json{{"operation", opId}, {"chains", std::move(chains)}});
    }
    return list;
}

// --- the section ---

void Read(Json& value, const std::string& where, Part& part) {
    partfile::Object(value, where);
    Machining& m = MachiningOf(part);
    // The NCI blob is decoded first because ReadOperation checks each operation's range against
    // its size.
    std::vector<std::uint8_t> nci;
    if (const Json* v = partfile::Opt(value, "nci")) {
        nci = partfile::BulkBytes(*v, At(where, "nci"));
        if (nci.size() % kRecord != 0)
            Bad(At(where, "nci"), "is cut short: " + std::to_string(nci.size()) + " bytes are no whole number of " +
                                      std::to_string(kRecord) + "-byte records");
    }
    // Groups come before the current machine group, and tools before the current tool, since the
    // current ones are set by id after their lists are restored.
    if (const Json* v = partfile::Opt(value, "groups")) ReadGroups(*v, At(where, "groups"), m);
    // As it was saved: the machine group of that id may have been written over.
    if (const Json* v = partfile::Opt(value, "current_machine_group"))
        m.RestoreCurrentMachineGroup(
            static_cast<int>(partfile::Integer(*v, At(where, "current_machine_group"), 1, INT32_MAX)));
    if (const Json* v = partfile::Opt(value, "tools")) ReadTools(*v, At(where, "tools"), m);
    if (const Json* v = partfile::Opt(value, "current_tool")) {
        const int id = static_cast<int>(partfile::Integer(*v, At(where, "current_tool"), 1, INT32_MAX));
        // Unlike the machine group, the current tool must exist; SetCurrentAssembly reports
        // whether it found it.
        if (!m.SetCurrentAssembly(id)) Bad(At(where, "current_tool"), "names tool " + std::to_string(id) + " that the part lacks");
    }
    if (partfile::Opt(value, "operations"))
        partfile::ReadEach(value["operations"], At(where, "operations"), [&](const Json& op, const std::string& at) {
            ReadOperation(op, at, m, static_cast<std::int64_t>(nci.size()));
        });
    // Chains are read after operations but are keyed by operation id without checking that the
    // operation exists; they need the part's entities, which are looked up in `part`.
    if (const Json* v = partfile::Opt(value, "chains")) ReadChains(*v, At(where, "chains"), m, part);
    // The temporary NCI file is filled only at the end, after every other key has passed its
    // checks.
    if (!nci.empty() && !m.Nci().Assign(nci)) Bad(At(where, "nci"), "cannot be kept in a temporary file");
}

bool Write(const Part& part, Json& value) {
    // The const_cast is needed because SaveSnapshot and Nci() are called on a part passed in as
    // const.
    Machining* m = const_cast<Machining*>(part.FindData<Machining>());
    // Returns false, writing no section, when the part has no machining data or it holds no
    // groups, operations or tools.
    if (!m || (m->Groups().empty() && m->Operations().empty() && m->Assemblies().empty())) return false;
    value = Json::object();
    value["groups"] = GroupsJson(*m);
    if (m->CurrentMachineGroupId()) value["current_machine_group"] = m->CurrentMachineGroupId();
    value["tools"] = ToolsJson(*m);
    if (m->CurrentAssemblyId()) value["current_tool"] = m->CurrentAssemblyId();
    Json ops = Json::array();
    for (const auto& op : m->Operations()) ops.push_back(OperationJson(*op));
    value["operations"] = std::move(ops);
    value["chains"] = ChainsJson(*m, part);
    // The NCI bytes are kept in the machining's save snapshot as well as written to the file; both
    // come from the same read of the temporary file.
    std::vector<std::uint8_t>& snapshot = m->SaveSnapshot();
    snapshot = m->Nci().Bytes();
    if (!snapshot.empty()) value["nci"] = partfile::BulkValue(snapshot.data(), snapshot.size());
    return true;
}

// The listed keys are exactly those this file writes with BulkValue.
const bool registered = RegisterPartSection(
    {"machining", 300, {"nci", "first_parameters", "second_parameters", "third_parameters", "kind_area"}, Read, Write});

}  // namespace

}  // namespace camhost
