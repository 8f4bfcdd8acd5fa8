// The sketch of one toolpath sketcher command: polylines of tool-centre paths, their preview, and
// the chains, tool and operation made from them.
#pragma once

#include <windows.h>

#include <vector>

#include "cam_chains.h"
#include "cam_types.h"
#include "cam_ui.h"

// One sketched segment: its two preview lines and the stored line entity.
struct TpSegment {
    int32_t leftId;
    int32_t rightId;
    DB_LIST_ENT* node;
};

class CTrazola {
public:
    CTrazola();

    void DoTpSketching();
    void AddTpPoint();
    void UpdateTpPreview();
    void UndoTpStep();
    void DoTpChaining();
    void DoTpOperation();

    std::vector<std::vector<TpSegment>> m_finished;
    std::vector<TpSegment> m_current;
    std::vector<int> m_vertexCircles;
    int m_cursorId;
    int m_leftRubberId;
    int m_rightRubberId;
    p_3d m_prevPoint;
    // Centre: the current point in sketch-view coordinates; radius: the tool radius; view: the sketch view.
    a_3d m_cursor;
    bool m_noPrev;
    CHAIN* m_chains;
    CHAIN_HASH m_chainHash;

private:
    // What one event of the sketch loop asks for.
    enum class Step { Go, EndPolyline };
    Step HandleEvent(const MCEvent& event, long& mask);
    void EndPolyline();
    void CollapseRubberLines();
    // The preview pair of the segment from m_prevPoint to the current point, offset by the tool
    // radius to the left and right, in world coordinates.
    void OffsetLines(l_3d& left, l_3d& right) const;
};
