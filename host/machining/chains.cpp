// Chain lists, the user's chaining over the simulated user, and the per-operation chain store.
#include "cam_chains.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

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

// Puts the chain after last, the end of the list at *head (null for an empty list): as
// append_chain, without walking the list for its end.
void LinkAfter(CHAIN** head, CHAIN* last, CHAIN* chain) {
    chain->next = nullptr;
    chain->prev = last;
    if (last) last->next = chain;
    else *head = chain;
}

CHAIN* CopyChains(const CHAIN* chains) {
    CHAIN* head = nullptr;
    CHAIN* last = nullptr;
    for (const CHAIN* c = chains; c; c = c->next) {
        CHAIN* copy = NewChain(c->made_by);
        for (const CHAIN_ENT* e = c->start; e; e = e->next) {
            CHAIN_ENT* entry = AppendChainEntry(copy, e->e_ptr, e->rev != 0);
            entry->kind = e->kind;
        }
        copy->closed = c->closed;
        LinkAfter(&head, last, copy);
        last = copy;
    }
    return head;
}

bool Chainable(const DB_LIST_ENT* node, int mask) {
    if (!node || node->deleted || !(node->eptr->kind & mask & kChainableKinds)) return false;
    const camhost::PartLevel* level = camhost::CurrentPart().FindLevel(node->eptr->level);
    return level && level->visible;
}

// The end points of the entities that the user's chaining may take (visible, of a kind in the mask,
// not points), in a grid of cubes 8 tol across (at least 1e-4), the entities numbered in list order.
//
// Why the cubes looked at hold every end point e that meets the free end f: Near allows |e - f| up
// to tol (1 + 2^-52) on each axis, just over 1/8 cube. Dividing a coordinate by the cube size, and
// adding the reach of 0.13 cube, each round by at most 2^-13 while the quotient stays within 2^40,
// so floor(qf - 0.13) <= floor(qe) <= floor(qf + 0.13): one or two cubes along each axis. End points
// beyond 2^40 cubes stay out of the grid; a free end a cube inside that range cannot meet them. A
// free end beyond it (far out, or not finite) and a tol that gives no grid (negative, NaN,
// infinite) fall back to the scan over every entity.
class EndPointIndex {
public:
    explicit EndPointIndex(int mask) {
        m_cube = std::max(8.0 * tol, kLeastCube);
        m_grid = tol >= 0.0 && std::isfinite(m_cube);
        const auto count = static_cast<size_t>(camhost::CurrentPart().EntityCount());
        m_entries.reserve(count);
        std::vector<std::pair<Cube, std::uint32_t>> ends;
        ends.reserve(m_grid ? 2 * count : 0);
        for (DB_LIST_ENT* n = camhost::CurrentPart().Head(); n; n = n->next) {
            if (n->eptr->kind == ENT_POINT || !Chainable(n, mask)) continue;
            const auto at = static_cast<std::uint32_t>(m_entries.size());
            Entry entry{n, {}, {}};
            EntityEndPoints(*n->eptr, entry.first, entry.second);
            m_entries.push_back(entry);
            if (!m_grid) continue;
            Quotient a, b;
            const bool keyedA = Divide(entry.first, kLargestKey, a), keyedB = Divide(entry.second, kLargestKey, b);
            if (keyedA) ends.emplace_back(CubeOf(a, 0.0), at);
            if (keyedB && !(keyedA && ends.back().first == CubeOf(b, 0.0))) ends.emplace_back(CubeOf(b, 0.0), at);
        }
        m_inChain.assign(m_entries.size(), 0);
        Fill(ends);
    }

    // Starts a new chain: no entity is in it yet.
    void NewChain() { ++m_chain; }
    // Marks the entity, found in the cube of its first end point, as in the chain.
    void MarkInChain(const DB_LIST_ENT* node) {
        p_3d first, second;
        EntityEndPoints(*node->eptr, first, second);
        Quotient q;
        const Slot* slot = m_grid && Divide(first, kLargestKey, q) ? Find(CubeOf(q, 0.0)) : nullptr;
        const std::uint32_t* begin = slot ? m_byCube.data() + slot->begin : nullptr;
        for (const std::uint32_t* i = begin; i && i != begin + slot->count; ++i)
            if (m_entries[*i].node == node) {
                m_inChain[*i] = m_chain;
                return;
            }
        for (size_t i = 0; i < m_entries.size(); ++i)
            if (m_entries[i].node == node) m_inChain[i] = m_chain;
    }

    // The one entity not yet in the chain with an end point within tol of the free end, and whether
    // it runs reversed; null when there is none or more than one.
    DB_LIST_ENT* Next(const p_3d& free, bool& reversed) {
        Quotient q;
        if (!m_grid || !Divide(free, kLargestKey - 1, q)) return Scan(free, reversed);
        const Cube low = CubeOf(q, -kReach), high = CubeOf(q, kReach);
        m_found.clear();
        for (std::int64_t x = low.x; x <= high.x; ++x)
            for (std::int64_t y = low.y; y <= high.y; ++y)
                for (std::int64_t z = low.z; z <= high.z; ++z)
                    if (const Slot* slot = Find(Cube{x, y, z}))
                        m_found.insert(m_found.end(), m_byCube.begin() + slot->begin,
                                       m_byCube.begin() + slot->begin + slot->count);
        std::sort(m_found.begin(), m_found.end());
        m_found.erase(std::unique(m_found.begin(), m_found.end()), m_found.end());
        return Take(m_found, free, reversed);
    }

private:
    struct Entry {
        DB_LIST_ENT* node;
        p_3d first, second;
    };
    struct Quotient {
        double x, y, z;
    };
    struct Cube {
        std::int64_t x, y, z;
        bool operator==(const Cube& o) const { return x == o.x && y == o.y && z == o.z; }
    };
    // A cube of the open-addressed table and its entities, a run of m_byCube; count 0: an empty slot.
    struct Slot {
        Cube cube;
        std::uint32_t begin, count;
    };
    static constexpr double kLeastCube = 1e-4;  // so that a tol of 0 still gives a grid
    static constexpr double kLargestKey = 1099511627776.0;  // 2^40
    static constexpr double kReach = 0.13;

    static size_t Hash(const Cube& c) {
        std::uint64_t h = static_cast<std::uint64_t>(c.x) * 0x9E3779B97F4A7C15ull;
        h = (h ^ (h >> 29)) + static_cast<std::uint64_t>(c.y) * 0xC2B2AE3D27D4EB4Full;
        h = (h ^ (h >> 29)) + static_cast<std::uint64_t>(c.z) * 0x165667B19E3779F9ull;
        return static_cast<size_t>(h ^ (h >> 32));
    }

    // The point in cubes, when no quotient is larger than largest (false for NaN and infinity).
    bool Divide(const p_3d& p, double largest, Quotient& q) const {
        q = Quotient{p.x / m_cube, p.y / m_cube, p.z / m_cube};
        return std::fabs(q.x) <= largest && std::fabs(q.y) <= largest && std::fabs(q.z) <= largest;
    }
    static Cube CubeOf(const Quotient& q, double shift) {
        return Cube{static_cast<std::int64_t>(std::floor(q.x + shift)), static_cast<std::int64_t>(std::floor(q.y + shift)),
                    static_cast<std::int64_t>(std::floor(q.z + shift))};
    }

    // The table of cubes, at most 2/3 full, and each cube's entities in list order.
    void Fill(const std::vector<std::pair<Cube, std::uint32_t>>& ends) {
        size_t size = 16;
        while (size < ends.size() + ends.size() / 2) size *= 2;
        m_slots.assign(size, Slot{{}, 0, 0});
        std::vector<Slot*> slotOf(ends.size());
        for (size_t i = 0; i < ends.size(); ++i) {
            size_t at = Hash(ends[i].first) & (size - 1);
            while (m_slots[at].count && !(m_slots[at].cube == ends[i].first)) at = (at + 1) & (size - 1);
            m_slots[at].cube = ends[i].first;
            ++m_slots[at].count;
            slotOf[i] = &m_slots[at];
        }
        std::uint32_t total = 0;
        for (Slot& slot : m_slots) {
            total += slot.count;
            slot.begin = total;  // the run's end; filling from the back brings it to its start
        }
        m_byCube.resize(ends.size());
        for (size_t i = ends.size(); i-- > 0;) m_byCube[--slotOf[i]->begin] = ends[i].second;
    }

    const Slot* Find(const Cube& cube) const {
        const size_t mask = m_slots.size() - 1;
        for (size_t at = Hash(cube) & mask; m_slots[at].count; at = (at + 1) & mask)
            if (m_slots[at].cube == cube) return &m_slots[at];
        return nullptr;
    }

    bool Meets(std::uint32_t i, const p_3d& free) const {
        const Entry& e = m_entries[i];
        return m_inChain[i] != m_chain && (Near(e.first, free) || Near(e.second, free));
    }

    // The one entity of these (positions in list order) that meets the free end, now in the chain.
    template <class Positions>
    DB_LIST_ENT* Take(const Positions& positions, const p_3d& free, bool& reversed) {
        const std::uint32_t none = static_cast<std::uint32_t>(m_entries.size());
        std::uint32_t only = none;
        for (std::uint32_t i : positions)
            if (Meets(i, free)) {
                if (only != none) return nullptr;
                only = i;
            }
        if (only == none) return nullptr;
        reversed = !Near(m_entries[only].first, free);
        m_inChain[only] = m_chain;
        return m_entries[only].node;
    }

    // Every entity.
    DB_LIST_ENT* Scan(const p_3d& free, bool& reversed) {
        m_found.resize(m_entries.size());
        std::iota(m_found.begin(), m_found.end(), std::uint32_t{0});
        return Take(m_found, free, reversed);
    }

    double m_cube = 1.0;
    bool m_grid = false;
    std::vector<Entry> m_entries;
    std::vector<Slot> m_slots;
    std::vector<std::uint32_t> m_byCube;
    std::vector<unsigned> m_inChain;  // the chain an entity is in, by the count of NewChain
    unsigned m_chain = 0;
    std::vector<std::uint32_t> m_found;
};

// Follows connected end points from the start entity, as a person's chain pick does: from the free
// end of the last entity to the one entity not yet in the chain with an end point within tol of it,
// reversed when its first end point is not; it stops where there is none or more than one, and once
// the chain is closed. A point makes a chain of its own. The index of the mask's entities is made
// for the first chain that needs it and serves the chains after it.
CHAIN* ChainFrom(DB_LIST_ENT* start, int mask, std::optional<EndPointIndex>& made) {
    CHAIN* chain = NewChain("user chaining");
    AppendChainEntry(chain, start, false);
    if (start->eptr->kind == ENT_POINT) return chain;
    if (!made) made.emplace(mask);
    EndPointIndex& index = *made;
    index.NewChain();
    index.MarkInChain(start);
    while (!chain->closed) {
        bool reversed = false;
        DB_LIST_ENT* next = index.Next(ExitPoint(*chain->end), reversed);
        if (!next) break;
        AppendChainEntry(chain, next, reversed);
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
    std::optional<EndPointIndex> index;
    CHAIN* last = nullptr;
    for (const auto& arg : a->args) {
        DB_LIST_ENT* node = camhost::CurrentPart().Find(*camhost::ParseNumber(arg));
        if (!Chainable(node, chain_ent_mask)) {
            camhost::Transcript("user", "  entity " + arg + " cannot be chained");
            continue;
        }
        CHAIN* chain = ChainFrom(node, chain_ent_mask, index);
        camhost::Transcript("graphics", "chained " + DescribeChain(chain));
        LinkAfter(chains, last, chain);
        last = chain;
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
    CHAIN* last = own;
    while (last && last->next) last = last->next;
    if (last) last->next = copy;
    else own = copy;
    copy->prev = last;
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
