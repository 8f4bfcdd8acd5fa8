// Module-facing entity calls: walking the list, lookup by id, storing, deleting, selection bits.
#include "cam_db.h"
#include "cam_selection.h"

#include <algorithm>

#include "part/part_db.h"
#include "session/transcript.h"

using camhost::CurrentPart;

namespace camhost {
namespace {
std::function<void()>& RepaintHandler() {
    // The handler is empty until SetRepaintRequestHandler is called.
    static std::function<void()> handler;
    return handler;
}
}  // namespace

void SetRepaintRequestHandler(std::function<void()> handler) { RepaintHandler() = std::move(handler); }

void RequestRepaint() {
    // With no handler set, repaint requests are dropped.
    if (RepaintHandler()) RepaintHandler()();
}
}  // namespace camhost

namespace Cnc { namespace Globals { namespace Database {
// A reference to the part's own head pointer is returned, so callers see the head as it is when
// they read it.
DB_LIST_ENT* const& DbStart() { return CurrentPart().Head(); }
}}}

// The walk starts at *cursor and takes the first entity whose kind shares a bit with kindMask and,
// when mode is nonzero, whose selection bits share a bit with mode (mode 2 takes sel 3 and skips
// sel 1); the cursor then moves past that node, or becomes null when nothing matches.
void get_ent(DB_LIST_ENT** cursor, DB_LIST_ENT** node, ent* entity, int mode, int kindMask, bool* found) {
    if (found) *found = false;
    if (node) *node = nullptr;
    if (!cursor) return;
    const unsigned bits = static_cast<unsigned>(mode);
    for (DB_LIST_ENT* n = *cursor; n; n = n->next) {
        const ent& e = *n->eptr;
        if (!(e.kind & kindMask)) continue;
        if (bits != 0 && !(e.sel & bits)) continue;
        if (entity) *entity = e;
        if (node) *node = n;
        *cursor = n->next;
        if (found) *found = true;
        return;
    }
    *cursor = nullptr;
}

// The result is 1 or 0, and found mirrors it.
int GetEntityByID(int id, ent* entity, bool* found) {
    DB_LIST_ENT* node = CurrentPart().Find(id);
    if (found) *found = node != nullptr;
    if (!node) return 0;
    if (entity) *entity = *node->eptr;
    return 1;
}

bool get_ent_from_eptr(DB_LIST_ENT* node, ent* entity) {
    // Deleted nodes and nodes without an entity are refused.
    if (!node || node->deleted || !node->eptr) return false;
    if (entity) *entity = *node->eptr;
    return true;
}

void store_ent(ent* entity, DB_LIST_ENT** node, int flags, int color, int level, int attrib, bool* ok, bool redraw) {
    if (ok) *ok = false;
    if (node) *node = nullptr;
    if (!entity) return;
    ent record = *entity;
    // Only with bit 1 of flags do the given color, level and attrib replace the entity's own;
    // color is cut to a byte.
    if (flags & 1) {
        record.color = static_cast<unsigned char>(color);
        record.level = level;
        record.attrib = attrib;
    }
    std::string why;
    DB_LIST_ENT* stored = CurrentPart().AddEntity(record, false, &why);
    if (!stored) {
        camhost::Transcript("host", "store_ent: the entity is not stored: " + why);
        return;
    }
    *entity = *stored->eptr;
    if (node) *node = stored;
    if (ok) *ok = true;
    if (redraw) camhost::RequestRepaint();
}

// Repaint follows only a successful deletion asked to erase now; the three unnamed flags are
// ignored.
bool DeleteEntity(DB_LIST_ENT* node, bool eraseNow, bool, bool, bool, bool undoable) {
    if (!CurrentPart().DeleteEntity(node, undoable)) return false;
    if (eraseNow) camhost::RequestRepaint();
    return true;
}

void LevelMask::Add(int level) {
    if (!Contains(level)) m_levels.push_back(level);
}

bool LevelMask::Contains(int level) const { return std::find(m_levels.begin(), m_levels.end(), level) != m_levels.end(); }

void sel_mask_type::Clear() {
    level_on = 0;
    levels.Clear();
}

bool sel_mask_type::Passes(const ent& entity) const { return !level_on || levels.Contains(entity.level); }

int set_clr_sel_bits_all(int setBits, int clrBits, int, int scope, int kindMask, bool repaint, bool visibleOnly) {
    const int count = CurrentPart().SetClearSelectionBits(static_cast<unsigned>(setBits), static_cast<unsigned>(clrBits),
                                                          static_cast<unsigned>(scope), kindMask, nullptr, visibleOnly);
    if (repaint) camhost::RequestRepaint();
    return count;
}

int set_clr_sel_bits_all_sm(int setBits, int clrBits, int, int scope, const sel_mask_type& mask, bool repaint,
                            bool visibleOnly) {
    // Unlike set_clr_sel_bits_all, every kind passes here and the selection mask does the
    // filtering.
    const int count = CurrentPart().SetClearSelectionBits(static_cast<unsigned>(setBits), static_cast<unsigned>(clrBits),
                                                          static_cast<unsigned>(scope), ~0, &mask, visibleOnly);
    if (repaint) camhost::RequestRepaint();
    return count;
}
