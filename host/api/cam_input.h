// Graphics input from an add-in: entity selection and point picks by the person, the view
// orientation for temporary graphics, the host's main window, and a dialog stepping aside for them.
#pragma once

#include <afxwin.h>

#include "cam_types.h"

// Lets the person select entities of the kinds in kindMask (a set of ENT_* bits) in the graphics
// window, as a fresh pick: when the person ends it, exactly the picked entities carry the selected
// bit (SEL_SELECTED), so get_ent with mode 4 finds them and nothing selected before; a cancelled
// pick leaves the selection as it was. Only entities on visible levels can be picked.
// 0 and *ok true: the person ended the selection; non-zero and *ok false: the person cancelled.
// reserved and list are kept for the host's other ways of selecting; flag is the host's own.
KELVO_EXPORT int SelectEnts(LPCTSTR prompt, int kindMask, bool* ok, int reserved, void* list, bool flag);

// Lets the person pick a point in the graphics window (world coordinates). *ok false: cancelled, and
// *point stays as it was. *how tells how the point was picked (0: typed in); callers may ignore it.
KELVO_EXPORT void point_proc(LPCTSTR prompt, BYTE* how, p_3d* point, bool* ok);

// The orientation of a view of the current part (rows X, Y, Z in world coordinates); the world's
// own axes for view 0 or a view the part lacks.
KELVO_EXPORT matrix_33 get_view_matrix(int view);

// The host's main window, the parent of the file dialogs the modules show.
KELVO_EXPORT CWnd* get_MainFrame();

// A dialog stepping aside for graphics input: disable true disables it; showCommand is applied with
// ShowWindow (6 minimises it, 0 hides it); activate is the window to activate instead (none here).
// AfxResumeThisWindow(dialog, 9) brings it back.
KELVO_EXPORT void AfxSuspendThisWindow(CWnd* dialog, int disable, int showCommand, CWnd* activate);

// ---- the graphics window's screen and the cursor ----

// The cursor at a window pixel of the graphics window (y down; cam_graphics.h sets the window and
// the screen pixels of uu_to_scrn side by side), taken along the graphics view's Z axis onto the plane
// z = depth of view `view`: *world receives that point in world coordinates. False (and the point
// on the graphics view's own plane) when the line of sight runs parallel to that plane or the part
// lacks a view. snap is the host's own and not used here.
KELVO_EXPORT bool map_cursor_to_3d(const POINT& cursor, const ViewNo& view, double depth, p_3d* world, bool snap);

// A number prompt: shows the prompt with the range and *value as the offered value, and takes the
// person's number. *ok true and *value the number (within low to high); *ok false and *value as it
// was when the person cancels. A number outside the range is refused and the prompt asks again.
KELVO_EXPORT void get_b_real(LPCTSTR prompt, double low, double high, double* value, bool* ok);

// The person picks one entity of a kind in kindMask by clicking on it (mode 1; options are the
// host's own): *entity and *node receive it, *pick the point clicked (world x and y), *param where
// along the entity that point lies (a line: 0 at its first end to 1 at its second; other kinds 0),
// *picked true; answers 0. An entity that cannot be picked (missing, hidden, another kind) is
// refused and the host asks again. Cancelled: answers 1, *picked false, the rest untouched.
KELVO_EXPORT int select_ent(LPCTSTR prompt, ent* entity, DB_LIST_ENT** node, p_2d* pick, double* param, int mode,
                            int kindMask, int options, bool* picked);
