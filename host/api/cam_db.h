// The part's entity list: walking it, finding, storing and deleting entities.
#pragma once

#include <windows.h>

#include "cam_types.h"

namespace Cnc { namespace Globals { namespace Database {
// The first node of the part's entity list (null in an empty part). Copy it into a cursor for get_ent,
// or follow the nodes' next pointers.
KELVO_EXPORT DB_LIST_ENT* const& DbStart();
}}}

// Walks the list from *cursor to the next entity whose kind is in kindMask and whose selection
// bits share a bit with mode (mode 0: any entity). Found: *entity receives a copy of its record,
// *node its node, *cursor the node after it and *found true. None left: *node and *cursor become
// null and *found false. Deleting the found node before the next call is safe.
//   mode 4: the selected entities; mode 3: the originals that a transform left behind.
KELVO_EXPORT void get_ent(DB_LIST_ENT** cursor, DB_LIST_ENT** node, ent* entity, int mode, int kindMask,
                          bool* found);

// The records that get_ent, GetEntityByID and get_ent_from_eptr copy out point at the part's own
// curve and mesh data, which is never changed in place: copying a record copies no mesh.

// Copies the record of the entity with that id into *entity; answers 1 and sets *found when the part
// holds it, else answers 0, clears *found and leaves *entity as it was.
KELVO_EXPORT int GetEntityByID(int id, ent* entity, bool* found);

// Copies the node's record into *entity; false for a null node or a deleted entity.
KELVO_EXPORT bool get_ent_from_eptr(DB_LIST_ENT* node, ent* entity);

// Stores *entity as a new entity at the end of the list; it gets a new id (written back to *entity,
// with its selection bits cleared) and joins an open undo transaction. flags bit 0: take the colour,
// level and attributes given here instead of the record's own. An arc's end points are computed
// from its centre, radius, angles and view. Curve and mesh data are copied into the part.
// *ok false (and *node null), the reason in the transcript, when the record cannot be stored:
// unknown kind, level below 1, a spline or mesh without data, an arc whose view the part lacks, or
// a coordinate, radius, angle, knot or weight that is not finite.
KELVO_EXPORT void store_ent(ent* entity, DB_LIST_ENT** node, int flags, int color, int level, int attrib,
                            bool* ok, bool redraw);

// Deletes the node's entity from the part. undoable: the deletion joins an open undo transaction.
// The other options concern the graphics view (eraseNow), operations' chains and groups that hold
// the entity; the database has no such references. False for a null node or one already deleted.
KELVO_EXPORT bool DeleteEntity(DB_LIST_ENT* node, bool eraseNow, bool updateChains, bool updateGroups,
                               bool keepSelection, bool undoable);
