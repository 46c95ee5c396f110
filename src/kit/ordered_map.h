#pragma once
// A map that keeps its keys in insertion order, with hashed lookup: replacing a value keeps its place, a
// removed key that comes back goes to the end. Copies are cheap (implicitly shared) until one is changed.
// Not thread-safe; distinct copies may be used on distinct threads.

#include <QHash>
#include <QList>
#include <QVector>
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

    qsizetype size() const { return m_index.size(); }
    bool isEmpty() const { return m_index.isEmpty(); }
    bool contains(const K& key) const { return m_index.contains(key); }

    // The value under `key`, or nullptr. Valid until the map changes.
    const V* find(const K& key) const
    {
        const auto it = m_index.constFind(key);
        return it == m_index.constEnd() ? nullptr : &m_slots.at(*it)->second;
    }
    // Places number the entries in order, with gaps where entries were removed, until the map changes: for
    // tables beside the map that are indexed by entry instead of by key.
    qsizetype placeCount() const { return m_slots.size(); }
    // The place of the entry under `key`, or -1.
    qsizetype placeOf(const K& key) const
    {
        const auto it = m_index.constFind(key);
        return it == m_index.constEnd() ? -1 : *it;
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
        const auto it = m_index.constFind(key);
        if (it != m_index.constEnd()) {
            m_slots[*it]->second = std::move(value);
            return;
        }
        m_index.insert(key, m_slots.size());
        m_slots.append(Slot(std::in_place, key, std::move(value)));
    }

    bool remove(const K& key)
    {
        const auto it = m_index.find(key);
        if (it == m_index.end())
            return false;
        m_slots[*it].reset();
        m_index.erase(it);
        if (m_slots.size() > 64 && m_index.size() < m_slots.size() / 2)
            compact();
        return true;
    }

    // Removes every entry for which keep(key, value) is false, in one pass.
    template <typename Predicate>
    void retainIf(Predicate keep)
    {
        QVector<Slot> kept;
        kept.reserve(m_index.size());
        for (const Slot& slot : std::as_const(m_slots)) {
            if (slot && keep(slot->first, slot->second))
                kept.append(slot);
        }
        m_slots = std::move(kept);
        reindex();
    }

    // Room for `count` entries without growing.
    void reserve(qsizetype count)
    {
        m_slots.reserve(count);
        m_index.reserve(count);
    }

    void clear()
    {
        m_slots.clear();
        m_index.clear();
    }

    QList<K> keys() const
    {
        QList<K> result;
        result.reserve(m_index.size());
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
    void compact()
    {
        m_slots.erase(std::remove_if(m_slots.begin(), m_slots.end(), [](const Slot& slot) { return !slot; }),
                      m_slots.end());
        reindex();
    }
    void reindex()
    {
        m_index.clear();
        m_index.reserve(m_slots.size());
        for (qsizetype i = 0; i < m_slots.size(); ++i)
            m_index.insert(m_slots.at(i)->first, int(i));
    }

    QVector<Slot> m_slots;
    QHash<K, int> m_index;
};

} // namespace velumo::kit
