// The part's levels: number, name and visibility.
#pragma once

#include <vector>

#include <windows.h>
#include <afx/cstring.h>

// A level exists once it has a name, an entity or a visibility of its own; a new part has level 1.
// Numbers below 1 are no levels: they have no name, are not visible and cannot be changed.

// The level's name; empty for a level without one or one that does not exist.
KELVO_EXPORT CString GetLevelName(int level);
// False for a level that does not exist.
KELVO_EXPORT bool is_level_visible(int level);
// Creates the level when it does not exist yet. Hidden levels' entities are not drawn.
KELVO_EXPORT void set_level_visible(int level, bool visible);
// The visible levels in ascending number.
KELVO_EXPORT std::vector<int> get_visible_levels();
// The levels panel shows the part's levels afresh (now: at once, not at the next idle moment);
// both note the visible levels in the transcript.
KELVO_EXPORT void UpdateLevelsManager();
KELVO_EXPORT void UpdateLevelsManagerNow();
