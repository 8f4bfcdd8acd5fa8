// The binary NCI file: writing, reading and rewriting sections, second writes, the host's own
// regeneration, the section header and the section as text.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "cam_chains.h"
#include "cam_geometry.h"
#include "cam_nci.h"
#include "cam_part.h"
#include "app/host_app.h"
#include "graphics/curves.h"
#include "machining_fixture.h"

using namespace machtest;

namespace {

// Zeroes the global cur_op after each test, since some tests assign to it.
class NciTest : public MachinePartTest {
protected:
    void TearDown() override {
        std::memset(&cur_op, 0, sizeof cur_op);
        MachinePartTest::TearDown();
    }
};

// Builds a linear move whose fields all come from x: end point (x, 2x, -x), feed 100 + x and prm
// 5, so records can be told apart by x; Move(1, 1, NCI_RAPID) ends at (1, 2, -1).
nci_bin Move(int op, double x, std::int16_t gcode = NCI_FEED) {
    nci_bin r{};
    r.gcode = gcode;
    r.op_idn = op;
    r.prm = 5;
    r.u.lin.ep = {x, 2 * x, -x};
    r.u.lin.feed = 100 + x;
    return r;
}

// Buffers the records in a writer for op, checks that every one was taken, and returns
// WriteSection's answer: the count written, or -1 when the write is refused.
std::int64_t Write(int op, const std::vector<nci_bin>& records, bool replace, bool keepPlace) {
    CBnciReadWrite writer(op);
    for (const nci_bin& r : records) writer.Add(r);
    EXPECT_EQ(writer.GetSize(), static_cast<std::int64_t>(records.size()));
    return writer.WriteSection(op, replace, keepPlace);
}

// Answers {-1} when the section cannot be read, which no real section's end points give here;
// otherwise the end x of each record in order, meaningful for linear moves only.
std::vector<double> ReadXs(int op) {
    CBnciReadWrite reader;
    std::vector<double> xs;
    if (reader.ReadSection(op, false, 0) < 0) return {-1};
    for (const auto& r : reader.GetData()) xs.push_back(r->u.lin.ep.x);
    return xs;
}

// The main list's record for id, dereferenced without a check: callers pass only ids of added
// operations.
const operation& Listed(int id) { return *Cnc::Globals::Database::MainOpMgr().GetMainOpList().OpByID(id); }

TEST_F(NciTest, AWrittenSectionReadsBackRecordForRecordAndMarksItsOperation) {
    const operation a = AddOperation();
    cur_op = a;
    ASSERT_EQ(Write(a.op_idn, {Move(a.op_idn, 1), Move(a.op_idn, 2, NCI_RAPID), Move(a.op_idn, 3)}, false, false), 3);
    EXPECT_EQ(Listed(a.op_idn).nci_start, 0);
    // Each record takes 256 bytes, so three records run from 0 to 768.
    EXPECT_EQ(Listed(a.op_idn).nci_end, 3 * 256);
    // cur_op was set to a, so the write marks the section there too.
    EXPECT_EQ(cur_op.nci_start, 0);
    EXPECT_EQ(cur_op.nci_end, 3 * 256);
    // The file position is left at the end of the section just written.
    EXPECT_EQ(Cnc::Globals::Database::NciBinFileClass().GetFilePosition(), 3 * 256);

    CBnciReadWrite reader;
    ASSERT_EQ(reader.ReadSection(a.op_idn, false, 0), 3);
    const nci_bin expected = Move(a.op_idn, 2, NCI_RAPID);
    // The middle record reads back byte for byte as it was written.
    EXPECT_EQ(std::memcmp(reader.GetData()[1].get(), &expected, sizeof expected), 0);
    EXPECT_EQ(reader.ReadSection(a.op_idn, true, 2), 2);  // from cur_op, at most two

    // A second operation's section follows; each reads only its own.
    const operation b = AddOperation();
    ASSERT_EQ(Write(b.op_idn, {Move(b.op_idn, 7)}, false, false), 1);
    // b's section starts where a's ends, at 768.
    EXPECT_EQ(Listed(b.op_idn).nci_start, 3 * 256);
    EXPECT_EQ(ReadXs(a.op_idn), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(ReadXs(b.op_idn), (std::vector<double>{7}));
}

TEST_F(NciTest, ALineIsRewrittenInPlace) {
    const operation a = AddOperation();
    ASSERT_EQ(Write(a.op_idn, {Move(a.op_idn, 1), Move(a.op_idn, 2)}, false, false), 2);
    CBnciReadWrite file;
    EXPECT_FALSE(file.RewriteLine(Move(a.op_idn, 9), true));  // nothing read yet
    // Offset 256 is the start of the second record; a successful read sets the place where the
    // next RewriteLine writes.
    nci_bin second = file.ReadLine(256);
    ASSERT_EQ(second.gcode, NCI_FEED);
    second.flag = 1;
    second.u.lin.ep.x = 20;
    ASSERT_TRUE(file.RewriteLine(second, true));
    EXPECT_EQ(ReadXs(a.op_idn), (std::vector<double>{1, 20}));
    EXPECT_EQ(file.ReadLine(256).flag, 1);

    // The bad offsets are negative, not a multiple of 256, at 512 where the two-record file ends,
    // far past the end, and one whose 256 bytes would overflow int64; each reads as NCI_NONE and
    // leaves nothing to rewrite.
    for (std::int64_t bad : {std::int64_t{-256}, std::int64_t{100}, std::int64_t{512}, std::int64_t{1} << 40, INT64_MAX - 255}) {
        EXPECT_EQ(file.ReadLine(bad).gcode, NCI_NONE) << bad;
        EXPECT_FALSE(file.RewriteLine(second, true)) << bad;
    }
}

TEST_F(NciTest, ASecondWriteNeedsTheReplaceFlagAndKeepsItsPlaceWhenItFits) {
    const operation a = AddOperation();
    const operation b = AddOperation();
    // Layout: a holds 0 to 768, b holds 768 to 1024.
    ASSERT_EQ(Write(a.op_idn, {Move(a.op_idn, 1), Move(a.op_idn, 2), Move(a.op_idn, 3)}, false, false), 3);
    ASSERT_EQ(Write(b.op_idn, {Move(b.op_idn, 9)}, false, false), 1);

    EXPECT_EQ(Write(a.op_idn, {Move(a.op_idn, 4)}, false, false), -1);  // it has a section
    EXPECT_EQ(ReadXs(a.op_idn), (std::vector<double>{1, 2, 3}));

    // With replace and keepPlace, two records fit a's three-record place and stay at 0; the file
    // position ends at 512, not at the file's end.
    EXPECT_EQ(Write(a.op_idn, {Move(a.op_idn, 4), Move(a.op_idn, 5)}, true, true), 2);
    EXPECT_EQ(Listed(a.op_idn).nci_start, 0);
    EXPECT_EQ(Listed(a.op_idn).nci_end, 2 * 256);
    EXPECT_EQ(Cnc::Globals::Database::NciBinFileClass().GetFilePosition(), 2 * 256);

    // a's place is now only two records long (0 to 512), too short for three.
    EXPECT_EQ(Write(a.op_idn, {Move(a.op_idn, 6), Move(a.op_idn, 7), Move(a.op_idn, 8)}, true, true), 3);
    EXPECT_EQ(Listed(a.op_idn).nci_start, 4 * 256);  // longer than its place: at the end

    // Without keepPlace the section goes to the file's end: 1024 plus three records, so it starts
    // at 1792.
    EXPECT_EQ(Write(a.op_idn, {Move(a.op_idn, 1)}, true, false), 1);
    EXPECT_EQ(Listed(a.op_idn).nci_start, 7 * 256);
    EXPECT_EQ(ReadXs(a.op_idn), (std::vector<double>{1}));
    // b's section is untouched by all of a's rewrites.
    EXPECT_EQ(ReadXs(b.op_idn), (std::vector<double>{9}));

    // An empty section writes nothing and answers 0.
    EXPECT_EQ(Write(a.op_idn, {}, true, true), 0);
    // No operation holds id 99, so the write is refused.
    EXPECT_EQ(Write(99, {Move(99, 1)}, false, false), -1);
}

TEST_F(NciTest, ASectionOutsideTheFileOrOffTheRecordsIsNotRead) {
    const operation a = AddOperation();
    ASSERT_EQ(Write(a.op_idn, {Move(a.op_idn, 1), Move(a.op_idn, 2)}, false, false), 2);
    operation& listed = *Cnc::Globals::Database::MainOpMgr().GetMainOpList().OpByID(a.op_idn);
    struct Case {
        const char* name;
        std::int64_t start, end;
    } cases[] = {
        {"past the end", 256, 768}, {"not on a record", 10, 266}, {"end before start", 256, 0}, {"no section", -1, -1},
    };
    // Each case writes bad marks straight into the listed record: the two-record file ends at 512,
    // so 256 to 768 runs past it; 10 is off a record boundary; one ends before it starts; -1 means
    // no section. Each read answers -1 and keeps no records.
    for (const Case& c : cases) {
        listed.nci_start = c.start;
        listed.nci_end = c.end;
        CBnciReadWrite reader;
        EXPECT_EQ(reader.ReadSection(a.op_idn, false, 0), -1) << c.name;
        EXPECT_TRUE(reader.GetData().empty()) << c.name;
    }
    CBnciReadWrite reader;
    // Id 42 names no operation.
    EXPECT_EQ(reader.ReadSection(42, false, 0), -1);
}

TEST_F(NciTest, RegenerationWritesASectionAlongTheChainsThatTheHeaderFollows) {
    camhost::Part& part = camhost::CurrentPart();
    part.AddEntity(parttest::Line(0, 0, 10, 0), false);
    part.AddEntity(parttest::Line(10, 5, 10, 0), false);  // runs backwards in the chain
    operation op = AddOperation(OP_SKETCH);
    op.tool.tool_number = 3;
    bool ok = false;
    // Code 2 stores op into the main list; code 3 then regenerates it.
    operation_manager(&op, 2, nullptr, &ok);

    operation_manager(&op, 3, nullptr, &ok);
    EXPECT_FALSE(ok);  // no chains yet
    EXPECT_TRUE(kelvotest::TranscriptHas("operation 1 has no chains: nothing to cut"));

    // One chain of the two lines: the second is listed from (10, 5) to (10, 0) but joins the first
    // at (10, 0), so it is cut from there to (10, 5).
    StoreChain(op.op_idn, {1, 2});

    operation_manager(&op, 3, nullptr, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(op.nci_start, 0);
    std::vector<std::string> lines;
    ASSERT_TRUE(camhost::NciSectionText(op.op_idn, lines));
    // Seven records: the header, three records coded 1016, 1013 and 1014, then a rapid to the
    // chain's start and two feeds, each carrying tool 3 from tool_number.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "NCI of operation 1: 7 record(s)",
                         "  header: number 0, type 1, view 1, tool 3, flag 0",
                         "  1016 operation 1 type 1 view 1, operation 1 view 1, operation 1 type 1",
                         "  1013 view 1",
                         "  1014 matrix (1.0000, 0.0000, 0.0000) (0.0000, 1.0000, 0.0000) (0.0000, 0.0000, 1.0000)",
                         "  G0 (0.0000, 0.0000, 0.0000) tool 3",
                         "  G1 (10.0000, 0.0000, 0.0000) tool 3",
                         "  G1 (10.0000, 5.0000, 0.0000) tool 3",
                     }));

    // The renamer's number reaches the header.
    op.op_num = 12;
    // bnci_update rewrites the section's header from op, so the new op_num shows in record 0.
    EXPECT_TRUE(bnci_update(&op, &op, false));
    CBnciReadWrite reader;
    ASSERT_EQ(reader.ReadSection(op.op_idn, false, 0), 7);
    EXPECT_EQ(reader.GetData()[0]->u.hdr.op_num, 12);

    // A second regeneration replaces the section in its place.
    operation_manager(&op, 3, nullptr, &ok);
    EXPECT_TRUE(ok);
    // The new section has the same length as before, so it stays at 0.
    EXPECT_EQ(op.nci_start, 0);
    EXPECT_EQ(reader.ReadSection(op.op_idn, false, 0), 7);
}

// A spline in a chain is cut along the curve within the operation's tolerance, forwards and
// reversed, not along its control points, which lie far off a curve that turns.
TEST_F(NciTest, RegenerationFollowsASplineWithinTheOperationsTolerance) {
    // x = t, y = 100 t (1 - t) (t - 1/4) (t - 1/2) (t - 3/4) as a Bezier curve of degree 5: at most
    // 0.35 from its chord, while its control points lie up to 3.5 from it.
    SplineCurve curve;
    // Six control points with x at j / 5 make x(t) = t, which lets the checks below use a path
    // point's x as its curve parameter.
    curve.degree = 5;
    const double by[] = {0, -1.875, 1.25, -1.25, 1.875, 0};
    for (int j = 0; j <= 5; ++j) curve.points.push_back({j / 5.0, by[j], 0});
    ent spline{};
    spline.kind = ENT_SPLINE;
    spline.level = 1;
    spline.u.sp.curve = &curve;
    camhost::Part& part = camhost::CurrentPart();
    const struct {
        const char* name;
        std::vector<ent> lead;  // entities chained before the spline
    } cases[] = {
        {"forwards", {}},
        {"reversed after a line that ends where the curve ends", {parttest::Line(2, 0, 1, 0)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> ids;
        // Entities stay in the part across cases; ids keeps only this case's entities, in chain
        // order.
        for (const ent& e : c.lead) ids.push_back(part.AddEntity(e, false)->eptr->id);
        std::string why;
        const DB_LIST_ENT* added = part.AddEntity(spline, false, &why);
        ASSERT_NE(added, nullptr) << why;
        ids.push_back(added->eptr->id);
        operation op = AddOperation(OP_CONTOUR);
        const double tolerance = op.u.contour.tolerance;
        ASSERT_GT(tolerance, 0);
        StoreChain(op.op_idn, ids);
        bool ok = false;
        operation_manager(&op, 3, nullptr, &ok);
        ASSERT_TRUE(ok);
        CBnciReadWrite reader;
        ASSERT_GT(reader.ReadSection(op.op_idn, false, 0), 0);
        std::vector<P3D> path;
        // Only rapid and feed moves carry path points; the header and the other records are
        // skipped.
        for (const auto& r : reader.GetData())
            if (r->gcode == NCI_RAPID || r->gcode == NCI_FEED) path.push_back(P3D(r->u.lin.ep));
        if (!c.lead.empty()) path.erase(path.begin());  // the line's own start
        ASSERT_GT(path.size(), 6u) << "more moves than control points";
        // The lead line from (2, 0) to (1, 0) ends at the curve's end, so the curve is cut from t
        // = 1 to 0; reversing puts the path in curve order.
        if (!c.lead.empty()) std::reverse(path.begin(), path.end());
        EXPECT_NEAR(path.front().x, 0, 1e-9);
        EXPECT_NEAR(path.back().x, 1, 1e-9);
        // Every point of the curve lies within the tolerance of the path, and every move ends on it.
        constexpr int kSamples = 4000;
        double worst = 0;
        // Takes 4001 samples of the curve and measures each to the nearest path segment; the
        // largest distance may exceed the tolerance only by rounding.
        for (int i = 0; i <= kSamples; ++i) {
            const P3D on = camhost::SplinePoint(curve, static_cast<double>(i) / kSamples);
            double nearest = HUGE_VAL;
            for (size_t k = 0; k + 1 < path.size(); ++k) {
                p_3d foot;
                nearest = std::min(nearest, dist_p_line_3d(on, l_3d{path[k], path[k + 1]}, foot, false));
            }
            worst = std::max(worst, nearest);
        }
        EXPECT_LE(worst, tolerance * (1 + 1e-9));
        for (const P3D& p : path) {
            const double t = p.x;  // x = t along the curve
            EXPECT_NEAR(p.y, camhost::SplinePoint(curve, t).y, 1e-9) << "x " << p.x;
        }
    }
}

TEST_F(NciTest, RegenerationFailsWhenTheChainsHoldNoEntityAndTheSectionStays) {
    camhost::Part& part = camhost::CurrentPart();
    part.AddEntity(parttest::Line(0, 0, 10, 0), false);
    part.UndoStart();
    part.AddEntity(parttest::Line(10, 0, 10, 5), false);
    part.AddEntity(parttest::Line(10, 5, 0, 5), false);
    part.UndoCommit();
    operation op = AddOperation(OP_SKETCH);
    StoreChain(op.op_idn, {2});
    // Each line is stored as its own chain of the operation.
    StoreChain(op.op_idn, {3});
    // RegenerateOperation answers 0 on success.
    ASSERT_EQ(camhost::RegenerateOperation(op.op_idn), 0);
    std::vector<std::string> before;
    ASSERT_TRUE(camhost::NciSectionText(op.op_idn, before));

    // The undo takes both chained lines back: nothing is left to cut.
    ASSERT_TRUE(part.UndoLastStep());
    // The answer is 3 here, with both messages in the transcript.
    EXPECT_EQ(camhost::RegenerateOperation(op.op_idn), 3);
    EXPECT_TRUE(kelvotest::TranscriptHas("operation 1: its chains hold no entity of the part: nothing to cut"));
    EXPECT_TRUE(kelvotest::TranscriptHas("operation 1 could not be regenerated (type 1)"));
    // A failed regeneration leaves the operation dirty and not updated, and it keeps the section
    // from before.
    EXPECT_EQ(Listed(op.op_idn).dirty, 1);
    EXPECT_EQ(Listed(op.op_idn).updated, 0);
    std::vector<std::string> after;
    ASSERT_TRUE(camhost::NciSectionText(op.op_idn, after));
    EXPECT_EQ(after, before);
}

TEST_F(NciTest, AnUpdateNeedsASectionThatBeginsWithAHeader) {
    operation a = AddOperation();
    // No section exists yet, so there is no header to update.
    EXPECT_FALSE(bnci_update(&a, &a, false));
    ASSERT_EQ(Write(a.op_idn, {Move(a.op_idn, 1)}, false, false), 1);
    // The section now begins with a feed move, not a header, so the update is refused.
    EXPECT_FALSE(bnci_update(&a, &a, false));
    std::vector<std::string> lines;
    // An unknown id fills lines with one message and answers false.
    EXPECT_FALSE(camhost::NciSectionText(77, lines));
    EXPECT_EQ(lines, std::vector<std::string>{"operation 77 has no readable NCI section"});
}

TEST_F(NciTest, TheScriptVerbPrintsASectionAndFailsForOneItCannotRead) {
    const operation a = AddOperation();
    ASSERT_EQ(Write(a.op_idn, {Move(a.op_idn, 1, NCI_RAPID)}, false, false), 1);
    // An operation id that is not a number fails at parse time, with the file and line.
    const camhost::ScriptParse bad = camhost::ParseScript("nci first\n", "s.kelvo");
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.error, "s.kelvo:1: expects nci <operation id>");

    const camhost::ScriptParse p = camhost::ParseScript("nci 1\nnci 9\n", "s.kelvo");
    ASSERT_TRUE(p.ok) << p.error;
    // Both lines parse; the run fails because operation 9 has no section, after operation 1's
    // section has been printed.
    EXPECT_FALSE(camhost::RunScript(p.steps, ""));
    EXPECT_TRUE(kelvotest::TranscriptHas("NCI of operation 1: 1 record(s)"));
    // Move's prm 5 is printed as the tool.
    EXPECT_TRUE(kelvotest::TranscriptHas("  G0 (1.0000, 2.0000, -1.0000) tool 5"));
    EXPECT_TRUE(kelvotest::TranscriptHas("operation 9 has no readable NCI section"));
}

// NCIPrefixStr answers geo_filename's folder with its trailing slash, or an empty string when the
// name has no folder or is empty.
TEST_F(NciTest, ThePrefixIsThePartsFolder) {
    struct Case {
        const char16_t* part;
        const char16_t* prefix;
    } cases[] = {{u"/parts/job/plate.kpart", u"/parts/job/"}, {u"", u""}, {u"plate.kpart", u""}};
    const operation op = AddOperation();
    for (const Case& c : cases) {
        // The length passed adds one, so the terminator is copied too.
        std::char_traits<char16_t>::copy(geo_filename, c.part, std::char_traits<char16_t>::length(c.part) + 1);
        EXPECT_EQ(NCIPrefixStr(&op), CString(c.prefix));
    }
    // Clears the global name so later tests see none.
    geo_filename[0] = 0;
}

}  // namespace
