// The machining side in the part file: a full round trip, and damaged sections that are refused
// with the file and the field named.
#include <cstring>

#include <nlohmann/json.hpp>

#include "cam_chains.h"
#include "cam_nci.h"
#include "cam_tools.h"
#include "list_picture.h"
#include "machining_fixture.h"

using namespace machtest;

namespace {

// Test fixture for the machining side of the part file; every test saves into a temporary
// directory of its own and reads the part back from there.
class MachiningFileTest : public MachinePartTest {
protected:
    void SetUp() override {
        MachinePartTest::SetUp();
        // Save writes part.kpart here, and the round-trip tests write again.kpart beside it to
        // compare the text of two saves.
        dir = kelvotest::TempDir("machining_file");
    }
    // A part with a cylinder stock in a second machine group, a tool, two operations, chains on
    // the first and NCI sections on both.
    void BuildPart() {
        // The lathe group is made current at the end of this block, so GroupsMachineGroup(nullptr)
        // later returns it; the round-trip test expects that after loading as well.
        camhost::Machining& m = camhost::CurrentMachining();
        op_group* lathe = m.AddMachineGroup(CString(u"Lathe"), MACHINE_LATHE);
        lathe->stock.shape = STOCK_CYLINDER;
        lathe->stock.x_size = 80;
        lathe->stock.y_size = 120;
        lathe->stock.origin = {1, 2, 3};
        lathe->stock.CylinderOriginPosition = 1;
        lathe->stock.StockOriginAnchor = 12;
        // A quarter turn about z rather than the identity, so a matrix lost or reset on load would
        // show in the byte comparison of the stock plane.
        lathe->stock_plane.matrix = Matrix33(P3D(0, 1, 0), P3D(-1, 0, 0), P3D(0, 0, 1));
        lathe->stock_plane.origin = {5, 6, 7};
        lathe->stock_plane.view = 8;
        m.SetCurrentMachineGroup(lathe->id);

        // The round trip checks that this tool comes back with type 11 and is not metric.
        auto tool = Cnc::Tool::CreateITlAssemblyItemFactory()->CreateTool(11, false);
        tool->SetName(CString(u"Ball"));
        tool->SetToolNumber(4);
        tool->SetTipOffset(1.5);
        // The cast relies on type 11 creating a mill tool; its diameter of 0.25 is read back after
        // loading.
        std::static_pointer_cast<Cnc::Tool::TlToolMill>(tool)->SetOverallDiameter(0.25);
        Cnc::Tool::GetToolSystem().AddTool(tool, 0, nullptr, true, true, true, false, false);

        camhost::CurrentPart().AddEntity(parttest::Line(0, 0, 10, 0), false);
        camhost::CurrentPart().AddEntity(parttest::Line(10, 5, 10, 0), false);

        // The non-ASCII letter in the name checks that the text keeps its encoding through the
        // file.
        operation first = AddOperation(OP_SKETCH, u"Sketch ä");
        Cnc::Tool::GetToolSystem().SetOperationTool(tool, &first, false, false, false, 0, false);
        first.cc_type = 4;
        first.sel = 1;
        first.op_num = 100;
        // Copies 15 char16_t: the 14 characters of the path and its terminator.
        std::char_traits<char16_t>::copy(first.nci_name, u"/nc/sketch.nci", 15);
        first.prm2.tip_flag = 1;
        // Nonzero values deep in the parameter blocks make the byte-for-byte comparison of the
        // operation records catch a field that the file drops.
        first.prm1[119] = 7;
        first.prm3[0] = 9;
        bool ok = false;
        // The edited copy goes back through operation_manager; ok is checked only after the second
        // call, which is made once the chain is stored.
        operation_manager(&first, 2, nullptr, &ok);

        StoreChain(first.op_idn, {1, 2});
        operation_manager(&first, 3, nullptr, &ok);
        ASSERT_TRUE(ok);

        operation second = AddOperation(OP_ADDIN, u"Tilt");
        std::char_traits<char16_t>::copy(second.u.addin.regen_fn, u"ChookOp_regen_nci", 18);
        second.u.addin.direction = 1;
        second.u.addin.flags = 4;
        operation_manager(&second, 2, nullptr, &ok);
        // One five-axis NCI record is written as the second operation's section; ReadSection(2, …)
        // reads it back after loading.
        CBnciReadWrite writer(second.op_idn);
        nci_bin r{};
        r.gcode = NCI_FIVE_AXIS;
        r.op_idn = second.op_idn;
        r.u.fax.vec = {0, 0, 1};
        writer.Add(r);
        ASSERT_EQ(writer.WriteSection(second.op_idn, false, false), 1);
    }
    // The path is fixed, so each call overwrites the previous file. The check is EXPECT rather
    // than ASSERT, so the caller still gets the path when the save fails.
    std::string Save() {
        const std::string path = dir + "/part.kpart";
        const camhost::PartFileResult r = camhost::SavePartFile(path);
        EXPECT_TRUE(r) << r.description;
        return path;
    }
    std::string dir;
};

// Copies each operation record as raw bytes, sizeof(operation) apiece, in list order, so one
// vector comparison covers every field and the order of the operations.
std::vector<std::vector<std::uint8_t>> OperationBytes() {
    std::vector<std::vector<std::uint8_t>> out;
    for (const auto& op : camhost::CurrentMachining().Operations()) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(op.get());
        out.emplace_back(bytes, bytes + sizeof(operation));
    }
    return out;
}

TEST_F(MachiningFileTest, GroupsToolsOperationsChainsAndNciComeBackAsTheyWere) {
    BuildPart();
    // Snapshots are taken before saving; NewPart below clears the part, so whatever matches after
    // loading came from the file.
    const auto operations = OperationBytes();
    const auto nci = camhost::CurrentMachining().Nci().Bytes();
    const StockDefinition stock = GroupsMachineGroup(nullptr)->stock;
    const StockPlaneData plane = GroupsMachineGroup(nullptr)->stock_plane;
    const std::string path = Save();

    camhost::NewPart();
    const camhost::PartFileResult r = camhost::LoadPartFile(path);
    ASSERT_TRUE(r) << r.description;

    camhost::Machining& m = camhost::CurrentMachining();
    // Two machine groups and the lathe's operation group, as the inline comment says.
    ASSERT_EQ(m.Groups().size(), 3u);  // two machine groups and the lathe's operation group
    op_group* current = GroupsMachineGroup(nullptr);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->name, CString(u"Lathe"));
    EXPECT_EQ(current->machine_kind, MACHINE_LATHE);
    // memcmp compares whole structs, so any field of the stock or the plane that changes on load
    // fails here.
    EXPECT_EQ(std::memcmp(&current->stock, &stock, sizeof stock), 0);
    EXPECT_EQ(std::memcmp(&current->stock_plane, &plane, sizeof plane), 0);

    EXPECT_EQ(OperationBytes(), operations);  // every byte of every record
    EXPECT_EQ(m.Nci().Bytes(), nci);

    // The first operation added holds id 1; its single stored chain must come back with both
    // entries and no second chain.
    const CHAIN* chains = m.ChainsOf(1);
    ASSERT_NE(chains, nullptr);
    ASSERT_EQ(chains->num_ents, 2);
    EXPECT_EQ(chains->start->id, 1);
    EXPECT_EQ(chains->end->id, 2);
    EXPECT_EQ(chains->end->rev, 1);
    EXPECT_EQ(chains->next, nullptr);

    std::shared_ptr<Cnc::Tool::TlAssembly> assembly;
    ASSERT_TRUE(Cnc::Tool::GetToolSystem().GetCurrentAssembly(1, assembly));
    const auto tool = assembly->GetMainToolCPtr();
    EXPECT_EQ(tool->GetName(), CString(u"Ball"));
    EXPECT_EQ(tool->GetToolType(), 11);
    EXPECT_FALSE(tool->IsMetric());
    EXPECT_EQ(tool->GetToolNumber(), 4);
    EXPECT_DOUBLE_EQ(tool->GetOverallDiameter(), 0.25);
    EXPECT_DOUBLE_EQ(tool->GetTipOffset(), 1.5);

    // The sections read as before, and the file saves to the same text again.
    CBnciReadWrite reader;
    EXPECT_EQ(reader.ReadSection(2, false, 0), 1);
    EXPECT_EQ(reader.GetData()[0]->gcode, NCI_FIVE_AXIS);
    const std::string again = dir + "/again.kpart";
    ASSERT_TRUE(camhost::SavePartFile(again));
    // A second save of the loaded part must match the first text exactly, so the file writes the
    // same output each time and loading loses nothing that the file records.
    EXPECT_EQ(kelvotest::ReadText(again), kelvotest::ReadText(path));
}

TEST_F(MachiningFileTest, ChainEntriesThePartCannotReadBackAreLeftOutAndThePartOpensAgain) {
    camhost::Part& part = camhost::CurrentPart();
    part.AddEntity(parttest::Line(0, 0, 10, 0), false);
    part.AddEntity(parttest::Line(10, 0, 10, 10), false);
    part.UndoStart();
    part.AddEntity(parttest::Line(10, 10, 0, 10), false);
    part.AddEntity(parttest::Line(0, 10, 0, 0), false);
    part.UndoCommit();
    auto tool = Cnc::Tool::CreateITlAssemblyItemFactory()->CreateTool(10, true);
    Cnc::Tool::GetToolSystem().AddTool(tool, 0, nullptr, true, true, true, false, false);
    operation first = AddOperation(OP_SKETCH);
    Cnc::Tool::GetToolSystem().SetOperationTool(tool, &first, false, false, false, 0, false);
    bool ok = false;
    operation_manager(&first, 2, nullptr, &ok);
    // Operation 1 gets two chains, {1, 3} and {4}; operation 2 gets {2}. After the undo and the
    // change to a mesh, only entity 1 can still be chained.
    StoreChain(first.op_idn, {1, 3});
    StoreChain(first.op_idn, {4});
    const operation second = AddOperation(OP_CONTOUR);
    StoreChain(second.op_idn, {2});

    // The undo takes lines 3 and 4 back; line 2 becomes a mesh, which no chain can hold.
    ASSERT_TRUE(part.UndoLastStep());
    const MeshSurface mesh;
    ent changed{};
    changed.kind = ENT_MESH;
    changed.level = 1;
    changed.u.mesh.mesh = &mesh;
    ASSERT_TRUE(part.ChangeEntity(part.Find(2), changed));

    // Saving reports the left-out entries in the transcript, one message per operation, listing
    // the ids it dropped.
    const std::string path = Save();
    EXPECT_TRUE(kelvotest::TranscriptHas(
        "operation 1: its chains name entities 3, 4 that the part no longer holds or that cannot be chained: left out"));
    EXPECT_TRUE(kelvotest::TranscriptHas(
        "operation 2: its chains name entity 2 that the part no longer holds or that cannot be chained: left out"));

    camhost::NewPart();
    const camhost::PartFileResult r = camhost::LoadPartFile(path);
    ASSERT_TRUE(r) << r.description;
    camhost::Machining& m = camhost::CurrentMachining();
    ASSERT_EQ(m.Operations().size(), 2u);
    // The tool assembly survives even though the chains of its operation shrank.
    EXPECT_EQ(m.Operations()[0]->tool.assembly_id, 1);
    EXPECT_EQ(m.Assemblies().size(), 1u);
    // Chain {1, 3} keeps only entity 1; chain {4} is left with no entities and is dropped
    // altogether; operation 2 ends with no chains at all.
    const CHAIN* kept = m.ChainsOf(first.op_idn);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->num_ents, 1);
    EXPECT_EQ(kept->start->id, 1);
    EXPECT_EQ(kept->next, nullptr);  // the chain of line 4 alone is gone
    EXPECT_EQ(m.ChainsOf(second.op_idn), nullptr);
}

// Each state is one the lists allow: records handed out and written over in place. The part
// saved opens again with the same records in the same order, answering the same lookups, and
// saves to the same text again.
TEST_F(MachiningFileTest, RecordsWrittenOverInPlaceSaveAndOpenAgainAnsweringTheSameLookups) {
    using camhost::Machining;
    // Each case writes over records in place through the pointers that the lists hand out, after
    // the whole part is built.
    struct Case {
        const char* name;
        std::function<void(Machining&, MastercamPlanes&)> write;
    } cases[] = {
        {"an operation copied over another", [](Machining& m, MastercamPlanes&) { *m.HandOut(1) = *m.HandOut(0); }},
        {"two operations swapped", [](Machining& m, MastercamPlanes&) { std::swap(*m.HandOut(0), *m.HandOut(1)); }},
        {"an operation given another id, its chains stored under the old one",
         [](Machining& m, MastercamPlanes&) { m.FindOperation(1)->op_idn = 7; }},
        {"an operation given the id of another, with chains on both",
         [](Machining& m, MastercamPlanes&) {
             // A chain is stored under id 2 first, so after the rename two operations carry id 1
             // and chains exist under both.
             StoreChain(2, {2});
             m.FindOperation(2)->op_idn = 1;
         }},
        {"an operation in a group and with a tool that the part lacks",
         [](Machining& m, MastercamPlanes&) {
             operation* op = m.FindOperation(2);
             // Neither group 40 nor assembly 9 exists in the part, so the save must handle
             // references to absent records.
             op->group = 40;
             op->tool.assembly_id = 9;
         }},
        {"an operation group copied over the machine group that holds it",
         [](Machining& m, MastercamPlanes&) { *m.GroupAt(1) = *m.GroupAt(2); }},
        {"a machine group copied over the operation group of the operations",
         [](Machining& m, MastercamPlanes&) { *m.GroupAt(2) = *m.GroupAt(0); }},
        {"two groups swapped", [](Machining& m, MastercamPlanes&) { std::swap(*m.GroupAt(0), *m.GroupAt(2)); }},
        {"a tool assembly copied over another",
         [](Machining& m, MastercamPlanes&) {
             // A second tool is added so that FindAssembly(2) has an assembly to copy from.
             auto second = Cnc::Tool::CreateITlAssemblyItemFactory()->CreateTool(12, true);
             second->SetName(CString(u"Drill"));
             Cnc::Tool::GetToolSystem().AddTool(second, 0, nullptr, false, true, true, false, false);
             *m.FindAssembly(1) = *m.FindAssembly(2);
         }},
        {"a view copied over another that a plane and an arc are in",
         [](Machining&, MastercamPlanes& p) { *p.GetView(8) = *p.GetView(9); }},
        {"a built-in view copied over a view of the part, and one over a built-in one",
         [](Machining&, MastercamPlanes& p) {
             *p.GetView(9) = *p.GetView(2);
             *p.GetView(1) = *p.GetView(8);
         }},
        {"a built-in view renamed", [](Machining&, MastercamPlanes& p) { p.GetView(3)->SetName(CString(u"Rear")); }},
        {"a plane copied over the active one",
         [](Machining&, MastercamPlanes& p) { *p.GetPlanePtrByID(8) = *p.GetPlanePtrByID(9); }},
        {"a built-in plane copied over a plane of the part, and one over a built-in one",
         [](Machining&, MastercamPlanes& p) {
             *p.GetPlanePtrByID(9) = *p.GetPlanePtrByID(5);
             *p.GetPlanePtrByID(1) = *p.GetPlanePtrByID(8);
         }},
    };
    // Every case starts from a fresh part, so the damage of one case never reaches the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        camhost::NewPart();
        // Recreates a first mill group before BuildPart, so GroupAt indexes 0 to 2 exist for the
        // group cases.
        machine = camhost::CurrentMachining().AddMachineGroup(CString(u"Machine Group-1"), MACHINE_MILL);
        BuildPart();
        MastercamPlanes& planes = Cnc::Globals::Planes::GetPlanes();
        int result = 0;
        // Adds two planes; the cases address ids 8 and 9, and plane 8 is made the active
        // construction plane.
        ASSERT_NE(planes.Add(Plane(P3D(0, 1, 1), PlaneType::Tool, result, true), true), nullptr);
        ASSERT_NE(planes.Add(Plane(P3D(1, 0, 1), PlaneType::Construction, result, true), true), nullptr);
        ASSERT_TRUE(planes.SetActivePlane(PlaneType::Construction, 8));
        // Arcs in views 1 and 8 make entities depend on views, so the cases that overwrite views
        // change what these arcs refer to.
        for (const short view : {1, 8}) {
            ent arc{};
            arc.kind = ENT_ARC;
            arc.level = 1;
            arc.u.ar.c = {1, 2, 3};
            arc.u.ar.r = 2;
            arc.u.ar.sw = 1;
            arc.u.ar.view = view;
            ASSERT_NE(camhost::CurrentPart().AddEntity(arc, false), nullptr);
        }
        c.write(camhost::CurrentMachining(), planes);
        // The list snapshot is taken after the write, so the loaded part must reproduce the
        // overwritten state, not the state BuildPart left.
        const std::vector<std::string> before = listpicture::All();
        const std::string path = Save();

        camhost::NewPart();
        const camhost::PartFileResult r = camhost::LoadPartFile(path);
        ASSERT_TRUE(r) << r.description;
        EXPECT_EQ(listpicture::All(), before);
        const std::string again = dir + "/again.kpart";
        ASSERT_TRUE(camhost::SavePartFile(again));
        EXPECT_EQ(kelvotest::ReadText(again), kelvotest::ReadText(path));
    }
}

// A fresh part with no machining must leave the "machining" key out of the saved text entirely;
// the quoted search matches only that key.
TEST_F(MachiningFileTest, APartWithoutMachiningWritesNoSection) {
    camhost::NewPart();
    const std::string path = Save();
    EXPECT_EQ(kelvotest::ReadText(path).find("\"machining\""), std::string::npos);
}

TEST_F(MachiningFileTest, DamagedSectionsAreRefusedNamingTheFileAndTheField) {
    BuildPart();
    const std::string path = Save();
    // ordered_json keeps the key order of the saved file, so the damaged copies differ from it
    // only where a case writes.
    const nlohmann::ordered_json good = nlohmann::ordered_json::parse(kelvotest::ReadText(path));
    using Json = nlohmann::ordered_json;
    // Each case damages one value of the machining object and names the dotted field path and the
    // phrase that the load error must contain.
    struct Case {
        const char* name;
        std::function<void(Json&)> damage;
        const char* field;
        const char* what;
    } cases[] = {
        {"chain of a missing entity", [](Json& m) { m["chains"][0]["chains"][0]["entities"][1]["id"] = 40; },
         "machining.chains[0].chains[0].entities[1].id", "names entity 40"},
        {"NCI data cut short", [](Json& m) { m["nci"] = std::string(m["nci"]).substr(0, 400); },
         "machining.nci", "is cut short"},
        {"section past the end", [](Json& m) { m["operations"][1]["nci"] = Json::array({2048, 4096}); },
         "machining.operations[1].nci", "reaches past the end"},
        {"section off the records", [](Json& m) { m["operations"][1]["nci"] = Json::array({10, 266}); },
         "machining.operations[1].nci", "whole records"},
        {"operation id 0", [](Json& m) { m["operations"][1]["id"] = 0; }, "machining.operations[1].id",
         "must lie from 1"},
        {"operation group of no machine group", [](Json& m) { m["groups"][1]["machine_group"] = 0; },
         "machining.groups[1].machine_group", "must lie from 1"},
        {"chains of operation 0", [](Json& m) { m["chains"][0]["operation"] = 0; }, "machining.chains[0].operation",
         "must lie from 1"},
        {"over-long operation text", [](Json& m) { m["operations"][0]["text"] = std::string(80, 'x'); },
         "machining.operations[0].text", "longer than 79"},
        {"parameter block of another size", [](Json& m) { m["operations"][0]["first_parameters"] = "AAAA"; },
         "machining.operations[0].first_parameters", "must hold 120 bytes"},
    };
    for (const Case& c : cases) {
        camhost::NewPart();
        // A group named Kept marks the open part, so the test can confirm that a refused load
        // leaves it as it was.
        camhost::CurrentMachining().AddMachineGroup(CString(u"Kept"), MACHINE_ROUTER);
        Json damaged = good;
        // Only the machining object is damaged; the rest of the part stays valid, so the refusal
        // comes from that section alone.
        c.damage(damaged["machining"]);
        const std::string file = dir + "/damaged.kpart";
        // dump(1) writes the file back with an indent of 1.
        kelvotest::WriteText(file, damaged.dump(1));
        const camhost::PartFileResult r = camhost::LoadPartFile(file);
        EXPECT_EQ(r.status, camhost::PartFileStatus::BadField) << c.name;
        // The description must hold the file name followed by the field path, in the form
        // "damaged.kpart: <field>: ".
        EXPECT_NE(r.description.find("damaged.kpart: " + std::string(c.field) + ": "), std::string::npos)
            << c.name << ": " << r.description;
        EXPECT_NE(r.description.find(c.what), std::string::npos) << c.name << ": " << r.description;
        // The open part stays as it was.
        ASSERT_NE(GroupsMachineGroup(nullptr), nullptr) << c.name;
        // The current group is still Kept, which shows that nothing from the damaged file replaced
        // the open part.
        EXPECT_EQ(GroupsMachineGroup(nullptr)->name, CString(u"Kept")) << c.name;
    }
}

}  // namespace
