// Temporary graphics and repaints: kept in a list and told in the transcript.
#include "cam_graphics.h"

#include <cstdio>
#include <map>

#include "part/part_db.h"
#include "session/transcript.h"

namespace {
struct TempItem {
    std::string what;
};
struct TempState {
    std::map<int, TempItem> items;
    int next = 1;
};
TempState& Temps() {
    static auto* s = new TempState;
    return *s;
}
std::string Point(const p_3d& p) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.4f, %.4f, %.4f)", p.x, p.y, p.z);
    return buf;
}
}  // namespace

int GrTempAddAxes(const matrix_33& matrix, const p_3d& origin, double size) {
    int id = Temps().next++;
    p_3d z{matrix.m[2][0], matrix.m[2][1], matrix.m[2][2]};
    char buf[64];
    std::snprintf(buf, sizeof buf, " size %.3f", size);
    Temps().items[id] = TempItem{"axes at " + Point(origin) + " z " + Point(z) + buf};
    camhost::Transcript("graphics", "temporary " + Temps().items[id].what);
    return id;
}

void GrTempRemove(int id) {
    if (Temps().items.erase(id)) camhost::Transcript("graphics", "temporary item removed");
}

void GrTempRemoveAll() {
    if (!Temps().items.empty()) camhost::Transcript("graphics", "temporary graphics removed");
    Temps().items.clear();
}

int GrTempCount() { return static_cast<int>(Temps().items.size()); }

void RepaintGraphics(bool hidden) { camhost::Transcript("graphics", hidden ? "repaint (hidden)" : "repaint"); }

namespace {
// Database calls that redraw go through the graphics view's repaint.
struct RepaintWiring {
    RepaintWiring() { camhost::SetRepaintRequestHandler([] { RepaintGraphics(false); }); }
} repaintWiring;
}  // namespace
