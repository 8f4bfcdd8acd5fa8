// Indexes of the host's lists by a key their records hold (an id, the tool an assembly holds), for
// lookups that touch a slot or two of one flat table whatever the list's length.
#pragma once

#include <cstdint>
#include <vector>

namespace camhost {

// Positions of keys in a list (open addressing with linear probing; at most half the slots in
// use). Keys are spread by a 64-bit finalizer over all their bits, so ids that share their low
// bits (multiples of 65536, negative ids) or addresses land apart as well as 1, 2, 3 do.
class IdPositions {
public:
    void Clear() {
        m_slots.clear();
        m_used = 0;
    }

    // Room for that many keys without growing.
    void Reserve(size_t count) {
        size_t size = 16;
        while (size < 2 * count) size *= 2;
        if (size > m_slots.size()) Grow(size);
    }

    // The first position given for a key stays.
    void Insert(std::uint64_t key, size_t position) {
        if (2 * (m_used + 1) > m_slots.size()) Grow(m_slots.empty() ? 16 : 2 * m_slots.size());
        Slot& slot = m_slots[Probe(key)];
        if (slot.position != 0) return;
        slot = Slot{key, static_cast<std::uint64_t>(position) + 1};
        ++m_used;
    }

    // -1 when the key has no position.
    std::int64_t Find(std::uint64_t key) const {
        if (m_slots.empty()) return -1;
        return static_cast<std::int64_t>(m_slots[Probe(key)].position) - 1;
    }

    // The 64-bit finalizer of MurmurHash3: every bit of the key moves every bit of the result.
    static std::uint64_t Mix(std::uint64_t key) {
        key ^= key >> 33;
        key *= 0xff51afd7ed558ccdull;
        key ^= key >> 33;
        key *= 0xc4ceb9fe1a85ec53ull;
        key ^= key >> 33;
        return key;
    }

private:
    struct Slot {
        std::uint64_t key = 0;
        std::uint64_t position = 0;  // position + 1; 0: free
    };

    // The key's slot, or the free slot where it would go.
    size_t Probe(std::uint64_t key) const {
        const size_t mask = m_slots.size() - 1;
        size_t at = static_cast<size_t>(Mix(key)) & mask;
        while (m_slots[at].position != 0 && m_slots[at].key != key) at = (at + 1) & mask;
        return at;
    }

    void Grow(size_t size) {
        std::vector<Slot> old(size);
        old.swap(m_slots);
        for (const Slot& s : old)
            if (s.position != 0) m_slots[Probe(s.key)] = s;
    }

    std::vector<Slot> m_slots;
    size_t m_used = 0;
};

inline std::uint64_t KeyBits(int id) { return static_cast<std::uint64_t>(static_cast<std::int64_t>(id)); }
inline std::uint64_t KeyBits(const void* object) { return reinterpret_cast<std::uintptr_t>(object); }

// An index of a list by a key each record holds, for a list that hands its records out to be
// written in place (a record copied over another, two swapped, an id written in): a lookup answers
// the first record in list order that holds the key, as the list last read its records. The list
// reads a record's key when it adds the record, when it builds the index (the whole list), when a
// lookup finds the record, and for every record handed out since the previous lookup; a key read
// that differs from the one the index holds has the index built again before the lookup answers.
// So only a record written through a pointer kept across a lookup, and neither handed out nor
// read since, goes unseen: a lookup of its new key misses it until a lookup of its old key finds
// it. Reading every handed-out record at every lookup would make each lookup cost the list.
//
// The list tells the index what it does: Appended, HandedOut, Observed (a key it read itself),
// Reset (records removed or the list emptied); keyAt(i) answers the key the record at i holds now.
template <class Key>
class RecordIndex {
public:
    void Reset() { m_stale = true; }

    // A record added at the list's end.
    void Appended(Key key, size_t position) {
        if (m_stale || position != m_seen.size()) {
            m_stale = true;
            return;
        }
        m_seen.push_back(key);
        m_pending.push_back(0);
        m_positions.Insert(KeyBits(key), position);
    }

    // Whoever has the record may write it: its key is read again at the next lookup.
    void HandedOut(size_t position) {
        if (position >= m_pending.size() || m_pending[position]) return;
        m_pending[position] = 1;
        m_handedOut.push_back(position);
    }

    // The list read the record's key itself.
    void Observed(size_t position, Key key) {
        if (position < m_seen.size() && m_seen[position] != key) m_stale = true;
    }

    // Reads the records handed out since the last time, and builds the index again when a key
    // changed or the list's length is not the one indexed. True when it built.
    template <class KeyAt>
    bool Sync(size_t count, const KeyAt& keyAt) {
        if (m_seen.size() != count) m_stale = true;
        for (const size_t at : m_handedOut) {
            m_pending[at] = 0;
            if (!m_stale && keyAt(at) != m_seen[at]) m_stale = true;
        }
        m_handedOut.clear();
        if (!m_stale) return false;
        Build(count, keyAt);
        return true;
    }

    // Position of the first record in list order that holds the key, or -1.
    template <class KeyAt>
    std::int64_t Find(Key key, size_t count, const KeyAt& keyAt) {
        Sync(count, keyAt);
        std::int64_t at = m_positions.Find(KeyBits(key));
        // Written through a pointer kept from before: the whole list is read again.
        if (at >= 0 && keyAt(static_cast<size_t>(at)) != key) {
            Build(count, keyAt);
            at = m_positions.Find(KeyBits(key));
        }
        return at;
    }

    // Counts the builds, for what the list derives from a whole read.
    unsigned Builds() const { return m_builds; }

private:
    template <class KeyAt>
    void Build(size_t count, const KeyAt& keyAt) {
        m_positions.Clear();
        m_positions.Reserve(count);
        m_seen.resize(count);
        m_pending.assign(count, 0);
        m_handedOut.clear();
        for (size_t i = 0; i < count; ++i) {
            m_seen[i] = keyAt(i);
            m_positions.Insert(KeyBits(m_seen[i]), i);
        }
        m_stale = false;
        ++m_builds;
    }

    IdPositions m_positions;
    std::vector<Key> m_seen;              // by position: the key as last read
    std::vector<std::uint8_t> m_pending;  // by position: handed out since the last lookup
    std::vector<size_t> m_handedOut;      // those positions
    bool m_stale = true;
    unsigned m_builds = 0;
};

}  // namespace camhost
