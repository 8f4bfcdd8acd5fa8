// Undo transactions: the entity changes between start and commit become one undo step.
#pragma once

#include <windows.h>

// Entity additions, deletions and changes are journaled while a transaction is open, and so are
// the levels, views and planes it brings and the names and visibility it changes of the part's
// levels (camhost::Part says what taking them back keeps); selection bits are not. Transactions
// nest: an inner commit hands its changes to the outer one, an inner terminate takes back only its
// own. Commit of the outermost one adds one undo step to the part's undo list, also when nothing
// changed. Commit or terminate without an open transaction does nothing.
KELVO_EXPORT void UndoTransStart();
KELVO_EXPORT void UndoTransCommit();
// Takes back every change since the matching start, newest first: added entities go, deleted ones
// come back at their place in the list with their ids and nodes, changed ones get their old records;
// then the levels, views and planes as above.
KELVO_EXPORT void UndoTransTerminate();
