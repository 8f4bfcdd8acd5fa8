// Regeneration of the tilt operation: the checks of its source, the guide geometry, the source's
// NCI section rewritten as 5-axis moves, and the operation brought up to date.
#include "TiltRegen.h"

#include <cstring>
#include <memory>

#include "GuideIndex.h"
#include "cam_ui.h"

namespace {

constexpr std::int16_t kSourceType = 14;
constexpr std::int16_t kTiltType = 16;
constexpr std::int16_t kBallMill = 11;
constexpr std::int16_t kLollipopMill = 18;
constexpr UINT kTitleString = 200;

// Everything of the 5-axis move that is the same for every move.
void SetUpMoveTemplate(nci_bin& move, int opId) {
    // The template is zeroed once; RewriteNciSection overwrites the tip, axis, pt2, feed and prm
    // of this same record for every move it writes.
    std::memset(&move, 0, sizeof move);
    move.gcode = NCI_FIVE_AXIS;
    move.op_idn = opId;
    move.flag = 0;
    move.u.fax.cc = 154;
    move.u.fax.s = 0;
    move.u.fax.i = 0;
    move.u.fax.vec = {0.0, 0.0, 1.0};
}

// The operation before the tilt operation, when it can be tilted; else e of the failed check.
const operation* FindSource(int opId, int& e) {
    TpOpList& list = Cnc::Globals::Database::MainOpMgr().GetMainOpList();
    // The operation directly before the tilt operation in the main list.
    const operation* before = list.GetAt(list.IndexByID(opId) - 1);
    // The checks run in order and the first that fails sets e: 6 with no operation before, 1 for a
    // wrong type, 3 while it needs regenerating, 2 for a tool other than the two mill types, and 1
    // again when the lookup by id finds nothing.
    if (!before)
        e = 6;
    else if (before->opcode != kSourceType)
        e = 1;
    else if (before->dirty)
        e = 3;
    else if (before->tool.tool_type != kBallMill && before->tool.tool_type != kLollipopMill)
        e = 2;
    else if (const operation* source = list.OpByID(before->op_idn))
        return source;
    else
        e = 1;
    return nullptr;
}

// A record of the source section as it belongs in the tilt operation's section.
void PatchRecord(nci_bin& record) {
    // Only view, matrix and operation-link records change: they are pointed at the tilt
    // operation's view, construction matrix and id; every other record passes unchanged.
    switch (record.gcode) {
    case NCI_TOOL_VIEW:
    case NCI_PLANE_VIEW:
        record.u.view.view = cur_op.tpln_view;
        break;
    case NCI_TOOL_MATRIX:
    case NCI_PLANE_MATRIX:
        std::memcpy(record.u.mat.m, cur_op.cpln, sizeof record.u.mat.m);
        break;
    case NCI_OP_LINKS:
        record.prm = cur_op.op_idn;
        record.u.ops.op1 = cur_op.op_idn;
        record.u.ops.type1 = kTiltType;
        record.u.ops.view1 = cur_op.tpln_view;
        record.u.ops.op2 = cur_op.op_idn;
        record.u.ops.view2 = cur_op.tpln_view;
        record.u.ops.op3 = cur_op.op_idn;
        record.u.ops.type3 = kTiltType;
        break;
    default:
        break;
    }
}

}  // namespace

int RegenerateTiltToolpath() { return RegenerateTiltToolpath(GuideSearch::Indexed); }

int RegenerateTiltToolpath(GuideSearch search) {
    TiltWorkRecord work;
    SetUpMoveTemplate(work.move, cur_op.op_idn);
    work.opId = cur_op.op_idn;
    work.sourceId = 0;
    // The pointers start null so that ReleaseGuideGeometry can run at any point of the try block
    // below; deleting a null pointer does nothing.
    work.lines = nullptr;
    work.arcs = nullptr;
    work.points = nullptr;
    work.index = nullptr;
    int e = 0;
    try {
        work.lines = new CArray<l_3d>;
        work.arcs = new CArray<a_3d>;
        work.points = new CArray<p_3d>;
        const operation* source = FindSource(work.opId, e);
        if (source) {
            work.sourceId = source->op_idn;
            e = CollectGuideGeometry(work, source->u.contour.tolerance);
            if (e == 0) {
                // The index holds references to the filled lists, so it is built only after
                // CollectGuideGeometry and is deleted before them.
                if (search == GuideSearch::Indexed) work.index = new GuideIndex(*work.lines, *work.arcs, *work.points);
                e = RewriteNciSection(work, *source);
            }
        }
        // The message number is 200 plus e: a source with an arc move gives e of 4 and message
        // 204. Any nonzero e then returns 3.
        if (e != 0) message_box_ok(200 + e, kTitleString, 1, nullptr, nullptr);
    } catch (...) {
        // Any exception, a failed allocation included, frees the lists and the index and is passed
        // on.
        ReleaseGuideGeometry(work);
        throw;
    }
    ReleaseGuideGeometry(work);
    return e != 0 ? 3 : 0;
}

int RewriteNciSection(TiltWorkRecord& work, const operation& source) {
    std::unique_ptr<CBnciReadWrite> reader(new CBnciReadWrite());
    if (reader->ReadSection(work.sourceId, false, 0) < 1) return 6;
    std::unique_ptr<CBnciReadWrite> writer(new CBnciReadWrite(work.opId));
    nci_bin& move = work.move;
    // Each record takes the tilt operation's id; each rapid or feed becomes one 5-axis move built
    // in the shared template, with pt2 the same as the tip.
    for (const std::shared_ptr<nci_bin>& data : reader->GetData()) {
        nci_bin& record = *data;
        record.op_idn = work.opId;
        switch (record.gcode) {
        case NCI_RAPID:
        case NCI_FEED:
            ComputeTiltedPoint(work, source, record, move.u.fax.tip, move.u.fax.axis);
            move.prm = record.prm;
            std::memcpy(&move.u.fax.feed, &record.u.lin.feed, sizeof move.u.fax.feed);
            move.u.fax.pt2 = move.u.fax.tip;
            writer->Add(move);
            break;
        case NCI_ARC_CCW:
        case NCI_ARC_CW:
            // The first arc move ends the rewrite before anything is written; the writer's records
            // are dropped with it.
            return 4;
        default:
            PatchRecord(record);
            writer->Add(record);
            break;
        }
    }
    if (writer->GetSize() <= 0) return 6;

    // A section written before is replaced in its place; its header then tells that it was.
    const bool had = cur_op.nci_start != -1;
    if (writer->WriteSection(work.opId, had, had) <= 0) return 6;
    if (had) {
        nci_bin first = writer->ReadLine(cur_op.nci_start);
        // Only a header line whose flag is still 0 is rewritten, so repeated regenerations rewrite
        // it once.
        if (first.gcode == NCI_HEADER && first.flag == 0) {
            first.flag = 1;
            writer->RewriteLine(first, true);
        }
    }
    return UpdateTiltOperation(source) ? 0 : 6;
}

bool UpdateTiltOperation(const operation& source) {
    Cnc::Tool::TpPartOpList& list = Cnc::Globals::Database::MainOpMgr().GetMainOpList();
    ent entity;
    std::memset(&entity, 0, sizeof entity);
    if (!list.DatabaseRetrieve(cur_op, &entity, false, true)) return false;
    operation& op = *entity.u.op;
    // Positions are taken only where the stored copy has none: the start from cur_op, the end from
    // the NCI file's position after the write.
    if (op.nci_start == -1) op.nci_start = cur_op.nci_start;
    if (op.nci_end == -1) op.nci_end = Cnc::Globals::Database::NciBinFileClass().GetFilePosition();
    std::memcpy(op.prm1, source.prm1, sizeof op.prm1);
    std::memcpy(op.prm3, source.prm3, sizeof op.prm3);
    std::memcpy(&op.tool, &source.tool, sizeof op.tool);
    std::memcpy(&op.prm2, &source.prm2, sizeof op.prm2);
    // The source's tip flag goes with the copied parameters, and the operation no longer needs
    // regenerating.
    op.prm2.tip_flag = source.u.contour.tip_flag;
    op.dirty = 0;
    op.updated = 1;
    if (!list.UpdateListAndDB(&entity, true, true, nullptr)) return false;
    bool ok = true;
    DB_LIST_ENT* node = nullptr;
    operation_manager(&cur_op, 5, &node, &ok);
    return ok;
}

void ReleaseGuideGeometry(TiltWorkRecord& work) {
    // The index goes first, as it refers to the lists deleted after it.
    delete work.index;
    work.index = nullptr;
    delete work.points;
    work.points = nullptr;
    delete work.arcs;
    work.arcs = nullptr;
    delete work.lines;
    work.lines = nullptr;
}
