// Positions of ids in a list, for lookups that touch a slot or two of one flat table whatever the
// list's length (open addressing with linear probing; at most half the slots in use).
#pragma once

#include <cstdint>
#include <vector>

namespace camhost {

class IdPositions {
public:
    void Clear() {
        m_slots.clear();
        m_used = 0;
    }

    // The first position given for an id stays.
    void Insert(int id, size_t position) {
        if (2 * (m_used + 1) > m_slots.size()) Grow();
        Slot& slot = m_slots[Probe(id)];
        if (slot.position != 0) return;
        slot = Slot{id, static_cast<std::uint64_t>(position) + 1};
        ++m_used;
    }

    // -1 when the id has no position.
    std::int64_t Find(int id) const {
        if (m_slots.empty()) return -1;
        return static_cast<std::int64_t>(m_slots[Probe(id)].position) - 1;
    }

private:
    struct Slot {
        int id = 0;
        std::uint64_t position = 0;  // position + 1; 0: free
    };

    // The id's slot, or the free slot where it would go.
    size_t Probe(int id) const {
        const size_t mask = m_slots.size() - 1;
        size_t at = (static_cast<std::uint32_t>(id) * 2654435761u) & mask;
        while (m_slots[at].position != 0 && m_slots[at].id != id) at = (at + 1) & mask;
        return at;
    }

    void Grow() {
        std::vector<Slot> old(m_slots.empty() ? 16 : 2 * m_slots.size());
        old.swap(m_slots);
        for (const Slot& s : old)
            if (s.position != 0) m_slots[Probe(s.id)] = s;
    }

    std::vector<Slot> m_slots;
    size_t m_used = 0;
};

}  // namespace camhost
