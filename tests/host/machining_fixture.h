// Shared set-up of the machining tests: a new part with a mill machine group and helpers that
// make operations the way the add-ins do.
#pragma once

#include <cstring>

#include "cam_groups.h"
#include "cam_operations.h"
#include "machining/machining.h"
#include "part_fixture.h"

namespace machtest {

// Prepares (code 10) and adds (code 1) an operation of that type; answers the added record.
inline operation AddOperation(std::int16_t type = OP_CONTOUR, const char16_t* text = u"") {
    operation op;
    std::memset(&op, 0, sizeof op);
    op.opcode = type;
    bool ok = false;
    DB_LIST_ENT* node = nullptr;
    operation_manager(&op, 10, &node, &ok);
    EXPECT_TRUE(ok);
    std::char_traits<char16_t>::copy(op.comment, text, std::char_traits<char16_t>::length(text) + 1);
    operation_manager(&op, 1, &node, &ok);
    EXPECT_TRUE(ok);
    return op;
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
