// Machine groups, their stock and stock plane, and operation groups.
#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "cam_groups.h"
#include "machining/machining.h"
#include "part_fixture.h"

using namespace parttest;

namespace {

using MachiningGroupsTest = NewPartTest;

// Passing nullptr asks for the current machine group; a fresh part has none, and its main group
// list is empty.
TEST_F(MachiningGroupsTest, ANewPartHasNoMachineGroup) {
    EXPECT_EQ(GroupsMachineGroup(nullptr), nullptr);
    EXPECT_EQ(Cnc::Globals::Database::MainGrpMgr().GetMainGrpList().GetSize(), 0);
}

TEST_F(MachiningGroupsTest, TheFirstMachineGroupIsCurrentAndHoldsItsOperationGroups) {
    camhost::Machining& m = camhost::CurrentMachining();
    // The first machine group added becomes current; adding the mill after it does not take that
    // over.
    op_group* router = m.AddMachineGroup(CString(u"Router"), MACHINE_ROUTER);
    op_group* mill = m.AddMachineGroup(CString(u"Mill"), MACHINE_MILL);
    ASSERT_TRUE(router && mill);
    op_group* roughing = m.AddOperationGroup(mill->id, CString(u"Roughing"));
    ASSERT_NE(roughing, nullptr);

    EXPECT_EQ(GroupsMachineGroup(nullptr), router);
    EXPECT_EQ(GroupsMachineGroup(nullptr)->machine_kind, MACHINE_ROUTER);
    // A group other than nullptr is answered with the machine group it belongs to, which for a
    // machine group is the group itself.
    EXPECT_EQ(GroupsMachineGroup(roughing), mill);
    EXPECT_EQ(GroupsMachineGroup(mill), mill);

    TpGrpList& list = Cnc::Globals::Database::MainGrpMgr().GetMainGrpList();
    // Machine and operation groups share one list in the order they were added: router at 0, mill
    // at 1, roughing at 2.
    EXPECT_EQ(list.GetSize(), 3);
    EXPECT_EQ(list.GetAt(2), roughing);
    // Indexes outside 0 to size-1, on either side, give nullptr.
    EXPECT_EQ(list.GetAt(3), nullptr);
    EXPECT_EQ(list.GetAt(-1), nullptr);
    EXPECT_EQ(Cnc::OpMgr::OpGroupsAPI::GetGroupPtr(list, roughing->id)->name, CString(u"Roughing"));
    EXPECT_EQ(Cnc::OpMgr::OpGroupsAPI::GetGroupPtr(list, 99), nullptr);

    EXPECT_TRUE(m.SetCurrentMachineGroup(mill->id));
    EXPECT_EQ(GroupsMachineGroup(nullptr), mill);
    EXPECT_FALSE(m.SetCurrentMachineGroup(roughing->id));  // not a machine group
    EXPECT_EQ(GroupsMachineGroup(nullptr), mill);
}

TEST_F(MachiningGroupsTest, GroupIdsMustBeFreeAndOperationGroupsNeedAMachineGroup) {
    camhost::Machining& m = camhost::CurrentMachining();
    // An explicit id is used as given; a second group asking for the same id is refused.
    op_group* mill = m.AddMachineGroup(CString(u"Mill"), MACHINE_MILL, 7);
    ASSERT_NE(mill, nullptr);
    EXPECT_EQ(mill->id, 7);
    EXPECT_EQ(m.AddMachineGroup(CString(u"Again"), MACHINE_MILL, 7), nullptr);
    op_group* ops = m.AddOperationGroup(7, CString(u"Ops"));
    ASSERT_NE(ops, nullptr);
    // With only 7 taken, the new group gets 8, one above it, and not the unused 1.
    EXPECT_EQ(ops->id, 8);
    // An operation group must hang under a machine group: one under another operation group, or
    // under an id no group holds, is refused.
    EXPECT_EQ(m.AddOperationGroup(ops->id, CString(u"Nested")), nullptr);
    EXPECT_EQ(m.AddOperationGroup(42, CString(u"Orphan")), nullptr);
}

TEST_F(MachiningGroupsTest, ANewMachineGroupHasNoUsableStockAndTheTopViewAsStockPlane) {
    op_group* g = camhost::CurrentMachining().AddMachineGroup(CString(u"Mill"), MACHINE_MILL);
    ASSERT_NE(g, nullptr);
    // The stock starts as a box of zero size, and the stock plane as the identity matrix with view
    // 1.
    EXPECT_EQ(g->stock.shape, STOCK_BOX);
    EXPECT_EQ(g->stock.x_size, 0.0);
    EXPECT_TRUE(Matrix33(g->stock_plane.matrix).IsEqual(Matrix33()));
    EXPECT_EQ(g->stock_plane.view, 1);
}

TEST_F(MachiningGroupsTest, StockAndStockPlaneAreCopiedWholeAsTheGroupHoldsThem) {
    op_group* g = camhost::CurrentMachining().AddMachineGroup(CString(u"Mill"), MACHINE_MILL);
    g->stock.shape = STOCK_CYLINDER;
    g->stock.x_size = 80;
    g->stock.y_size = 120;
    g->stock.origin = {1, 2, 3};
    g->stock.CylinderOriginPosition = 1;
    g->stock.StockOriginAnchor = AnchorBottomMinXMinY;
    StockDefinition copy;
    // g is the only machine group and so the current one; its stock, read through that lookup and
    // copied bytewise, must match in every byte.
    std::memcpy(&copy, &GroupsMachineGroup(nullptr)->stock, sizeof copy);
    EXPECT_EQ(std::memcmp(&copy, &g->stock, sizeof copy), 0);
    EXPECT_EQ(copy.StockOriginAnchor, 5);
    EXPECT_EQ(copy.CylinderOriginPosition, 1);
}

// The list hands its groups out to be written; a group copied over another, or given another id,
// is found by the id it then holds, at the first group of the list that holds it, whether the ids
// were looked up before or not. Groups 1 (machine), 2 (in 1) and 3 (machine) to begin with.
TEST_F(MachiningGroupsTest, AnIdIsFoundAtTheFirstGroupThatHoldsItAfterGroupsAreWrittenOver) {
    // Taken once before the loop and used after each NewPart below, so the test relies on the same
    // list object serving every new part.
    TpGrpList& list = Cnc::Globals::Database::MainGrpMgr().GetMainGrpList();
    struct History {
        const char* what;
        std::function<void()> steps;
        // The list's ids by position once steps has run; for example, "two swapped" turns 1, 2, 3
        // into 3, 2, 1.
        std::vector<int> ids;
    };
    const std::vector<History> histories = {
        {"the last copied over the first", [&] { *list.GetAt(0) = *list.GetAt(2); }, {3, 2, 3}},
        {"an id written alone", [&] { list.GetAt(1)->id = 3; }, {1, 3, 3}},
        {"two swapped", [&] { std::swap(*list.GetAt(0), *list.GetAt(2)); }, {3, 2, 1}},
        {"copied over through groups found by id", [&] { *list.GetGroupPtr(2) = *list.GetGroupPtr(1); }, {1, 1, 3}},
    };
    for (const History& h : histories) {
        // Each history runs twice, once after looking up ids 1 to 3, so answers given before a
        // write must not decide the answers after it.
        for (bool lookedUpBefore : {false, true}) {
            SCOPED_TRACE(testing::Message() << h.what << (lookedUpBefore ? ", ids looked up before" : ""));
            camhost::NewPart();
            camhost::Machining& m = camhost::CurrentMachining();
            ASSERT_NE(m.AddMachineGroup(CString(u"Mill"), MACHINE_MILL), nullptr);
            // Group 2 is an operation group under machine group 1; the router then takes id 3.
            ASSERT_NE(m.AddOperationGroup(1, CString(u"Ops")), nullptr);
            ASSERT_NE(m.AddMachineGroup(CString(u"Router"), MACHINE_ROUTER), nullptr);
            for (int id = 1; lookedUpBefore && id <= 3; ++id) EXPECT_NE(list.GetGroupPtr(id), nullptr);
            h.steps();
            std::vector<int> ids;
            for (const auto& g : m.Groups()) ids.push_back(g->id);
            ASSERT_EQ(ids, h.ids);
            // No group holds id 4 in any history, so it must give nullptr.
            for (int id : {3, 2, 1, 4}) {
                const auto first = std::find(ids.begin(), ids.end(), id);
                // The expected answer is the group at the first position holding the id: for ids
                // 1, 1, 3, id 1 answers with position 0 and id 2 with nullptr.
                EXPECT_EQ(list.GetGroupPtr(id), first == ids.end() ? nullptr : m.Groups()[first - ids.begin()].get())
                    << "id " << id;
            }
            // An id no group holds any longer is free again; one a group holds is taken.
            const bool oneIsGone = std::find(ids.begin(), ids.end(), 1) == ids.end();
            // Only "the last copied over the first" (ids 3, 2, 3) frees id 1; id 3 is held in
            // every history, so the next line is always refused.
            EXPECT_EQ(m.AddMachineGroup(CString(u"Again"), MACHINE_MILL, 1) != nullptr, oneIsGone);
            EXPECT_EQ(m.AddMachineGroup(CString(u"Again"), MACHINE_MILL, 3), nullptr);
        }
    }
}

// NewPart discards the machine group, so no current machine group remains.
TEST_F(MachiningGroupsTest, OpeningAnotherPartDropsTheGroups) {
    camhost::CurrentMachining().AddMachineGroup(CString(u"Mill"), MACHINE_MILL);
    camhost::NewPart();
    EXPECT_EQ(GroupsMachineGroup(nullptr), nullptr);
}

}  // namespace
