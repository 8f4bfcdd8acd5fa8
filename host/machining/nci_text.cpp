// An operation's NCI section as text lines, for the transcript.
#include <string>

#include "cam_nci.h"
#include "machining/machining.h"
#include "session/transcript.h"

namespace camhost {

namespace {

// Writes one record as a single line whose layout depends on its G-code, so each kind shows only
// the fields of its own union member.
std::string RecordText(const nci_bin& r) {
    switch (r.gcode) {
    case NCI_HEADER:
        return TextFormat("header: number %d, type %d, view %d, tool %d, flag %d", r.u.hdr.op_num, r.u.hdr.opcode,
                      r.u.hdr.tpln_view, r.u.hdr.tool_number, r.flag);
    case NCI_RAPID:
    case NCI_FEED:
        return TextFormat("G%d %s tool %d", r.gcode, PointText(r.u.lin.ep).c_str(), r.prm);
    case NCI_ARC_CCW:
    case NCI_ARC_CW:
        return TextFormat("G%d %s centre %s radius %.4f tool %d", r.gcode, PointText(r.u.arc.ep).c_str(),
                      PointText(r.u.arc.c).c_str(), r.u.arc.r, r.prm);
    // The label is always written as G11, not taken from r.gcode.
    case NCI_FIVE_AXIS:
        return TextFormat("G11 tip %s axis point %s vector %s", PointText(r.u.fax.tip).c_str(), PointText(r.u.fax.axis).c_str(),
                      PointText(r.u.fax.vec).c_str());
    case NCI_TOOL_VIEW:
    case NCI_PLANE_VIEW:
        return TextFormat("%d view %d", r.gcode, r.u.view.view);
    case NCI_TOOL_MATRIX:
    case NCI_PLANE_MATRIX: {
        // The 3x3 matrix is printed as three points, one for each row, in row order.
        const auto& m = r.u.mat.m;
        return TextFormat("%d matrix %s %s %s", r.gcode, PointText({m[0][0], m[0][1], m[0][2]}).c_str(),
                      PointText({m[1][0], m[1][1], m[1][2]}).c_str(), PointText({m[2][0], m[2][1], m[2][2]}).c_str());
    }
    case NCI_OP_LINKS:
        return TextFormat("1016 operation %d type %d view %d, operation %d view %d, operation %d type %d", r.u.ops.op1,
                      r.u.ops.type1, r.u.ops.view1, r.u.ops.op2, r.u.ops.view2, r.u.ops.op3, r.u.ops.type3);
    // Any code not named above still gives a line, showing only the code and its parameter.
    default:
        return TextFormat("%d parameter %d", r.gcode, r.prm);
    }
}

}  // namespace

// Appends to lines without clearing them, and returns false only when the section cannot be read.
bool NciSectionText(int opId, std::vector<std::string>& lines) {
    CBnciReadWrite reader;
    const std::int64_t count = reader.ReadSection(opId, false, 0);
    // A negative count means there is no section, so one explanatory line is added instead of a
    // heading.
    if (count < 0) {
        lines.push_back("operation " + std::to_string(opId) + " has no readable NCI section");
        return false;
    }
    // The heading's count is ReadSection's return value, not the size of GetData.
    lines.push_back("NCI of operation " + std::to_string(opId) + ": " + std::to_string(count) + " record(s)");
    for (const auto& r : reader.GetData()) {
        std::string text = "  " + RecordText(*r);
        // A record of another operation is kept but tagged: reading operation 4 and meeting a
        // record of 7 adds " [operation 7]".
        if (r->op_idn != opId) text += " [operation " + std::to_string(r->op_idn) + "]";
        lines.push_back(text);
    }
    return true;
}

}  // namespace camhost
