// Chains: ordered runs of connected entities that operations machine. Building chain lists,
// chaining by the user, and the chain store that keeps each operation's chains.
#pragma once

#include <cstdint>

#include <windows.h>

#include "cam_types.h"

// One entity of a chain.
struct CHAIN_ENT {
    CHAIN_ENT* next;
    CHAIN_ENT* prev;
    short kind;           // 0: an entity (e_ptr); the host makes no other kind
    std::uint8_t rev;     // 1: the entity runs from its second end point to its first in the chain
    DB_LIST_ENT* e_ptr;   // the entity's node in the part
    int id;               // the entity's id
};

// One chain, an element of a chain list.
struct CHAIN {
    CHAIN* next;
    CHAIN* prev;
    CHAIN_ENT* start;     // first entry, null for an empty chain
    CHAIN_ENT* end;       // last entry
    int num_ents;
    bool closed;          // the last entry ends where the first begins (within tol)
    char made_by[96];     // where the chain was made: "file:function:line", cut to fit
};

// The companion record of a chain list under construction.
struct CHAIN_HASH {
    int size;             // as init_chaining was given it
    int chains;           // chains appended since init_chaining
    bool active;          // between init_chaining and cleanup_chaining
};

// Argument of chain_manager. Every field but these three is zero.
struct chain_manager_info {
    int op_idn;           // the operation
    short mode;           // CHNMGR_READ, CHNMGR_DROP or CHNMGR_STORE
    short reserved0;
    CHAIN* chns;          // read: out; store: in
    int reserved1[4];
};

enum : short {
    CHNMGR_STORE = 1,     // the operation gets copies of the chains in chns, after its own
    CHNMGR_DROP = 2,      // the operation's chains are dropped
    CHNMGR_READ = 10,     // chns := the operation's chains (null when it has none)
};

// Starts a chain list: *chains := null; the companion is reset with that size.
KELVO_EXPORT void init_chaining(CHAIN** chains, CHAIN_HASH* hash, int size);
// Makes a new, empty chain in *chain (null when chain is null); file, function and line name where.
KELVO_EXPORT void RecordBoundaries_Add_Chain(const char* file, const char* function, int line, CHAIN** chain,
                                             bool track);
// Appends the entity (by its id; the record is a copy as get_ent_from_eptr gives it) to the chain.
// The entry runs forwards, or reversed when the entity's second end point meets the chain's last
// point (within tol) and its first does not. *entry := the new entry. Answers false, adding
// nothing, for a null chain, an entity the part no longer holds or one of another kind than point,
// line, arc and spline. The other arguments are accepted and not used.
KELVO_EXPORT bool add_curve_to_chain(ent* entity, int mode, bool check, int flags, CHAIN* chain,
                                     CHAIN_ENT** entry, int where);
// Puts the chain at the end of the list.
KELVO_EXPORT void append_chain(CHAIN** chains, CHAIN* chain);
// Frees every chain of the list and its entries; *chains := null and the companion is reset.
KELVO_EXPORT void cleanup_chaining(CHAIN** chains, CHAIN_HASH* hash);
// Frees a chain list that chaining gave; *chains := null.
KELVO_EXPORT void free_chains(CHAIN** chains);
// Highlights the chains' entities (they become selected) and asks for a repaint.
KELVO_EXPORT void draw_chains_sel(CHAIN* chains);

// The chain store. option is accepted and not used (callers pass 0, 1 or 255). *ok tells whether
// it was done: false for an operation the part lacks, and for a store without chains. A read gives
// the host's own list: it stays valid until that operation's chains are dropped or stored again, or
// the part is closed, and is not freed by the caller.
KELVO_EXPORT void chain_manager(chain_manager_info* info, short option, bool* ok, int reserved);

// Kinds of entity that the user's chaining takes (ENT_* bits); 0x86 (lines, arcs, splines) in a
// new session. Callers may change it and put it back.
extern KELVO_EXPORT int chain_ent_mask;

// The user chains: *chains := a new list (the caller frees it with free_chains). Each chain starts
// at the entity the user picks and follows, from its second end point, the one entity whose end
// point lies within tol of the free end; it stops where none or more than one such entity is left,
// or where it comes back to its start (a closed chain). Only visible entities of a kind in
// chain_ent_mask are taken. A point entity makes a chain of its own. Answers 0 with at least one
// chain, 1 when the user cancels or picks nothing chainable (*chains null).
// chain_it prompts with the string of that id from the resource library; chain_it_point with text.
KELVO_EXPORT int chain_it(int promptId, CHAIN** chains, HINSTANCE resources);
KELVO_EXPORT int chain_it_point(LPCTSTR prompt, CHAIN** chains);

// Whether the chains lie in planes: *notPlanar true when some chain's entities do not lie in one
// plane, *notShared true when the chains do not all lie in one plane together (within tol; a chain
// of one straight line lies in every plane through it). An arc counts with its end points, centre
// and middle point; a spline with its control points.
KELVO_EXPORT void check_chains_3d(CHAIN* chains, bool* notPlanar, bool* notShared);
