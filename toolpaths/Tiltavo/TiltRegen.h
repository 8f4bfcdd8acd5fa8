// Regeneration of the tilt operation in cur_op: its toolpath from the operation before it.
#pragma once

// 0 when the new toolpath was written; 3 after the error was shown to the user.
int RegenerateTiltToolpath();
