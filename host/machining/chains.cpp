// Chain lists, the user's chaining over the simulated user, and the per-operation chain store.
#include "cam_chains.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "cam_part.h"
#include "cam_ui.h"
#include "machining/machining.h"
#include "part/part_db.h"
#include "session/session.h"
#include "session/transcript.h"

int chain_ent_mask = ENT_LINE | ENT_ARC | ENT_SPLINE;

namespace {

using camhost::kChainableKinds;

bool Near(const p_3d& a, const p_3d& b) {
    return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol;
}

}  // namespace

void camhost::EntityEndPoints(const ent& e, p_3d& first, p_3d& second) {
    switch (e.kind) {
    case ENT_LINE:
        first = e.u.li.ep1;
        second = e.u.li.ep2;
        break;
    case ENT_ARC:
        first = e.u.ar.ep1;
        second = e.u.ar.ep2;
        break;
    case ENT_SPLINE:
        if (!e.u.sp.curve || e.u.sp.curve->points.empty()) {
            first = second = p_3d{0, 0, 0};
            break;
        }
        first = e.u.sp.curve->points.front();
        second = e.u.sp.curve->points.back();
        break;
    default:
        first = second = e.u.pt;
        break;
    }
}

namespace {

using camhost::EntityEndPoints;

// The point where an entry leaves the chain.
p_3d ExitPoint(const CHAIN_ENT& entry) {
    p_3d first, second;
    EntityEndPoints(*entry.e_ptr->eptr, first, second);
    return entry.rev ? first : second;
}

p_3d EntryPoint(const CHAIN_ENT& entry) {
    p_3d first, second;
    EntityEndPoints(*entry.e_ptr->eptr, first, second);
    return entry.rev ? second : first;
}

}  // namespace

bool camhost::ChainEntryHeld(const CHAIN_ENT& entry) {
    return entry.e_ptr && !entry.e_ptr->deleted && (entry.e_ptr->eptr->kind & kChainableKinds);
}

CHAIN_ENT* camhost::AppendChainEntry(CHAIN* chain, DB_LIST_ENT* node, bool reversed) {
    auto* entry = new CHAIN_ENT{};
    entry->kind = 0;
    entry->rev = reversed ? 1 : 0;
    entry->e_ptr = node;
    entry->id = node->eptr->id;
    entry->prev = chain->end;
    if (chain->end) chain->end->next = entry;
    else chain->start = entry;
    chain->end = entry;
    ++chain->num_ents;
    chain->closed = chain->num_ents > 1 && Near(ExitPoint(*chain->end), EntryPoint(*chain->start));
    return entry;
}

namespace {

using camhost::AppendChainEntry;

CHAIN* NewChain(const char* madeBy) {
    auto* chain = new CHAIN{};
    std::snprintf(chain->made_by, sizeof chain->made_by, "%s", madeBy);
    return chain;
}

void FreeChain(CHAIN* chain) {
    for (CHAIN_ENT* e = chain->start; e;) {
        CHAIN_ENT* next = e->next;
        delete e;
        e = next;
    }
    delete chain;
}

CHAIN* CopyChains(const CHAIN* chains) {
    CHAIN* head = nullptr;
    for (const CHAIN* c = chains; c; c = c->next) {
        CHAIN* copy = NewChain(c->made_by);
        for (const CHAIN_ENT* e = c->start; e; e = e->next) {
            CHAIN_ENT* entry = AppendChainEntry(copy, e->e_ptr, e->rev != 0);
            entry->kind = e->kind;
        }
        copy->closed = c->closed;
        append_chain(&head, copy);
    }
    return head;
}

bool Chainable(const DB_LIST_ENT* node, int mask) {
    if (!node || node->deleted || !(node->eptr->kind & mask & kChainableKinds)) return false;
    const camhost::PartLevel* level = camhost::CurrentPart().FindLevel(node->eptr->level);
    return level && level->visible;
}

bool InChain(const CHAIN* chain, const DB_LIST_ENT* node) {
    for (const CHAIN_ENT* e = chain->start; e; e = e->next)
        if (e->e_ptr == node) return true;
    return false;
}

// Follows connected end points from the start entity, as a person's chain pick does.
CHAIN* ChainFrom(DB_LIST_ENT* start, int mask) {
    CHAIN* chain = NewChain("user chaining");
    AppendChainEntry(chain, start, false);
    if (start->eptr->kind == ENT_POINT) return chain;
    while (!chain->closed) {
        const p_3d free = ExitPoint(*chain->end);
        DB_LIST_ENT* found = nullptr;
        bool reversed = false;
        int candidates = 0;
        for (DB_LIST_ENT* n = camhost::CurrentPart().Head(); n; n = n->next) {
            if (n->eptr->kind == ENT_POINT || !Chainable(n, mask) || InChain(chain, n)) continue;
            p_3d first, second;
            EntityEndPoints(*n->eptr, first, second);
            if (Near(first, free) || Near(second, free)) {
                ++candidates;
                found = n;
                reversed = !Near(first, free);
            }
        }
        if (candidates != 1) break;
        AppendChainEntry(chain, found, reversed);
    }
    return chain;
}

std::string DescribeChain(const CHAIN* chain) {
    std::string text;
    for (const CHAIN_ENT* e = chain->start; e; e = e->next)
        text += (text.empty() ? "" : " ") + std::to_string(e->id) + (e->rev ? "r" : "");
    return text + (chain->closed ? " (closed)" : "");
}

struct ChainVerbs {
    ChainVerbs() {
        camhost::Session::RegisterInputVerb("pick-chain", [](const std::vector<std::string>& args) {
            if (args.empty()) return std::string("expects pick-chain <start entity id>...");
            for (const auto& a : args)
                if (!camhost::ParseNumber(a)) return "not an entity id: " + a;
            return std::string();
        });
    }
} chainVerbs;

int UserChains(const std::u16string& prompt, CHAIN** chains) {
    if (chains) *chains = nullptr;
    DisplayPrompt(prompt.c_str(), 0);
    auto a = camhost::Session::Current().TakeInput({"pick-chain", "cancel"}, "chaining");
    if (!a || a->verb == "cancel" || !chains) return 1;
    for (const auto& arg : a->args) {
        DB_LIST_ENT* node = camhost::CurrentPart().Find(*camhost::ParseNumber(arg));
        if (!Chainable(node, chain_ent_mask)) {
            camhost::Transcript("user", "  entity " + arg + " cannot be chained");
            continue;
        }
        CHAIN* chain = ChainFrom(node, chain_ent_mask);
        camhost::Transcript("graphics", "chained " + DescribeChain(chain));
        append_chain(chains, chain);
    }
    return *chains ? 0 : 1;
}

}  // namespace

// --- chain lists ---

void init_chaining(CHAIN** chains, CHAIN_HASH* hash, int size) {
    if (chains) *chains = nullptr;
    if (hash) *hash = CHAIN_HASH{size, 0, true};
}

void RecordBoundaries_Add_Chain(const char* file, const char* function, int line, CHAIN** chain, bool) {
    if (!chain) return;
    const std::string where = std::string(file ? file : "") + ":" + (function ? function : "") + ":" +
                              std::to_string(line);
    *chain = NewChain(where.c_str());
}

bool add_curve_to_chain(ent* entity, int, bool, int, CHAIN* chain, CHAIN_ENT** entry, int) {
    if (entry) *entry = nullptr;
    if (!chain || !entity) return false;
    DB_LIST_ENT* node = camhost::CurrentPart().Find(entity->id);
    if (!node || node->deleted || !(node->eptr->kind & kChainableKinds)) return false;
    bool reversed = false;
    if (chain->end && node->eptr->kind != ENT_POINT) {
        p_3d first, second;
        EntityEndPoints(*node->eptr, first, second);
        const p_3d last = ExitPoint(*chain->end);
        reversed = Near(second, last) && !Near(first, last);
    }
    CHAIN_ENT* added = AppendChainEntry(chain, node, reversed);
    if (entry) *entry = added;
    return true;
}

void append_chain(CHAIN** chains, CHAIN* chain) {
    if (!chains || !chain) return;
    chain->next = nullptr;
    if (!*chains) {
        chain->prev = nullptr;
        *chains = chain;
        return;
    }
    CHAIN* last = *chains;
    while (last->next) last = last->next;
    last->next = chain;
    chain->prev = last;
}

void free_chains(CHAIN** chains) {
    if (!chains) return;
    for (CHAIN* c = *chains; c;) {
        CHAIN* next = c->next;
        FreeChain(c);
        c = next;
    }
    *chains = nullptr;
}

void cleanup_chaining(CHAIN** chains, CHAIN_HASH* hash) {
    free_chains(chains);
    if (hash) *hash = CHAIN_HASH{};
}

void draw_chains_sel(CHAIN* chains) {
    int count = 0;
    for (CHAIN* c = chains; c; c = c->next) {
        for (CHAIN_ENT* e = c->start; e; e = e->next)
            if (e->e_ptr && !e->e_ptr->deleted) e->e_ptr->eptr->sel |= SEL_SELECTED;
        camhost::Transcript("graphics", "chain highlighted: " + DescribeChain(c));
        ++count;
    }
    if (count) camhost::RequestRepaint();
}

// --- the user's chaining ---

int chain_it(int promptId, CHAIN** chains, HINSTANCE resources) {
    WCHAR text[512] = {};
    if (LoadStringW(resources, static_cast<UINT>(promptId), text, 512) <= 0) text[0] = 0;
    return UserChains(text, chains);
}

int chain_it_point(LPCTSTR prompt, CHAIN** chains) { return UserChains(prompt ? prompt : u"", chains); }

// --- the chain store ---

namespace camhost {

CHAIN* Machining::ChainsOf(int opId) const {
    auto it = m_chains.find(opId);
    return it == m_chains.end() ? nullptr : it->second;
}

void Machining::StoreChains(int opId, const CHAIN* chains) {
    CHAIN* copy = CopyChains(chains);
    if (!copy) return;
    CHAIN*& own = m_chains[opId];
    // One at a time: append_chain takes a single chain and ends the list after it.
    while (copy) {
        CHAIN* next = copy->next;
        append_chain(&own, copy);
        copy = next;
    }
}

void Machining::DropChains(int opId) {
    auto it = m_chains.find(opId);
    if (it == m_chains.end()) return;
    free_chains(&it->second);
    m_chains.erase(it);
}

std::vector<int> Machining::OperationsWithChains() const {
    std::vector<int> ids;
    for (const auto& [id, chains] : m_chains)
        if (chains) ids.push_back(id);
    return ids;
}

}  // namespace camhost

void chain_manager(chain_manager_info* info, short, bool* ok, int) {
    bool done = false;
    camhost::Machining& m = camhost::CurrentMachining();
    if (info && m.FindOperation(info->op_idn)) {
        switch (info->mode) {
        case CHNMGR_READ:
            info->chns = m.ChainsOf(info->op_idn);
            done = true;
            break;
        case CHNMGR_DROP:
            m.DropChains(info->op_idn);
            camhost::CurrentPart().SetChanged(true);
            done = true;
            break;
        case CHNMGR_STORE:
            if (info->chns) {
                m.StoreChains(info->op_idn, info->chns);
                camhost::CurrentPart().SetChanged(true);
                done = true;
            }
            break;
        default:
            break;
        }
    }
    if (ok) *ok = done;
}
