// Regeneration of the tilt operation: the checks of its source and their messages, the rewrite of
// the source's NCI section record by record, second regenerations and the updated operation.
#include <cmath>
#include <cstring>

#include "TiltRegen.h"
#include "cam_geometry.h"
#include "cam_input.h"
#include "tilt_fixture.h"

using namespace tilttest;

namespace {

// Adds only a guide-point helper to the inherited fixture; each test builds a source and a tilt
// operation through the inherited helpers, calls RegenerateTiltToolpath and then reads back the
// listed operation, the NCI file or the transcript.
class TiltRegenTest : public TiltTest {
protected:
    // A guide point straight above the origin, chained for the tilt operation.
    static void GuidePointAbove(int tiltId) { machtest::StoreChain(tiltId, {StorePoint({0.0, 0.0, 10.0})}); }
};

// One row of the check table: how the source and the tilt operation are built, and which message
// the refused regeneration must report.
struct CheckCase {
    const char* name;
    bool tiltFirst;        // the tilt operation is made before the source: nothing comes before it
    std::int16_t type;     // the source's operation type
    std::uint8_t dirty;    // its needs-regeneration mark
    std::int16_t tool;     // its tool type
    bool section;          // it has an NCI section
    bool guide;            // the tilt operation has a guide chain
    // Id passed to Message(), whose text must then appear in the transcript.
    UINT message;
};

// The rows stack faults so that only the earliest check speaks: wrong type, out-of-date mark and
// flat mill give 201; without the type fault 203; without the mark 202; then 205 for the missing
// guide and 206 when only the section is missing, so the checks run type, mark, tool, guide,
// section.
TEST_F(TiltRegenTest, ChecksTheSourceInOrderAndReportsTheFirstFault) {
    const CheckCase cases[] = {
        {"tilt operation at the top", true, 14, 0, 11, true, true, 206},
        {"not a contour, out of date, flat mill", false, 1, 1, 10, true, true, 201},
        {"out of date, flat mill, no section", false, 14, 1, 10, false, true, 203},
        {"flat mill, no section", false, 14, 0, 10, false, true, 202},
        {"no guide geometry, no section", false, 14, 0, 18, false, false, 205},
        {"no section to read", false, 14, 0, 18, false, true, 206},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts on a fresh part with one mill group, and the transcript is cleared so
        // the message check sees only this row.
        camhost::NewPart();
        ASSERT_NE(camhost::CurrentMachining().AddMachineGroup(u"Machine Group-1", MACHINE_MILL), nullptr);
        camhost::ClearTranscript();
        // With tiltFirst the tilt operation is added before the source, so no operation lies above
        // it; its record is then taken from cur_op rather than from a second AddTilt.
        if (c.tiltFirst) AddTilt();
        // An empty record list gives a source with no NCI section at all.
        operation source = AddSource(c.section ? std::vector<nci_bin>{Header(), Move(NCI_FEED, {1, 0, 0})}
                                               : std::vector<nci_bin>{});
        source.opcode = c.type;
        source.dirty = c.dirty;
        source.tool.tool_type = c.tool;
        // Fields changed after AddSource reach the database only through Store.
        Store(source);
        const operation tilt = c.tiltFirst ? cur_op : AddTilt();
        if (c.guide) GuidePointAbove(tilt.op_idn);

        // A refused regeneration returns 3, shows exactly one message box, and leaves the tilt
        // operation with nci_start -1 and its dirty mark still 1.
        EXPECT_EQ(RegenerateTiltToolpath(), 3);
        EXPECT_EQ(MessageBoxes(), 1);
        EXPECT_TRUE(kelvotest::TranscriptHas(Message(c.message))) << kelvotest::TranscriptText();
        EXPECT_EQ(Listed(tilt.op_idn)->nci_start, -1);
        EXPECT_EQ(Listed(tilt.op_idn)->dirty, 1);
    }
}

// Five hundred feed moves come before the single clockwise arc, yet the whole section is refused
// with 204 and the file size is unchanged, so no record is written before the arc is found.
TEST_F(TiltRegenTest, OneArcAnywhereRefusesTheSectionAndWritesNothing) {
    std::vector<nci_bin> records{Header()};
    for (int i = 0; i < 500; ++i) records.push_back(Move(NCI_FEED, {i * 0.1, 0, 0}));
    records.push_back(Move(NCI_ARC_CW, {50, 1, 0}));
    records.push_back(Move(NCI_FEED, {51, 1, 0}));
    AddSource(records);
    const operation tilt = AddTilt();
    GuidePointAbove(tilt.op_idn);
    const std::int64_t fileSize = camhost::CurrentMachining().Nci().Size();

    EXPECT_EQ(RegenerateTiltToolpath(), 3);
    EXPECT_TRUE(kelvotest::TranscriptHas(Message(204)));
    EXPECT_EQ(camhost::CurrentMachining().Nci().Size(), fileSize);
    EXPECT_EQ(Listed(tilt.op_idn)->nci_start, -1);
    EXPECT_EQ(Listed(tilt.op_idn)->dirty, 1);
}

// Every byte of a record but its operation id.
void ExpectSameButId(const nci_bin& got, const nci_bin& source, int opId) {
    // The copy keeps the source's padding bytes, so the memcmp over the whole struct fails on any
    // difference outside op_idn.
    nci_bin expected = source;
    expected.op_idn = opId;
    EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << "gcode " << source.gcode;
}

// Unknown gcodes are copied as they are; view records take the tilt's tool-plane view; both matrix
// records take the tilt's cpln; the links record gets the tilt's id in prm and in every slot that
// held 1 in an id position, 16 for 14 and 2 for the other 1s.
TEST_F(TiltRegenTest, RewritesEachRecordByItsGcode) {
    nci_bin unknown{};
    unknown.gcode = 999;
    unknown.prm = 77;
    unknown.flag = 5;
    // A non-zero byte pattern across the whole payload, so any byte moved or cleared during the
    // copy shows in the memcmp.
    for (int i = 0; i < 240; ++i) unknown.u.raw[i] = static_cast<std::uint8_t>(i * 7 + 1);
    nci_bin toolView{}, planeView{}, toolMatrix{}, planeMatrix{}, links{};
    toolView.gcode = NCI_TOOL_VIEW;
    toolView.u.view.view = 9;
    planeView.gcode = NCI_PLANE_VIEW;
    planeView.u.view.view = 9;
    toolMatrix.gcode = NCI_TOOL_MATRIX;
    planeMatrix.gcode = NCI_PLANE_MATRIX;
    for (nci_bin* m : {&toolMatrix, &planeMatrix})
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) m->u.mat.m[r][c] = 10 * r + c;
    links.gcode = NCI_OP_LINKS;
    links.prm = 1;
    links.u.ops = {1, 14, 1, 1, 1, {}, 1, 14};
    const std::vector<nci_bin> records{Header(), unknown, toolView, planeView, toolMatrix, planeMatrix, links};
    const operation source = AddSource(records);
    operation tilt = AddTilt();
    // The tilt operation's own planes: tool plane of the front view, a second plane of its own.
    tilt.tpln_view = 2;
    tilt.tpln = Matrix33(get_view_matrix(2));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) tilt.cpln[r][c] = -(r + 1) * 0.5 - c;
    Store(tilt);
    // cur_op is kept equal to the stored record, so both carry these planes.
    cur_op = tilt;
    GuidePointAbove(tilt.op_idn);

    ASSERT_EQ(RegenerateTiltToolpath(), 0) << kelvotest::TranscriptText();
    const std::vector<nci_bin> out = ReadSection(tilt.op_idn);
    ASSERT_EQ(out.size(), records.size());
    const std::vector<nci_bin> in = ReadSection(source.op_idn);
    ExpectSameButId(out[0], in[0], tilt.op_idn);
    ExpectSameButId(out[1], in[1], tilt.op_idn);
    for (int i : {2, 3}) {
        nci_bin expected = in[static_cast<size_t>(i)];
        expected.u.view.view = 2;
        ExpectSameButId(out[static_cast<size_t>(i)], expected, tilt.op_idn);
    }
    for (int i : {4, 5}) {
        nci_bin expected = in[static_cast<size_t>(i)];
        // Both the tool and the plane matrix are expected to carry cpln, not the tool plane tpln.
        std::memcpy(expected.u.mat.m, tilt.cpln, sizeof expected.u.mat.m);
        ExpectSameButId(out[static_cast<size_t>(i)], expected, tilt.op_idn);
    }
    nci_bin expected = in[6];
    const int id = tilt.op_idn;
    expected.prm = id;
    expected.u.ops = {id, 16, 2, id, 2, {}, id, 16};
    ExpectSameButId(out[6], expected, tilt.op_idn);
    // The source section itself is left as it was.
    EXPECT_EQ(in[1].op_idn, source.op_idn);
}

// Each linear move is expected as a record with gcode 11 and cc 154: the tip is the move's point,
// pt2 repeats it, vec is (0, 0, 1) and the axis point lies 25 units from the tip.
TEST_F(TiltRegenTest, ALinearMoveBecomesTheFiveAxisTemplateFieldByField) {
    nci_bin feed = Move(NCI_FEED, {3, 4, 0});
    feed.prm = 12;
    feed.u.lin.feed = std::nan("0x5a5a");  // the 8 bytes are carried as they are
    nci_bin rapid = Move(NCI_RAPID, {3, 4, 7});
    rapid.prm = 13;
    rapid.u.lin.feed = -1.5;
    AddSource({Header(), feed, rapid});
    const operation tilt = AddTilt();
    // The guide lies straight above the feed point, so the feed's direction is +Z.
    machtest::StoreChain(tilt.op_idn, {StorePoint({3, 4, 10})});

    ASSERT_EQ(RegenerateTiltToolpath(), 0) << kelvotest::TranscriptText();
    const std::vector<nci_bin> out = ReadSection(tilt.op_idn);
    ASSERT_EQ(out.size(), 3u);
    // The expected record starts all zero, so padding and unused union bytes in the output must be
    // zero as well.
    auto expectMove = [&](const nci_bin& got, const nci_bin& from, const p_3d& tip, const p_3d& axisPoint) {
        nci_bin expected;
        std::memset(&expected, 0, sizeof expected);
        expected.gcode = 11;
        expected.op_idn = tilt.op_idn;
        expected.prm = from.prm;
        expected.flag = 0;
        expected.u.fax.cc = 154;
        expected.u.fax.tip = tip;
        expected.u.fax.axis = axisPoint;
        // The feed is copied as raw bytes because a NaN never equals itself; the memcmp then
        // checks that its payload came through unchanged.
        std::memcpy(&expected.u.fax.feed, &from.u.lin.feed, 8);
        expected.u.fax.vec = {0, 0, 1};
        expected.u.fax.pt2 = tip;
        EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << "move with parameter " << from.prm;
    };
    // Feed: towards the guide point above; rapid: along the source's tool axis (top: Z).
    expectMove(out[1], feed, {3, 4, 0}, {3, 4, 25});
    // Rapid: tip z 7 plus 25 along Z gives 32, whatever the guide.
    expectMove(out[2], rapid, {3, 4, 7}, {3, 4, 32});
}

// afterFirst and afterSecond are the flag expected on the tilt section's first record after the
// first and after the second regeneration.
struct FlagCase {
    const char* name;
    bool header;            // the section starts with a header record
    std::uint8_t flag;      // the flag byte of the source's first record
    std::uint8_t afterFirst;
    std::uint8_t afterSecond;
};

// The expectations count 256 bytes per record: the three-record source fills the file up to 768,
// the tilt section starts there, and a rerun keeps that start with the file at 6 × 256; the flag
// becomes 1 only on a header whose flag was 0.
TEST_F(TiltRegenTest, ASecondRegenerationReplacesTheSectionInPlaceAndMarksItsHeader) {
    const FlagCase cases[] = {
        {"header, flag 0", true, 0, 0, 1},
        {"header, flag already set", true, 7, 7, 7},
        {"no header first", false, 0, 0, 0},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.name);
        camhost::NewPart();
        ASSERT_NE(camhost::CurrentMachining().AddMachineGroup(u"Machine Group-1", MACHINE_MILL), nullptr);
        nci_bin first = c.header ? Header() : Move(NCI_RAPID, {0, 0, 5});
        first.flag = c.flag;
        AddSource({first, Move(NCI_FEED, {1, 0, 0}), Move(NCI_FEED, {2, 0, 0})});
        const operation tilt = AddTilt();
        GuidePointAbove(tilt.op_idn);

        ASSERT_EQ(RegenerateTiltToolpath(), 0) << kelvotest::TranscriptText();
        const std::int64_t start = Listed(tilt.op_idn)->nci_start;
        EXPECT_EQ(start, 3 * 256);  // a new section goes at the end of the file
        EXPECT_EQ(ReadSection(tilt.op_idn).at(0).flag, c.afterFirst);

        ASSERT_EQ(RegenerateTiltToolpath(), 0) << kelvotest::TranscriptText();
        EXPECT_EQ(Listed(tilt.op_idn)->nci_start, start);  // replaced where it was
        // Two sections of three records each, so the rerun appended nothing.
        EXPECT_EQ(camhost::CurrentMachining().Nci().Size(), 6 * 256);
        EXPECT_EQ(ReadSection(tilt.op_idn).at(0).flag, c.afterSecond);
        EXPECT_EQ(MessageBoxes(), 0);
    }
}

// The tool and the prm1, prm3 and prm2 data blocks are copied from the source; the tip flag comes
// from the source's contour tip_flag, dirty is cleared and updated set.
TEST_F(TiltRegenTest, TheUpdatedOperationCarriesTheSourcesToolBlocksAndTipFlag) {
    operation source = AddSource({Header(), Move(NCI_FEED, {1, 0, 0})});
    // Each block gets its own pattern, so a block copied into the wrong place fails the
    // comparison.
    for (int i = 0; i < 120; ++i) source.prm1[i] = static_cast<std::uint8_t>(i + 1);
    for (int i = 0; i < 128; ++i) source.prm3[i] = static_cast<std::uint8_t>(200 - i);
    for (int i = 0; i < 711; ++i) source.prm2.data[i] = static_cast<std::uint8_t>(i % 251);
    // The two tip flags differ, so the result shows which one was read.
    source.prm2.tip_flag = 0;
    source.u.contour.tip_flag = 1;
    source.tool.tool_type = 18;
    source.tool.diameter = 6.0;
    Store(source);
    const operation tilt = AddTilt(1);
    GuidePointAbove(tilt.op_idn);

    ASSERT_EQ(RegenerateTiltToolpath(), 0) << kelvotest::TranscriptText();
    const operation& done = *Listed(tilt.op_idn);
    EXPECT_EQ(std::memcmp(done.prm1, source.prm1, sizeof done.prm1), 0);
    EXPECT_EQ(std::memcmp(done.prm3, source.prm3, sizeof done.prm3), 0);
    EXPECT_EQ(std::memcmp(&done.tool, &source.tool, sizeof done.tool), 0);
    EXPECT_EQ(std::memcmp(done.prm2.data, source.prm2.data, sizeof done.prm2.data), 0);
    EXPECT_EQ(done.prm2.tip_flag, 1);
    EXPECT_EQ(done.dirty, 0);
    EXPECT_EQ(done.updated, 1);
    // Two source records at 0–512, so the tilt's two records span 512 to 1024.
    EXPECT_EQ(done.nci_start, 2 * 256);
    EXPECT_EQ(done.nci_end, 4 * 256);
    // Its own fields stay, and the host's record is back in cur_op.
    EXPECT_EQ(done.opcode, OP_ADDIN);
    EXPECT_EQ(done.u.addin.direction, 1);
    EXPECT_EQ(std::memcmp(&cur_op, &done, sizeof done), 0);
}

// The feed move's axis point when the guide is the spline broken by the host at that tolerance.
p_3d AxisPointTowardsSplineLines(int splineId, double tolerance, const P3D& w) {
    ent spline{};
    bool found = false;
    GetEntityByID(splineId, &spline, &found);
    CArray<l_3d> lines;
    EXPECT_TRUE(found && break_spline_const_error_lines(&spline, tolerance, &lines));
    // Any real distance beats this start, so the first line always sets nearest.
    double best = 1e38;
    P3D nearest;
    for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
        p_3d foot;
        const double d = dist_p_line_3d(w, lines[i], foot, false);
        // Strict < keeps the earlier line on a tie.
        if (d < best) best = d, nearest = foot;
    }
    const P3D v = nearest - w;
    return w + v / v.Magnitude() * 25.0;
}

TEST_F(TiltRegenTest, SplineGuidesAreBrokenAtTheSourcesTolerance) {
    camhost::CurrentPart().SetMetric(true);
    operation source = AddSource({Header(), Move(NCI_FEED, {17, 3, 0})});
    const operation tilt = AddTilt();
    SplineCurve curve;
    const int spline = StoreSpline(curve, 3, {{0, 0, 10}, {10, 20, 10}, {30, -20, 15}, {40, 0, 10}});
    machtest::StoreChain(tilt.op_idn, {spline});

    std::vector<p_3d> axisPoints;
    // A source of tolerance 0 breaks its guide splines as finely as the bound on lines allows.
    for (double tolerance : {3.0, 0.001, 0.0}) {
        SCOPED_TRACE(tolerance);
        // The source is stored again on each pass so that the new tolerance reaches the database
        // before the regeneration.
        source.u.contour.tolerance = tolerance;
        Store(source);
        ASSERT_EQ(RegenerateTiltToolpath(), 0) << kelvotest::TranscriptText();
        const std::vector<nci_bin> out = ReadSection(tilt.op_idn);
        ASSERT_EQ(out.size(), 2u);
        const p_3d expected = AxisPointTowardsSplineLines(spline, tolerance, P3D(17, 3, 0));
        EXPECT_NEAR(out[1].u.fax.axis.x, expected.x, 1e-9);
        EXPECT_NEAR(out[1].u.fax.axis.y, expected.y, 1e-9);
        EXPECT_NEAR(out[1].u.fax.axis.z, expected.z, 1e-9);
        axisPoints.push_back(out[1].u.fax.axis);
    }
    // The two tolerances give guides far enough apart to tell which one was used.
    EXPECT_GT((P3D(axisPoints[0]) - P3D(axisPoints[1])).Magnitude(), 1e-3);
}

// A guide chain of two lines, an arc and a point; every 17th move is a rapid (12 of 200, starting
// with the first), so both the tool-axis and the guide cases pass through both search modes.
TEST_F(TiltRegenTest, ThePlainScanWritesTheSameSectionAsTheIndex) {
    std::vector<nci_bin> records{Header()};
    for (int i = 0; i < 200; ++i)
        records.push_back(Move(i % 17 == 0 ? NCI_RAPID : NCI_FEED, {std::cos(i * 0.1) * 20, std::sin(i * 0.07) * 15, i * 0.01}));
    AddSource(records);
    const operation tilt = AddTilt();
    machtest::StoreChain(tilt.op_idn, {StoreLine({-20, -5, 8}, {20, 5, 8}), StoreLine({20, 5, 8}, {0, 20, 6}),
                                       StoreArc({0, 0, 10}, 12, 0.3, 2.0), StorePoint({-18, -14, 3})});

    ASSERT_EQ(RegenerateTiltToolpath(GuideSearch::PlainScan), 0);
    const std::vector<nci_bin> scanned = ReadSection(tilt.op_idn);
    ASSERT_EQ(RegenerateTiltToolpath(GuideSearch::Indexed), 0);
    const std::vector<nci_bin> indexed = ReadSection(tilt.op_idn);
    ASSERT_EQ(scanned.size(), records.size());
    ASSERT_EQ(indexed.size(), records.size());
    // Only the header's rewrite mark, set by the second regeneration, tells them apart.
    for (size_t i = 1; i < records.size(); ++i)
        EXPECT_EQ(std::memcmp(&scanned[i], &indexed[i], sizeof(nci_bin)), 0) << "record " << i;
}

}  // namespace
