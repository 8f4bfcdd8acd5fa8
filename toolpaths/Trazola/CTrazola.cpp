// The toolpath sketch: tool diameter prompt, the event loop with point placement, ortho snap,
// preview and single-step undo, all inside one undo transaction; then the chains of the finished
// polylines, a new tool of the sketched diameter and one operation on those chains.
#include "CTrazola.h"

#include <afxwin.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "addin_shell.h"
#include "cam_chains.h"
#include "cam_db.h"
#include "cam_graphics.h"
#include "cam_input.h"
#include "cam_part.h"
#include "cam_operations.h"
#include "cam_planes.h"
#include "cam_tools.h"
#include "cam_undo.h"

namespace {

const int kTempColor = 15;
const double kMinStep = 0.001;   // a point closer than this to the previous one adds nothing
const int kSnapPixels = 10;      // ortho snap reach on the screen
// Bit of the get_event mask that turns ortho snap on; key 17 in HandleEvent flips it, and the
// starting mask 0x90C has this bit clear, so snap starts off.
const long kSnapBit = 0x1;

p_3d ToWorld(const p_3d& p, short view) { return view_to_world_pt(p, view); }

p_3d FromWorld(const p_3d& world, short view) {
    p_3d local = world;
    world_to_view(world, ViewNo(view), local);
    return local;
}

double Distance(const p_3d& a, const p_3d& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

}  // namespace

CTrazola::CTrazola()
    : m_cursorId(-1), m_leftRubberId(-1), m_rightRubberId(-1), m_prevPoint{0, 0, 0}, m_noPrev(true), m_chains(nullptr) {
    std::memset(&m_cursor, 0, sizeof m_cursor);
    std::memset(&m_chainHash, 0, sizeof m_chainHash);
}

void CTrazola::OffsetLines(l_3d& left, l_3d& right) const {
    const p_3d& a = m_prevPoint;
    const p_3d& b = m_cursor.c;
    // u: unit direction of the segment (0 for a zero-length one); the left side is u turned a
    // quarter counter-clockwise in the sketch view, (-u.y, u.x, 0), the right side its opposite.
    double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const double len = std::sqrt(ux * ux + uy * uy + uz * uz);
    if (len > 0.0) {
        ux /= len;
        uy /= len;
    } else {
        ux = uy = 0.0;
    }
    const double r = m_cursor.r;
    const short view = m_cursor.view;
    // Example: a=(0,0), b=(3,4), r=1 gives u=(0.6,0.8), so left starts at (-0.8,0.6) and right at
    // (0.8,-0.6), each parallel to the segment at tool-radius distance.
    left.ep1 = ToWorld(p_3d{a.x - uy * r, a.y + ux * r, a.z}, view);
    left.ep2 = ToWorld(p_3d{b.x - uy * r, b.y + ux * r, b.z}, view);
    right.ep1 = ToWorld(p_3d{a.x + uy * r, a.y - ux * r, a.z}, view);
    right.ep2 = ToWorld(p_3d{b.x + uy * r, b.y - ux * r, b.z}, view);
}

// Hides the rubber pair by shrinking both lines to the cursor point instead of removing them, so
// their ids stay valid for UpdateTpPreview to stretch again.
void CTrazola::CollapseRubberLines() {
    const p_3d at = ToWorld(m_cursor.c, m_cursor.view);
    const l_3d point{at, at};
    GrTempUpdateLine(m_rightRubberId, point);
    GrTempUpdateLine(m_leftRubberId, point);
}

void CTrazola::DoTpSketching() {
    // The diameter starts at 2 and is passed to get_b_real with the bounds 0.01 and 500; a
    // cancelled prompt returns before any temporary graphics or undo transaction exist.
    double diameter = 2.0;
    m_cursor.sa = 0.0;
    m_cursor.sw = 6.283185307179586;
    m_cursor.view = static_cast<short>(Cnc::Globals::Planes::GetPlanes().GetActiveViewNo(PlaneType::Construction));
    m_cursor.c = p_3d{0.0, 0.0, constr_depth};

    CString prompt;
    prompt.LoadString(GetResourceHandle(), 102);
    bool ok = false;
    get_b_real(prompt, 0.01, 500.0, &diameter, &ok);
    if (!ok) return;

    m_cursor.r = diameter * 0.5;
    m_cursorId = GrTempAddArc(m_cursor, kTempColor);
    const p_3d at = ToWorld(m_cursor.c, m_cursor.view);
    m_rightRubberId = GrTempAddLine(l_3d{at, at}, kTempColor);
    m_leftRubberId = GrTempAddLine(l_3d{at, at}, kTempColor);

    MCEvent event;
    event.FreeEvent();
    CString sketchPrompt;
    sketchPrompt.LoadString(GetResourceHandle(), 200);
    DisplayPrompt(sketchPrompt, 0);
    // Every line stored or deleted in the loop falls inside this transaction, which ends in
    // UndoTransCommit when the user confirms or UndoTransTerminate when get_event sets bit 0 of
    // its result.
    UndoTransStart();

    long mask = 0x90C;
    for (;;) {
        bool eventFlag = false;
        const int r = get_event(_T("*"), &event, mask, 0, 0, &eventFlag, nullptr);
        bool finished = false;
        if (eventFlag) {
            if (HandleEvent(event, mask) == Step::EndPolyline) {
                EndPolyline();
                // After a polyline ends, the yes/no box decides: a 0 result finishes sketching,
                // and any other result keeps the loop going with a fresh polyline.
                finished = message_box_yes_no(203, 3, 0, nullptr, nullptr) == 0;
            }
            event.FreeEvent();
        }
        // Checked before finished, so bit 0 wins even in the iteration that ended a polyline;
        // clearing m_finished makes DoTpChaining, and with it DoTpOperation, do nothing.
        if (r & 1) {
            UndoTransTerminate();
            m_finished.clear();
            return;
        }
        if (finished) {
            UndoTransCommit();
            return;
        }
    }
}

CTrazola::Step CTrazola::HandleEvent(const MCEvent& event, long& mask) {
    const short view = m_cursor.view;
    p_3d world{0, 0, 0};
    // The point is taken from the cursor at the construction depth on every event, so the preview
    // follows the mouse before the event kind is looked at.
    map_cursor_to_3d(event.cursor, ViewNo(view), constr_depth, &world, false);
    p_3d& current = m_cursor.c;
    current = FromWorld(world, view);

    bool snapped = false;
    // Snap compares screen pixels: previous row 204 and cursor row 210 (6 ≤ 10) take the previous
    // y; in reach on both axes the point lands on the previous one, which AddTpPoint then ignores.
    if ((mask & kSnapBit) && !m_noPrev) {
        int cx = 0, cy = 0, px = 0, py = 0;
        uu_to_scrn(current.x, current.y, &cx, &cy);
        uu_to_scrn(m_prevPoint.x, m_prevPoint.y, &px, &py);
        const bool vertical = std::abs(cy - py) <= kSnapPixels;
        const bool horizontal = std::abs(cx - px) <= kSnapPixels;
        if (vertical) current.y = m_prevPoint.y;
        if (horizontal) current.x = m_prevPoint.x;
        snapped = vertical || horizontal;
    }

    UpdateTpPreview();
    RepaintGraphics(false);

    int key = 0;
    switch (event.kind) {
    case 0x1:
        current = event.point;
        AddTpPoint();
        break;
    case 0x4:
        if (!snapped) current = event.point;
        AddTpPoint();
        break;
    case 0x8: key = event.key; break;
    case 0x800: key = 13; break;
    default: break;
    }
    switch (key) {
    case 13: return Step::EndPolyline;
    // mask is a reference, so the flipped snap bit stays in force for the next get_event call of
    // the loop.
    case 17: mask ^= kSnapBit; break;
    case 68: UndoTpStep(); break;
    default: break;
    }
    return Step::Go;
}

void CTrazola::EndPolyline() {
    // The current polyline is pushed even when it has no segment; DoTpChaining skips such an empty
    // entry and UndoTpStep can reopen it.
    m_finished.push_back(m_current);
    m_current.clear();
    CollapseRubberLines();
    m_noPrev = true;
}

void CTrazola::AddTpPoint() {
    const p_3d& current = m_cursor.c;
    // The first point of a polyline is always accepted; a later one within 0.001 of the previous
    // point adds nothing, so a double click makes no zero-length line.
    if (!m_noPrev && Distance(m_prevPoint, current) < kMinStep) return;

    // Every accepted point gets a circle, the first of a polyline included, so each polyline holds
    // one more circle than segments; UndoTpStep removes them in the same order.
    m_vertexCircles.push_back(GrTempAddArc(m_cursor, kTempColor));
    if (!m_noPrev) {
        ent line;
        std::memset(&line, 0, sizeof line);
        line.kind = ENT_LINE;
        line.u.li.ep1 = ToWorld(m_prevPoint, m_cursor.view);
        line.u.li.ep2 = ToWorld(current, m_cursor.view);
        DB_LIST_ENT* node = nullptr;
        bool stored = false;
        store_ent(&line, &node, 1, main_color, main_level, main_attrib, &stored, true);

        l_3d left, right;
        // OffsetLines reads m_prevPoint, which must still be the segment's start here; it moves to
        // the new point only afterwards.
        OffsetLines(left, right);
        TpSegment segment;
        segment.leftId = GrTempAddLine(left, kTempColor);
        segment.rightId = GrTempAddLine(right, kTempColor);
        segment.node = node;
        m_current.push_back(segment);
    }
    m_prevPoint = current;
    CollapseRubberLines();
    m_noPrev = false;
}

void CTrazola::UpdateTpPreview() {
    GrTempUpdateArc(m_cursorId, m_cursor);
    if (m_noPrev) return;
    l_3d left, right;
    OffsetLines(left, right);
    GrTempUpdateLine(m_leftRubberId, left);
    GrTempUpdateLine(m_rightRubberId, right);
}

void CTrazola::UndoTpStep() {
    if (!m_noPrev && !m_vertexCircles.empty()) {
        GrTempRemove(m_vertexCircles.back(), false);
        m_vertexCircles.pop_back();
    }
    if (!m_current.empty()) {
        const TpSegment segment = m_current.back();
        GrTempRemove(segment.leftId, false);
        GrTempRemove(segment.rightId, false);
        ent line;
        std::memset(&line, 0, sizeof line);
        // The new end becomes the removed line's start, read back from the database and turned
        // into view coordinates; if the read fails m_prevPoint stays where it was.
        if (get_ent_from_eptr(segment.node, &line)) m_prevPoint = FromWorld(line.u.li.ep1, m_cursor.view);
        DeleteEntity(segment.node, true, true, true, false, true);
        m_current.pop_back();
    } else if (!m_noPrev) {
        // A point with no segment yet, the first of its polyline, is undone by dropping the
        // previous point; its circle was removed above.
        CollapseRubberLines();
        m_noPrev = true;
    } else if (!m_finished.empty()) {
        // With no point pending, undo reopens the last finished polyline and continues from the
        // end of its last line.
        m_current = m_finished.back();
        m_finished.pop_back();
        // A polyline ended without a segment has no end point to go on from: it stays without one.
        if (!m_current.empty()) {
            ent line;
            std::memset(&line, 0, sizeof line);
            if (get_ent_from_eptr(m_current.back().node, &line)) m_prevPoint = FromWorld(line.u.li.ep2, m_cursor.view);
            m_noPrev = false;
        }
    }
    RepaintGraphics(false);
    UpdateTpPreview();
}

void CTrazola::DoTpChaining() {
    if (m_finished.empty()) return;
    // Chaining starts only when a polyline was finished, which a cancelled sketch never leaves
    // since m_finished is cleared there.
    init_chaining(&m_chains, &m_chainHash, 68);
    for (const std::vector<TpSegment>& polyline : m_finished) {
        if (polyline.empty()) continue;
        CHAIN* chain = nullptr;
        CHAIN_ENT* entry = nullptr;
        ent entity;
        std::memset(&entity, 0, sizeof entity);
        RecordBoundaries_Add_Chain("CTrazola", "CTrazola::DoTpChaining", 241, &chain, true);
        for (const TpSegment& segment : polyline) {
            get_ent_from_eptr(segment.node, &entity);
            add_curve_to_chain(&entity, 0, true, 512, chain, &entry, -1);
        }
        append_chain(&m_chains, chain);
    }
}

void CTrazola::DoTpOperation() {
    if (!m_chains) return;
    chain_manager_info info;
    std::memset(&info, 0, sizeof info);
    operation op;
    std::memset(&op, 0, sizeof op);

    std::shared_ptr<Cnc::Tool::ITlAssemblyItemFactory> factory = Cnc::Tool::CreateITlAssemblyItemFactory();
    // A flat mill created with the IsMetric() result; without a factory or a tool, neither a tool
    // nor an operation is made.
    std::shared_ptr<Cnc::Tool::TlTool> tool = factory ? factory->CreateTool(Cnc::Tool::TOOL_KIND_FLAT_MILL, IsMetric()) : nullptr;
    if (!tool) return;
    tool->SetName(_T("Trazola"));
    if (auto mill = std::dynamic_pointer_cast<Cnc::Tool::TlToolMill>(tool)) mill->SetOverallDiameter(m_cursor.r * 2.0);
    tool->SetToolNumber(1);
    Cnc::Tool::IToolSystem& tools = Cnc::Tool::GetToolSystem();
    bool numberInUse = false;
    tools.AddTool(tool, 0, &numberInUse, true, true, true, false, false);

    DB_LIST_ENT* node = nullptr;
    bool ok = false;
    op.opcode = 1;
    operation_manager(&op, 10, &node, &ok);
    op.cc_type = 4;       // the sketch is the tool centre: no cutter compensation
    op.plane_opts = 0;
    tools.SetOperationTool(tool, &op, false, false, false, 0, false);
    operation_manager(&op, 1, &node, &ok);

    info.op_idn = op.op_idn;
    info.mode = CHNMGR_STORE;
    info.chns = m_chains;
    chain_manager(&info, 0, &ok, 0);

    operation_manager(&op, 5, &node, &ok);
    operation_manager(&op, 3, &node, &ok);
    operation_manager(&op, ok ? 7 : 4, &node, &ok);
    tool.reset();
}
