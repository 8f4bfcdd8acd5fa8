// Temporary graphics and repaints: objects with ids, drawn by the graphics view and told in the transcript.
#include "cam_graphics.h"

#include <cstdio>
#include <string>

#include "graphics/temp_graphics.h"
#include "part/part_db.h"
#include "session/transcript.h"

namespace {
using camhost::TempItem;
using camhost::TempKind;

// Items are keyed by id. next starts at 1 and is only ever incremented, so a removed id is not
// handed out again.
struct TempState {
    std::map<int, TempItem> items;
    int next = 1;
};
// Created on first use and never destroyed.
TempState& Temps() {
    static auto* s = new TempState;
    return *s;
}
int Add(const TempItem& item, const std::string& what) {
    if (Temps().next <= 0) return -1;  // ids ran out: nothing more is drawn
    const int id = Temps().next++;
    Temps().items[id] = item;
    camhost::Transcript("graphics", "temporary " + what);
    return id;
}
// The arc's end points in world coordinates, or false when it cannot be drawn.
bool Drawable(a_3d& arc) {
    if (!(arc.r > 0.0) || !std::isfinite(arc.r)) return false;
    return camhost::ComputeArcEndPoints(camhost::CurrentPart().Planes(), arc);
}
// Also null when the id holds an item of another kind, so updating a line's id as an arc fails.
TempItem* Find(int id, TempKind kind) {
    auto it = Temps().items.find(id);
    return it == Temps().items.end() || it->second.kind != kind ? nullptr : &it->second;
}
}  // namespace

namespace camhost {
const std::map<int, TempItem>& TempItems() { return Temps().items; }
const TempItem* FindTempItem(int id) {
    auto it = Temps().items.find(id);
    return it == Temps().items.end() ? nullptr : &it->second;
}
}  // namespace camhost

int GrTempAddAxes(const matrix_33& matrix, const p_3d& origin, double size) {
    TempItem item;
    item.kind = TempKind::Axes;
    item.axes = matrix;
    item.point = origin;
    item.size = size;
    // Row 2 of the matrix is the Z axis; it is reported in the transcript with the origin and
    // size.
    p_3d z{matrix.m[2][0], matrix.m[2][1], matrix.m[2][2]};
    char buf[64];
    std::snprintf(buf, sizeof buf, " size %.3f", size);
    return Add(item, "axes at " + camhost::PointText(origin) + " z " + camhost::PointText(z) + buf);
}

int GrTempAddPoint(const p_3d& point, int color) {
    TempItem item;
    item.kind = TempKind::Point;
    item.point = point;
    // Colours are palette indices masked to 0..255, so 300 becomes 44.
    item.color = color & 0xFF;
    return Add(item, "point at " + camhost::PointText(point));
}

int GrTempAddLine(const l_3d& line, int color) {
    TempItem item;
    item.kind = TempKind::Line;
    item.line = line;
    item.color = color & 0xFF;
    return Add(item, "line " + camhost::PointText(line.ep1) + " to " + camhost::PointText(line.ep2));
}

int GrTempAddArc(const a_3d& arc, int color) {
    TempItem item;
    item.kind = TempKind::Arc;
    item.arc = arc;
    item.color = color & 0xFF;
    // Drawable works on the stored copy and fills in its end points. An arc it rejects returns -1
    // before Add runs, so no id is used up.
    if (!Drawable(item.arc)) return -1;
    char buf[64];
    std::snprintf(buf, sizeof buf, " radius %.4f view %d", arc.r, static_cast<int>(arc.view));
    return Add(item, "arc at " + camhost::PointText(arc.c) + buf);
}

// Updates follow the cursor on every move, so they stay out of the transcript.
bool GrTempUpdateLine(int id, const l_3d& line) {
    TempItem* item = Find(id, TempKind::Line);
    if (!item) return false;
    item->line = line;
    return true;
}

bool GrTempUpdateArc(int id, const a_3d& arc) {
    TempItem* item = Find(id, TempKind::Arc);
    if (!item) return false;
    // The check runs on a copy so that a rejected arc leaves the stored one as it was.
    a_3d copy = arc;
    if (!Drawable(copy)) return false;
    item->arc = copy;
    return true;
}

void GrTempRemove(int id, bool repaint) {
    // erase returns how many items went, so an unknown id writes nothing to the transcript. The
    // repaint is requested either way.
    if (Temps().items.erase(id)) camhost::Transcript("graphics", "temporary item removed");
    if (repaint) RepaintGraphics(false);
}

void GrTempRemoveAll() {
    // Nothing is written when there was nothing to remove.
    if (!Temps().items.empty()) camhost::Transcript("graphics", "temporary graphics removed");
    Temps().items.clear();
}

int GrTempCount() { return static_cast<int>(Temps().items.size()); }

// The repaint here is only a transcript entry; hidden picks its wording.
void RepaintGraphics(bool hidden) { camhost::Transcript("graphics", hidden ? "repaint (hidden)" : "repaint"); }

namespace {
// Database calls that redraw go through the graphics view's repaint.
struct RepaintWiring {
    // Constructing this static object registers the handler when the module is loaded.
    RepaintWiring() { camhost::SetRepaintRequestHandler([] { RepaintGraphics(false); }); }
} repaintWiring;
}  // namespace
