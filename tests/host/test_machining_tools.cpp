// Tools: the item factory, the tool system's assemblies and the tool an operation holds.
#include "cam_tools.h"
#include "machining_fixture.h"

using namespace machtest;
using namespace Cnc::Tool;

namespace {

using ToolsTest = MachinePartTest;

// Builds a mill through the factory with kind 10 in the units asked, then sets its name, tool
// number and overall diameter; the cast to TlToolMill gives null if the factory returns anything
// else.
std::shared_ptr<TlToolMill> NewMill(int number, double diameter, const char16_t* name, bool metric = true) {
    auto tool = std::dynamic_pointer_cast<TlToolMill>(CreateITlAssemblyItemFactory()->CreateTool(10, metric));
    EXPECT_NE(tool, nullptr);
    tool->SetName(CString(name));
    tool->SetToolNumber(number);
    tool->SetOverallDiameter(diameter);
    return tool;
}

// Kinds 10, 11 and 18 are asked for and accepted; 0, 9, 19 and -1, which lie on either side of
// them, are refused.
TEST_F(ToolsTest, TheFactoryMakesMillToolsOnlyInTheUnitsAsked) {
    const auto factory = CreateITlAssemblyItemFactory();
    // Each kind is asked for in inch units, and the tool must be a mill, report that kind back and
    // not be metric.
    for (int kind : {10, 11, 18}) {
        const auto tool = factory->CreateTool(kind, false);
        ASSERT_NE(tool, nullptr) << kind;
        EXPECT_NE(dynamic_cast<TlToolMill*>(tool.get()), nullptr);
        EXPECT_EQ(tool->GetToolType(), kind);
        EXPECT_FALSE(tool->IsMetric());
    }
    // Null comes back for these kinds even though metric units are asked, so the units take no
    // part in the refusal.
    for (int kind : {0, 9, 19, -1}) EXPECT_EQ(factory->CreateTool(kind, true), nullptr) << kind;
}

TEST_F(ToolsTest, AddedToolsBecomeAssembliesAndTheCurrentOneIsChosenByTheFlag) {
    std::shared_ptr<TlAssembly> current;
    // Before any tool is added, the lookup fails and leaves the out-parameter null.
    EXPECT_FALSE(GetToolSystem().GetCurrentAssembly(1, current));
    EXPECT_EQ(current, nullptr);

    const auto a = NewMill(1, 6.0, u"A");
    const auto b = NewMill(1, 8.0, u"B");
    // inUse starts true, so the check after the first add shows that AddTool writes false when
    // number 1 is not yet held.
    bool inUse = true;
    ASSERT_TRUE(GetToolSystem().AddTool(a, 0, &inUse, false, true, true, false, false));
    EXPECT_FALSE(inUse);
    ASSERT_TRUE(GetToolSystem().GetCurrentAssembly(1, current));  // the first counts as current
    EXPECT_EQ(current->GetMainToolCPtr(), a);
    // Only the fourth argument differs from the add of a; with it true, b becomes the current
    // assembly for number 1.
    ASSERT_TRUE(GetToolSystem().AddTool(b, 0, &inUse, true, true, true, false, false));
    EXPECT_TRUE(inUse);  // number 1 again
    ASSERT_TRUE(GetToolSystem().GetCurrentAssembly(1, current));
    EXPECT_EQ(current->GetMainToolCPtr(), b);
    EXPECT_FALSE(GetToolSystem().GetCurrentAssembly(2, current));

    // Adding a tool that an assembly already holds, or a null tool, fails and adds no assembly, so
    // the count stays at the two added above.
    EXPECT_FALSE(GetToolSystem().AddTool(a, 0, nullptr, true, true, true, false, false));  // held already
    EXPECT_FALSE(GetToolSystem().AddTool(nullptr, 0, nullptr, true, true, true, false, false));
    EXPECT_EQ(camhost::CurrentMachining().Assemblies().size(), 2u);
}

TEST_F(ToolsTest, AnOperationTakesTheToolRecordWithItsAssembly) {
    const auto tool = NewMill(12, 6.0, u"Trazola");
    tool->SetTipOffset(3.0);
    ASSERT_TRUE(GetToolSystem().AddTool(tool, 0, nullptr, true, true, true, false, false));
    operation op = AddOperation(OP_SKETCH);
    // The operation's tool record is filled from the tool's own fields, plus the id of the part's
    // only assembly.
    ASSERT_TRUE(GetToolSystem().SetOperationTool(tool, &op, false, false, false, 0, false));
    EXPECT_EQ(op.tool.tool_number, 12);
    EXPECT_EQ(op.tool.tool_type, 10);
    EXPECT_EQ(op.tool.metric, 1);
    EXPECT_DOUBLE_EQ(op.tool.diameter, 6.0);
    EXPECT_DOUBLE_EQ(op.tool.tip_offset, 3.0);
    EXPECT_EQ(std::u16string(op.tool.name), u"Trazola");
    EXPECT_EQ(op.tool.assembly_id, camhost::CurrentMachining().Assemblies().front()->GetID());

    std::shared_ptr<TlAssembly> current;
    ASSERT_TRUE(GetToolSystem().GetCurrentAssembly(1, current));
    tool_record record;
    ASSERT_TRUE(current->GetMainToolCPtr()->GetToolRecord(record));
    EXPECT_EQ(record.tool_number, 12);
    // A null tool is refused.
    EXPECT_FALSE(GetToolSystem().SetOperationTool(nullptr, &op, false, false, false, 0, false));
}

TEST_F(ToolsTest, AToolRecordNamesTheAssemblyItCameFrom) {
    const auto first = NewMill(1, 2.0, u"First");
    const auto second = NewMill(2, 4.0, u"Second");
    const auto loose = NewMill(3, 8.0, u"Not in the part");
    ASSERT_TRUE(GetToolSystem().AddTool(first, 0, nullptr, false, true, true, false, false));
    ASSERT_TRUE(GetToolSystem().AddTool(second, 0, nullptr, false, true, true, false, false));
    const auto& assemblies = camhost::CurrentMachining().Assemblies();
    tool_record record;
    // The record is filled with 0xAB bytes so a zero assembly_id read later must have been written
    // by GetToolRecord, not left over.
    std::memset(&record, 0xAB, sizeof record);
    ASSERT_TRUE(assemblies[1]->GetMainToolCPtr()->GetToolRecord(record));
    EXPECT_EQ(record.assembly_id, assemblies[1]->GetID());
    ASSERT_TRUE(first->GetToolRecord(record));
    EXPECT_EQ(record.assembly_id, assemblies[0]->GetID());
    // A tool that no assembly holds reports assembly id 0.
    ASSERT_TRUE(loose->GetToolRecord(record));
    EXPECT_EQ(record.assembly_id, 0);
}

// Assemblies are handed out to be written: one copied over another holds that one's id and main
// tool, and is then the first of the list to hold them; its own id and tool are no longer held.
TEST_F(ToolsTest, AnAssemblyCopiedOverAnotherIsFoundByWhatItThenHolds) {
    // The case runs both with and without lookups before the copy, so answers given before the
    // copy must not outlast it.
    for (bool lookedUpBefore : {false, true}) {
        SCOPED_TRACE(lookedUpBefore ? "looked up before" : "not looked up before");
        // Each round starts on a fresh part, so both rounds begin from the same two assemblies.
        camhost::NewPart();
        camhost::Machining& m = camhost::CurrentMachining();
        const auto first = NewMill(1, 2.0, u"First");
        const auto second = NewMill(2, 4.0, u"Second");
        ASSERT_NE(m.AddAssembly(first), nullptr);
        ASSERT_NE(m.AddAssembly(second), nullptr);
        if (lookedUpBefore) {
            EXPECT_EQ(m.FindAssembly(2), m.Assemblies()[1]);
            EXPECT_EQ(m.AssemblyOf(second.get()), m.Assemblies()[1]);
        }
        std::shared_ptr<TlAssembly> current;
        ASSERT_TRUE(GetToolSystem().GetCurrentAssembly(1, current));  // the first
        *current = *m.FindAssembly(2);

        // After the copy, no assembly holds id 1, and the first in the list now answers for id 2
        // and for the second tool.
        EXPECT_EQ(m.FindAssembly(1), nullptr);
        EXPECT_EQ(m.FindAssembly(2), m.Assemblies()[0]);
        EXPECT_EQ(m.AssemblyOf(second.get()), m.Assemblies()[0]);
        EXPECT_EQ(m.AssemblyOf(first.get()), nullptr);
        tool_record record;
        // The first tool, no longer held, reports assembly id 0 just as a loose tool does.
        ASSERT_TRUE(first->GetToolRecord(record));
        EXPECT_EQ(record.assembly_id, 0);
        // Its id and its tool are free again.
        EXPECT_NE(m.AddAssembly(first, 1), nullptr);
    }
}

TEST_F(ToolsTest, ALongToolNameIsCutToTheRecordsField) {
    // At 200 characters the name is longer than the record's name field.
    const std::u16string name(200, u'n');
    const auto tool = NewMill(1, 2.0, name.c_str());
    tool_record record;
    tool->GetToolRecord(record);
    // The record keeps only the first 63 characters.
    EXPECT_EQ(std::u16string(record.name), name.substr(0, 63));
    // The tool's own name is not cut: all 200 characters remain.
    EXPECT_EQ(tool->GetName().GetLength(), 200);
}

}  // namespace
