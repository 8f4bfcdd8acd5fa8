// Operation callbacks of the test add-in, for the host's calls of an add-in operation: a
// regeneration that stores its operation with code 2 from inside, and an edit that only changes
// cur_op and answers what the test asks.
#include <afxwin.h>

#include <cstring>

#include "cam_operations.h"
#include "cam_ui.h"

namespace {
int g_regenerations = 0;
int g_editAnswer = 0;
}  // namespace

// Stores its operation still marked, as an add-in may while it regenerates: the host must not
// start another regeneration from there.
CHOOK_EXPORT int TestOpRegen(void*) {
    ++g_regenerations;
    cur_op.dirty = 1;
    DB_LIST_ENT* node = nullptr;
    bool ok = false;
    operation_manager(&cur_op, 2, &node, &ok);
    cur_op.dirty = 0;
    cur_op.updated = 1;
    operation_manager(&cur_op, 2, &node, &ok);
    return ok ? 0 : 3;
}

// Changes the operation's text in cur_op only.
CHOOK_EXPORT int TestOpEdit(void*) {
    const char16_t text[] = u"edited";
    std::memcpy(cur_op.comment, text, sizeof text);
    return g_editAnswer;
}

CHOOK_EXPORT int TestOpRegenerations() { return g_regenerations; }
CHOOK_EXPORT void TestOpSetEditAnswer(int answer) {
    g_editAnswer = answer;
    g_regenerations = 0;
}
