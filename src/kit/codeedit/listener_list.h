#pragma once
// A list of change listeners with ids. notify() calls the listeners present when it starts that are still
// present when their turn comes, so a listener may add or remove listeners (its own included).

#include <QtGlobal>
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace velumo::kit::codeedit {

class ListenerList {
public:
    using Listener = std::function<void()>;
    using Id = quint64;

    Id add(Listener listener)
    {
        const Id id = m_next++;
        m_entries.emplace_back(id, std::move(listener));
        return id;
    }
    void remove(Id id)
    {
        std::erase_if(m_entries, [id](const auto& entry) { return entry.first == id; });
    }
    void clear() { m_entries.clear(); }

    void notify() const
    {
        std::vector<Id> ids;
        ids.reserve(m_entries.size());
        for (const auto& entry : m_entries)
            ids.push_back(entry.first);
        for (const Id id : ids) {
            const auto found =
                std::find_if(m_entries.begin(), m_entries.end(), [id](const auto& entry) { return entry.first == id; });
            if (found != m_entries.end()) {
                const Listener listener = found->second; // the call may remove it
                listener();
            }
        }
    }

private:
    std::vector<std::pair<Id, Listener>> m_entries;
    Id m_next = 1;
};

} // namespace velumo::kit::codeedit
