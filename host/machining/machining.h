// The current part's machining side as the host holds it: groups now; operations, tools, chains
// and the NCI file join it. The module-facing calls (host/api) work on this; the host program,
// the part file and tests reach it here.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "cam_groups.h"
#include "cam_operations.h"

namespace camhost {

class Part;

class KELVO_EXPORT Machining {
public:
    Machining();
    ~Machining();
    Machining(const Machining&) = delete;
    Machining& operator=(const Machining&) = delete;

    // --- groups ---
    // Groups in creation order. The records stay at their addresses until the part is closed.
    const std::vector<std::unique_ptr<op_group>>& Groups() const { return m_groups; }
    op_group* FindGroup(int id) const;
    // A new machine group with a box stock of size 0 and the top view as stock plane. The first
    // machine group of a part becomes the current one. id 0: the next free id; else that id,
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
    operation* FindOperation(int id) const;
    std::int64_t IndexOfOperation(int id) const;
    // Appends a copy of op. id 0 gives it the next free id (written back into op); another id
    // must be free. False, adding nothing, when the id is taken or op's group is not an operation
    // group of the part.
    bool AddOperation(operation& op);
    // The host's working copy of the operation for its database entity (see DatabaseRetrieve).
    operation* WorkingCopy(int id);
    // The part's operation list objects that the module-facing calls hand out.
    Cnc::Tool::TpPartOpList& OperationList() { return m_opList; }
    TpOpMgr& OperationManager() { return m_opMgr; }

private:
    int FreeGroupId(int wanted) const;

    std::vector<std::unique_ptr<op_group>> m_groups;
    int m_currentMachine = 0;
    TpGrpList m_groupList;
    TpGrpMgr m_groupMgr;

    std::vector<std::unique_ptr<operation>> m_ops;
    std::map<int, std::unique_ptr<operation>> m_workingCopies;
    Cnc::Tool::TpPartOpList m_opList;
    TpOpMgr m_opMgr;
};

// The machining side of the part (made on first use).
KELVO_EXPORT Machining& MachiningOf(Part& part);
// The machining side of the current part.
KELVO_EXPORT Machining& CurrentMachining();

}  // namespace camhost
