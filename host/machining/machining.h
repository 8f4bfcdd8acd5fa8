// The current part's machining side as the host holds it: machine and operation groups, the main
// operation list, tools, the chain store and the NCI file. The module-facing calls (host/api) work
// on this; the host program, the part file and tests reach it here.
//
// In the part file it is the top-level section "machining" (written only when the part has groups,
// operations or tools), an object of:
//   "groups"   [{"id": 1 and up, "name": text, and for a machine group "machine_kind": 0-255,
//               "stock": {"shape": integer, "size": [x, y, z], "origin": [x, y, z],
//                         "cylinder_origin_position": 0-255, "origin_anchor": 0-255},
//               "stock_plane": {"matrix": rows, "origin": [x, y, z], "view": -8 and up};
//               for an operation group "machine_group": the id of its machine group}]
//   "current_machine_group"  id of a machine group (default: the first)
//   "tools"    [{"id": 1 and up, "kind": 10-18, "metric": bool, "name": text, "number": integer,
//               "diameter": number, "tip_offset": number}]: the tool assemblies and their main tools
//   "current_tool"  id of a tool (default: the first)
//   "operations"  [operation...] in list order: "id", "type", "text" (at most 79 characters),
//               "group" (an operation group), "number", "selected" 0-255, "nci_name" (at most 259),
//               "nci": [start, end] byte positions of its section (whole 256-byte records within
//               the NCI data; absent: no section), "needs_regeneration", "visible", "post", "updated"
//               (0-255), "cutter_compensation", "tool": {"assembly" (0 or a listed tool), "number",
//               "type", "metric", "tip_offset", "diameter", "name"}, "tool_plane": {"matrix": three
//               rows of three numbers, "view"}, "second_plane": three rows, "plane_options" 0-255,
//               and the byte blocks "first_parameters" (120 bytes), "second_parameters" (712),
//               "third_parameters" (128), "kind_area" (1024) as base64, absent when all zero.
//               Every byte of the record comes back as it was.
//   "chains"   [{"operation": id, "chains": [{"entities": [{"id": entity id, "reversed": bool}]}]}]:
//               an entry whose entity the part no longer holds (an undo took it back) or that is of a
//               kind no chain holds is left out, with a transcript line, and so is a chain left empty
//   "nci"      base64 of the NCI file: whole 256-byte nci_bin records.
// Records come back as they were written, in list order, also two of one id, an operation in a
// group or with a tool the part lacks, an operation group of a machine group that is gone, chains
// under an id no operation holds and a current machine group no machine group holds: the lists
// allow records written over in place, and lookups answer the first record of an id as before.
// A chain entry that names an entity the part lacks, an id outside its range, an NCI block that
// is not whole records, or a section outside it fails the load with "<file>: <field>: <what>".
#pragma once

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <windows.h>

#include "cam_groups.h"
#include "cam_operations.h"
#include "cam_chains.h"
#include "cam_tools.h"
#include "machining/id_positions.h"
#include "part/part_db.h"

namespace camhost {

// The part's NCI file: a real file of whole nci_bin records in the system's temporary folder,
// made on first use and removed with the part.
class KELVO_EXPORT NciFile {
public:
    NciFile() = default;
    ~NciFile();
    NciFile(const NciFile&) = delete;
    NciFile& operator=(const NciFile&) = delete;

    std::int64_t Size();
    // Reads size bytes at pos; false (out untouched) when they do not all lie in the file.
    bool Read(std::int64_t pos, void* out, size_t size);
    // Writes at pos, which lies within the file or at its end; false when the file cannot be written.
    bool Write(std::int64_t pos, const void* data, size_t size);
    // After the last read or write.
    std::int64_t Position() const { return m_position; }
    // The whole file, for the part file; and a file made of these bytes.
    std::vector<std::uint8_t> Bytes();
    bool Assign(const std::vector<std::uint8_t>& bytes);
    const std::filesystem::path& Path() const { return m_path; }

private:
    bool Open();
    std::FILE* m_file = nullptr;
    std::filesystem::path m_path;
    std::int64_t m_position = 0;
};

class KELVO_EXPORT Machining : public PartData {
public:
    Machining();
    ~Machining();
    Machining(const Machining&) = delete;
    Machining& operator=(const Machining&) = delete;
    // A machine group's stock plane or an operation's tool plane in that view.
    bool UsesView(int number) const override;

    // --- groups ---
    // Groups in creation order. The records stay at their addresses until the part is closed.
    const std::vector<std::unique_ptr<op_group>>& Groups() const { return m_groups; }
    // The first group in creation order that holds the id (see RecordIndex for what the list reads
    // of groups written in place); null when none does.
    op_group* FindGroup(int id) const;
    // The group at that position (null past the end), as the list hands it out to be written.
    op_group* GroupAt(std::int64_t position) const;
    // A new machine group with a box stock of size 0 and the top view as stock plane. The first
    // machine group of a part becomes the current one. id 0: a new id (NewItemId); else that id,
    // which must be free (null otherwise).
    op_group* AddMachineGroup(const CString& name, std::uint8_t kind, int id = 0);
    // A new operation group in that machine group; null when machineId names no machine group
    // or the id is taken.
    op_group* AddOperationGroup(int machineId, const CString& name, int id = 0);
    // 0 when the part has none.
    int CurrentMachineGroupId() const { return m_currentMachine; }
    // False, changing nothing, when the id names no machine group.
    bool SetCurrentMachineGroup(int id);
    // The operation group that new operations join: the last operation group of the current
    // machine group; one named "Toolpath Group-1" is made when it has none. Null without a
    // current machine group.
    op_group* OperationGroupForNewOperations();

    TpGrpList& GroupList() { return m_groupList; }
    TpGrpMgr& GroupManager() { return m_groupMgr; }

    // --- operations, in list order ---
    const std::vector<std::unique_ptr<operation>>& Operations() const { return m_ops; }
    // The first operation in list order that holds the id, through an index of the list (see
    // RecordIndex for what the list reads of records written in place): null / -1 when none does.
    operation* FindOperation(int id) const;
    std::int64_t IndexOfOperation(int id) const;
    // The record at that position (null past the end), as the list hands it out: whoever has it
    // may write it, so the next selection call reads its selected flag and id back.
    operation* HandOut(std::int64_t position) const;
    // Appends a copy of op. id 0 gives it a new id (one above the largest the list, its chains and
    // its working copies have held, else NewItemId; written back into op); another id must be free.
    // A free id is one that no operation holds and under which no chains or working copy are kept
    // (those of an operation written over stay). False, adding nothing, when the id is taken, no id
    // is free or op's group is not an operation group of the part.
    bool AddOperation(operation& op);
    // The selection (OMselectOpIds, OMgetSelectedOpIds). Records hold it in their selected flag;
    // the host keeps a flag per position beside them as it last saw or wrote it, so restoring a
    // selection looks at the records that were handed out since and writes only flags that
    // change, not at every record of a long list. A flag written through a record kept from
    // before the last selection call, not handed out again, is read back by SelectedOperationIds.
    void SelectOperations(const IDArray& ids, bool add);
    int SelectedOperationIds(IDArray& ids) const;
    // The host's working copy of the operation for its database entity (see DatabaseRetrieve).
    operation* WorkingCopy(int id);
    // The part's operation list objects that the module-facing calls hand out.
    Cnc::Tool::TpPartOpList& OperationList() { return m_opList; }
    TpOpMgr& OperationManager() { return m_opMgr; }

    // --- tools ---
    const std::vector<std::shared_ptr<Cnc::Tool::TlAssembly>>& Assemblies() const { return m_assemblies; }
    // The first assembly in the order added that holds the id, or null. Assemblies handed out may
    // be written over whole (one copied over another); see RecordIndex for what the list reads.
    std::shared_ptr<Cnc::Tool::TlAssembly> FindAssembly(int id) const;
    // The first assembly whose main tool is that object, or null.
    std::shared_ptr<Cnc::Tool::TlAssembly> AssemblyOf(const Cnc::Tool::TlTool* tool) const;
    // A new assembly with the tool as main tool. id 0: a new id (NewItemId); another id must be
    // free. Null for a null tool, a taken id, no free id or a tool the part holds already.
    std::shared_ptr<Cnc::Tool::TlAssembly> AddAssembly(std::shared_ptr<Cnc::Tool::TlTool> tool, int id = 0);
    // 0 when the part has no assembly: then the first one counts as current.
    int CurrentAssemblyId() const;
    bool SetCurrentAssembly(int id);

    // --- holders, kept while the part is open ---
    const std::vector<std::shared_ptr<Cnc::Tool::TlHolder>>& Holders() const { return m_holders; }
    // False for a null holder or one held already.
    bool AddHolder(std::shared_ptr<Cnc::Tool::TlHolder> holder);

    // --- the chain store: each operation's chains, owned here ---
    // Null when the operation has none.
    CHAIN* ChainsOf(int opId) const;
    // Appends copies of the chains to the operation's own.
    void StoreChains(int opId, const CHAIN* chains);
    void DropChains(int opId);
    // Operation ids that have chains, ascending.
    std::vector<int> OperationsWithChains() const;

    // --- the part file: records put back as they were saved ---
    // The lists hand their records out to be written over in place, so a saved part may hold two
    // records of one id, an operation in a group or with a tool the part lacks, an operation group
    // whose machine group is gone, chains under an id no operation holds now. The part file puts
    // each record back as it was written, in list order, whatever the others hold: the first record
    // of an id answers its lookups, as before the save.
    // A group as a new one of its kind is made (machine fields for the reader to fill).
    op_group* RestoreGroup(int id, int parent, bool machine, const CString& name);
    // The id as it was saved, whether or not a machine group holds it now.
    void RestoreCurrentMachineGroup(int id) { m_currentMachine = id; }
    void RestoreOperation(const operation& op);
    std::shared_ptr<Cnc::Tool::TlAssembly> RestoreAssembly(std::shared_ptr<Cnc::Tool::TlTool> tool, int id);

    // --- the NCI file ---
    NciFile& Nci() { return m_nci; }
    // The NCI bytes while the part file is written (the writer reads them after the section).
    std::vector<std::uint8_t>& SaveSnapshot() { return m_saveSnapshot; }

private:
    int FreeGroupId(int wanted) const;
    op_group* AppendGroup(std::unique_ptr<op_group> group);
    // Whether the host keeps chains or a working copy under the operation id.
    bool KeepsBesideOperations(int id) const;
    // Position in m_ops of the first operation that holds the id, or -1.
    std::int64_t OperationPosition(int id) const;
    // Reads back the records handed out since the last lookup (the index is built again when an id
    // changed), and then what is derived from a read of the whole list.
    void SyncOperations() const;
    void AfterOperationsRead(unsigned builds) const;
    std::shared_ptr<Cnc::Tool::TlAssembly> HandOutAssembly(std::int64_t position) const;
    // Reads back the flag and id of each record handed out since the last selection call.
    void TakeUpHandedOut() const;

    std::vector<std::unique_ptr<op_group>> m_groups;
    mutable RecordIndex<int> m_groupIndex;
    int m_currentMachine = 0;
    TpGrpList m_groupList;
    TpGrpMgr m_groupMgr;

    std::vector<std::unique_ptr<operation>> m_ops;
    mutable RecordIndex<int> m_opIndex;
    // The largest id the list has held, as the index read the records.
    mutable int m_largestOpId = 0;
    // By position: each record's selected flag as the host last saw it (ids: m_opIndex), and
    // whether the record was handed out since (then also listed in m_handedOut).
    mutable std::vector<std::uint8_t> m_selSeen;
    mutable std::vector<std::uint8_t> m_isHandedOut;
    mutable std::vector<size_t> m_handedOut;
    // The ids of the last SelectOperations and, by position, which records they name; valid
    // while no record changed its id and no operation was added.
    std::vector<int> m_lastSelection;
    std::vector<std::uint8_t> m_lastChosen;
    mutable bool m_lastSelectionValid = false;
    std::map<int, std::unique_ptr<operation>> m_workingCopies;
    Cnc::Tool::TpPartOpList m_opList;
    TpOpMgr m_opMgr;

    std::vector<std::shared_ptr<Cnc::Tool::TlAssembly>> m_assemblies;
    // Assemblies stay in the part while it is open.
    mutable RecordIndex<int> m_assemblyById;
    mutable RecordIndex<const Cnc::Tool::TlTool*> m_assemblyByTool;
    int m_currentAssembly = 0;
    std::vector<std::shared_ptr<Cnc::Tool::TlHolder>> m_holders;

    std::map<int, CHAIN*> m_chains;
    NciFile m_nci;
    std::vector<std::uint8_t> m_saveSnapshot;
};

// Kinds of entity a chain can hold.
constexpr int kChainableKinds = ENT_POINT | ENT_LINE | ENT_ARC | ENT_SPLINE;

// Whether the entry's entity is still in the part and of a kind a chain holds: entries of entities
// that were deleted or taken back stay in the chains, and come back to life with their entity.
KELVO_EXPORT bool ChainEntryHeld(const CHAIN_ENT& entry);

// Appends an entry for the node's entity to the chain (reversed: it runs from its second end point).
KELVO_EXPORT CHAIN_ENT* AppendChainEntry(CHAIN* chain, DB_LIST_ENT* node, bool reversed);

// First and second end point of a point, line, arc or spline (a point's are the point itself).
KELVO_EXPORT void EntityEndPoints(const ent& e, p_3d& first, p_3d& second);

// The operation's NCI section as text lines, one per record after a heading; false (with one
// line that says why) when the section cannot be read.
KELVO_EXPORT bool NciSectionText(int opId, std::vector<std::string>& lines);

// A fixed-size wide field of a record, up to its terminator (or its end when it has none).
template <size_t N>
std::u16string_view FieldView(const WCHAR (&field)[N]) {
    size_t n = 0;
    while (n < N && field[n]) ++n;
    return std::u16string_view(field, n);
}

// Ends the operation's text fields within their arrays.
KELVO_EXPORT void TerminateTexts(operation& op);
// Copies op over the stored record (texts terminated; the record keeps its id) and marks the part
// changed.
KELVO_EXPORT void StoreOperation(operation& stored, const operation& op);

// The machining side of the part (made on first use).
KELVO_EXPORT Machining& MachiningOf(Part& part);
// The machining side of the current part.
KELVO_EXPORT Machining& CurrentMachining();

}  // namespace camhost
