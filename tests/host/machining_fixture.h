// Shared set-up of the machining tests: a new part with a mill machine group and helpers that
// make operations the way the add-ins do.
#pragma once

#include <cstring>
#include <functional>

#include "cam_chains.h"
#include "cam_groups.h"
#include "cam_operations.h"
#include "machining/machining.h"
#include "part_fixture.h"

namespace machtest {

// Prepares (code 10) and adds (code 1) an operation of that type; answers the added record.
// fill, when given, sets fields of its own between the two codes, as an add-in does.
inline operation AddOperation(std::int16_t type = OP_CONTOUR, const char16_t* text = u"",
                              const std::function<void(operation&)>& fill = {}) {
    operation op;
    std::memset(&op, 0, sizeof op);
    op.opcode = type;
    bool ok = false;
    DB_LIST_ENT* node = nullptr;
    operation_manager(&op, 10, &node, &ok);
    EXPECT_TRUE(ok);
    std::char_traits<char16_t>::copy(op.comment, text, std::char_traits<char16_t>::length(text) + 1);
    if (fill) fill(op);
    operation_manager(&op, 1, &node, &ok);
    EXPECT_TRUE(ok);
    return op;
}

// A chain of these entities, in this order, as the add-ins build one.
inline CHAIN* ChainOf(const std::vector<int>& ids) {
    CHAIN* chain = nullptr;
    RecordBoundaries_Add_Chain("CTest", "ChainOf", 7, &chain, true);
    for (int id : ids) {
        ent e{};
        bool found = false;
        GetEntityByID(id, &e, &found);
        CHAIN_ENT* entry = nullptr;
        add_curve_to_chain(&e, 0, true, 512, chain, &entry, -1);
    }
    return chain;
}

// Stores that chain for the operation through the chain manager.
inline void StoreChain(int opId, const std::vector<int>& ids) {
    CHAIN* chain = ChainOf(ids);
    chain_manager_info info{};
    info.op_idn = opId;
    info.mode = CHNMGR_STORE;
    info.chns = chain;
    bool ok = false;
    chain_manager(&info, 0, &ok, 0);
    EXPECT_TRUE(ok);
    free_chains(&chain);
}

class MachinePartTest : public parttest::NewPartTest {
protected:
    void SetUp() override {
        NewPartTest::SetUp();
        machine = camhost::CurrentMachining().AddMachineGroup(CString(u"Machine Group-1"), MACHINE_MILL);
        ASSERT_NE(machine, nullptr);
    }
    op_group* machine = nullptr;
};

}  // namespace machtest
