#pragma once
// A map that keeps its keys in insertion order, with hashed lookup: replacing a value keeps its place, a
// removed key that comes back goes to the end. Copies are cheap (implicitly shared) until one is changed.
// Not thread-safe; distinct copies may be used on distinct threads.
//
// The lookup is one open-addressing table (linear probing) of each key's hash and the place of its entry, so a
// map of 100,000 keys is built and freed with a few allocations rather than one (and a key copy) per key.

#include <QHash>
#include <QList>
#include <QVector>
#include <algorithm>
#include <optional>
#include <utility>

namespace velumo::kit {

template <typename K, typename V>
class OrderedMap {
    using Slot = std::optional<std::pair<K, V>>;

public:
    class const_iterator {
    public:
        using value_type = std::pair<K, V>;
        const_iterator(const Slot* at, const Slot* end) : m_at(at), m_end(end) { skip(); }
        const std::pair<K, V>& operator*() const { return **m_at; }
        const std::pair<K, V>* operator->() const { return &**m_at; }
        const_iterator& operator++()
        {
            ++m_at;
            skip();
            return *this;
        }
        bool operator==(const const_iterator& other) const { return m_at == other.m_at; }
        bool operator!=(const const_iterator& other) const { return m_at != other.m_at; }

    private:
        void skip()
        {
            while (m_at != m_end && !m_at->has_value())
                ++m_at;
        }
        const Slot* m_at;
        const Slot* m_end;
    };

    OrderedMap() = default;
    OrderedMap(const OrderedMap&) = default;
    OrderedMap& operator=(const OrderedMap&) = default;
    // A map moved from is empty.
    OrderedMap(OrderedMap&& other) noexcept
        : m_slots(std::move(other.m_slots)), m_cells(std::move(other.m_cells)), m_size(std::exchange(other.m_size, 0))
    {
    }
    OrderedMap& operator=(OrderedMap&& other) noexcept
    {
        OrderedMap moved(std::move(other));
        m_slots.swap(moved.m_slots);
        m_cells.swap(moved.m_cells);
        std::swap(m_size, moved.m_size);
        return *this;
    }

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    bool contains(const K& key) const { return cellOf(key, hashOf(key)) >= 0; }

    // The value under `key`, or nullptr. Valid until the map changes.
    const V* find(const K& key) const
    {
        const qsizetype cell = cellOf(key, hashOf(key));
        return cell < 0 ? nullptr : &m_slots.at(m_cells.at(cell).slot)->second;
    }
    // Places number the entries in order, with gaps where entries were removed, until the map changes: for
    // tables beside the map that are indexed by entry instead of by key.
    qsizetype placeCount() const { return m_slots.size(); }
    // The place of the entry under `key`, or -1.
    qsizetype placeOf(const K& key) const
    {
        const qsizetype cell = cellOf(key, hashOf(key));
        return cell < 0 ? -1 : m_cells.at(cell).slot;
    }
    // The value at `place`, or nullptr for a gap.
    const V* atPlace(qsizetype place) const
    {
        const Slot& slot = m_slots.at(place);
        return slot ? &slot->second : nullptr;
    }

    std::optional<V> value(const K& key) const
    {
        const V* found = find(key);
        return found ? std::optional<V>(*found) : std::nullopt;
    }

    // Replaces the value in its place, or appends the key.
    void insert(const K& key, V value)
    {
        const uint hash = hashOf(key);
        const qsizetype cell = cellOf(key, hash);
        if (cell >= 0) {
            m_slots[m_cells.at(cell).slot]->second = std::move(value);
            return;
        }
        if (2 * (m_size + 1) > m_cells.size()) {
            m_slots.append(Slot(std::in_place, key, std::move(value)));
            ++m_size;
            reindex();
            return;
        }
        place(hash, int(m_slots.size()));
        m_slots.append(Slot(std::in_place, key, std::move(value)));
        ++m_size;
    }

    bool remove(const K& key)
    {
        const qsizetype cell = cellOf(key, hashOf(key));
        if (cell < 0)
            return false;
        m_slots[m_cells.at(cell).slot].reset();
        takeCell(cell);
        --m_size;
        if (m_slots.size() > 64 && m_size < m_slots.size() / 2)
            compact();
        return true;
    }

    // Room for `count` entries without growing.
    void reserve(qsizetype count)
    {
        m_slots.reserve(count);
        if (2 * count > m_cells.size())
            reindex(count);
    }

    void clear()
    {
        m_slots.clear();
        m_cells.clear();
        m_size = 0;
    }

    QList<K> keys() const
    {
        QList<K> result;
        result.reserve(m_size);
        for (const auto& [key, value] : *this)
            result.append(key);
        return result;
    }

    const_iterator begin() const { return const_iterator(m_slots.constData(), m_slots.constData() + m_slots.size()); }
    const_iterator end() const
    {
        const Slot* end = m_slots.constData() + m_slots.size();
        return const_iterator(end, end);
    }

    // Same entries in the same order.
    bool operator==(const OrderedMap& other) const
    {
        if (size() != other.size())
            return false;
        auto a = begin(), b = other.begin();
        for (; a != end(); ++a, ++b) {
            if (!(*a == *b))
                return false;
        }
        return true;
    }

private:
    struct Cell {
        uint hash = 0;
        int slot = -1; // -1: empty
    };

    // With QHash's seed, random per process, so that no set of keys (file names, say) can be made to collide. It
    // lives in QtCore: one seed for every library and program of the process that touches the same map.
    static uint hashOf(const K& key) { return qHash(key, uint(qGlobalQHashSeed())); }

    // The cell holding `key`, or -1.
    qsizetype cellOf(const K& key, uint hash) const
    {
        if (m_cells.isEmpty())
            return -1;
        const qsizetype mask = m_cells.size() - 1;
        const Cell* cells = m_cells.constData();
        for (qsizetype at = qsizetype(hash) & mask;; at = (at + 1) & mask) {
            const Cell& cell = cells[at];
            if (cell.slot < 0)
                return -1;
            if (cell.hash == hash && m_slots.at(cell.slot)->first == key)
                return at;
        }
    }

    // Puts the slot into the first empty cell from its hash on; the table has room.
    void place(uint hash, int slot)
    {
        const qsizetype mask = m_cells.size() - 1;
        Cell* cells = m_cells.data();
        qsizetype at = qsizetype(hash) & mask;
        while (cells[at].slot >= 0)
            at = (at + 1) & mask;
        cells[at] = Cell{hash, slot};
    }

    // Empties a cell, moving back the cells after it that would otherwise no longer be found from their hash.
    void takeCell(qsizetype emptied)
    {
        const qsizetype mask = m_cells.size() - 1;
        Cell* cells = m_cells.data();
        for (qsizetype at = (emptied + 1) & mask; cells[at].slot >= 0; at = (at + 1) & mask) {
            const qsizetype home = qsizetype(cells[at].hash) & mask;
            // The cell stays when its home lies after the emptied cell, up to the cell itself (cyclically).
            const bool stays = emptied < at ? (emptied < home && home <= at) : (emptied < home || home <= at);
            if (stays)
                continue;
            cells[emptied] = cells[at];
            emptied = at;
        }
        cells[emptied] = Cell{};
    }

    void compact()
    {
        m_slots.erase(std::remove_if(m_slots.begin(), m_slots.end(), [](const Slot& slot) { return !slot; }),
                      m_slots.end());
        reindex();
    }

    // Builds the table anew for the live slots, with room for at least `room` entries (at most half full).
    void reindex(qsizetype room = 0)
    {
        m_size = 0;
        for (const Slot& slot : std::as_const(m_slots))
            m_size += slot ? 1 : 0;
        qsizetype cells = 16;
        while (cells < 2 * std::max(room, m_size))
            cells *= 2;
        m_cells = QVector<Cell>(cells);
        for (qsizetype i = 0; i < m_slots.size(); ++i) {
            if (const Slot& slot = m_slots.at(i))
                place(hashOf(slot->first), int(i));
        }
    }

    QVector<Slot> m_slots;
    QVector<Cell> m_cells; // a power of two in size, at most half full; empty while nothing was inserted
    qsizetype m_size = 0;
};

} // namespace velumo::kit
