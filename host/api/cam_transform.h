// Transforms of entities that add-ins start without the host's own dialogs, and host commands by name.
#pragma once

#include <windows.h>

#include "cam_types.h"

// Moves the selected entities (SEL_SELECTED, of any kind in 0x19058F) by the vector from `from` to
// `to`, both world points; `view` is the view the move is made in (a translation is the same in
// every view, so it only names the view in the transcript).
// As every transform of the host, the move stores each result as a new entity (SEL_SELECTED and
// SEL_RESULT set, same level, colour and attributes) at the end of the list, joining an open undo
// transaction, and leaves the original in place marked SEL_MOVED (and no longer selected): the
// caller deletes the originals it does not want (get_ent with mode 3, DeleteEntity).
//   list        entities to move instead of the selection; only an empty list (*list null) is
//               built here, a non-empty one moves nothing
//   useSelection  true: move the selected entities
//   mode        1 move; no other mode is built (nothing moves, *ok false)
//   copies      1; the host's count of copies, kept for its copy mode
//   *ok         true when every selected entity was moved; false when nothing moved: no selection,
//               the mode is not built, a vector that is not finite, or an entity the part refuses
//               to store moved (a coordinate beyond the finite numbers, no entity id left): then
//               none moves, and the transcript says why
//   redraw      ask the graphics window to redraw
KELVO_EXPORT void translate_silent(DB_LIST_ENT** list, bool useSelection, int mode, const p_3d& from, const p_3d& to,
                                   int copies, int view, bool* ok, bool redraw);

// Runs a command of the host by group and name, as its menu or ribbon would. Known here:
// ("Mastercam", "DynamicXform"), the interactive transform: the transcript records the command with
// the ids of the selected entities; the interactive part is the person's and is not simulated, so
// nothing changes. False (and a transcript line) for a command the host does not have.
KELVO_EXPORT bool run_FT_command(LPCTSTR group, LPCTSTR command);
