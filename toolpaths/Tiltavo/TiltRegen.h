// Regeneration of the tilt operation in cur_op: its toolpath from the operation before it.
#pragma once

#include "TiltGeometry.h"

// 0 when the new toolpath was written; 3 after the error was shown to the user.
int RegenerateTiltToolpath();

// How each feed move finds its nearest guide point: through the index over the guide elements,
// or by the plain scan of them all (the reference the index answers to the bit).
enum class GuideSearch { Indexed, PlainScan };
int RegenerateTiltToolpath(GuideSearch search);

// The source section rewritten as the tilt operation's section: 0, 4 (the source holds an arc
// move; nothing is written) or 6 (reading, writing or updating failed).
int RewriteNciSection(TiltWorkRecord& work, const operation& source);
// The tilt operation takes the source's parameters, tool and tip flag and loses its
// needs-regeneration mark; false when the host does not take it.
bool UpdateTiltOperation(const operation& source);
// Deletes the guide lists and their index, each when present.
void ReleaseGuideGeometry(TiltWorkRecord& work);
