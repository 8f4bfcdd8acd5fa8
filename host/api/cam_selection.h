// Setting and clearing selection bits of many entities at once, optionally filtered by level.
#pragma once

#include <vector>

#include <windows.h>

#include "cam_types.h"

// Set of level numbers of a selection mask.
class KELVO_EXPORT LevelMask {
public:
    void Add(int level);
    int GetSize() const { return static_cast<int>(m_levels.size()); }
    void Clear() { m_levels.clear(); }
    bool Contains(int level) const;

private:
    std::vector<int> m_levels;
};

// Filter of set_clr_sel_bits_all_sm: with level_on set, only entities on the mask's levels pass.
struct KELVO_EXPORT sel_mask_type {
    BYTE level_on = 0;
    LevelMask levels;

    // Everything off: every entity passes.
    void Clear();
    bool Passes(const ent& entity) const;
};

// For every entity in scope: sel = (sel | setBits) & ~clrBits (clearing wins over setting).
// scope: entities whose selection bits share a bit with scope; bits 0 and 7 of scope (1, 128)
// are no selection bits here but ask for every entity, and so does a scope of 0.
//   (0, 4, 4, 129, ...) deselects everything; (4, 0, 0, 1, ...) selects everything;
//   (0, 4, 0, 1024, ...) deselects the entities that carry SEL_USER.
// changedBits: the bits whose change the caller wants drawn; the database does not need it.
// kindMask: only entities of these kinds. visibleOnly: only entities on visible levels.
// repaint: the graphics view is asked to redraw afterwards. Answers the number of entities whose
// bits changed.
KELVO_EXPORT int set_clr_sel_bits_all(int setBits, int clrBits, int changedBits, int scope, int kindMask,
                                      bool repaint, bool visibleOnly);
// The same over the entities of every kind that pass the mask.
KELVO_EXPORT int set_clr_sel_bits_all_sm(int setBits, int clrBits, int changedBits, int scope,
                                         const sel_mask_type& mask, bool repaint, bool visibleOnly);
