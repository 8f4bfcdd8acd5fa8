// Graphics input from an add-in: entity selection and point picks by the person, the view
// orientation for temporary graphics, the host's main window, and a dialog stepping aside for them.
#pragma once

#include <afxwin.h>

#include "cam_types.h"

// Lets the person select entities of the kinds in kindMask (a set of ENT_* bits) in the graphics
// window, starting from the selection as it is: picked entities get the selected bit (SEL_SELECTED),
// so get_ent with mode 4 finds them afterwards. Only entities on visible levels can be picked.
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
