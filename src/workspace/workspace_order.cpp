// The page list's order and picking, and the folder tree's expansion and colour filter. These operations
// change controller state only; nothing here touches the library.
#include "workspace/workspace_controller.h"

#include <algorithm>
#include <vector>

namespace velumo {

namespace {

// Newest first; pages with the same time keep their given order. Each page's time is taken once.
QStringList newestFirst(const QStringList& ids, const WorkspaceController::PageTime& timeOf)
{
    std::vector<std::pair<qint64, qsizetype>> times;
    times.reserve(size_t(ids.size()));
    for (qsizetype i = 0; i < ids.size(); ++i)
        times.emplace_back(timeOf(ids.at(i)).micros(), i);
    std::stable_sort(times.begin(), times.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList sorted;
    sorted.reserve(ids.size());
    for (const auto& [time, at] : times)
        sorted << ids.at(at);
    return sorted;
}

// The parent, grandparent and so on of a library-relative folder, the root not included.
void addAncestors(const QString& folder, QSet<QString>& into)
{
    for (int slash = folder.lastIndexOf(QLatin1Char('/')); slash > 0;
         slash = folder.lastIndexOf(QLatin1Char('/'), slash - 1))
        into.insert(folder.left(slash));
}

} // namespace

const QStringList& WorkspaceController::orderedIds(const QString& key, const QStringList& ids, const PageTime& timeOf)
{
    if (key != m_orderKey) {
        m_orderKey = key;
        m_orderGiven = ids;
        m_order = newestFirst(ids, timeOf);
        return m_order;
    }
    // The same pages as last time keep the order they were given then. A change of the library that left this
    // list's pages where they were (an edit, a page elsewhere) hands the same ids again, and ten thousand of
    // them are placed again on every such change otherwise.
    if (ids == m_orderGiven)
        return m_order;

    // The same list shown again: pages new to it go on top, newest first; the others keep their places.
    QHash<QString, int> place;
    place.reserve(m_order.size());
    for (int i = 0; i < m_order.size(); ++i)
        place.insert(m_order.at(i), i);
    QStringList fresh;
    std::vector<const QString*> known(size_t(m_order.size()), nullptr); // by place
    for (const QString& id : ids) {
        const auto at = place.constFind(id);
        if (at == place.constEnd())
            fresh << id;
        else
            known[size_t(*at)] = &id;
    }
    QStringList result = newestFirst(fresh, timeOf);
    result.reserve(ids.size());
    for (const QString* id : known) {
        if (id)
            result << *id;
    }
    m_orderGiven = ids;
    m_order = std::move(result);
    return m_order;
}

void WorkspaceController::selectPage(const QString& id)
{
    if (m_pageId == id)
        return;
    m_pageId = id;
    m_picked = {};
    notify();
}

void WorkspaceController::clickPage(const QString& id, const QStringList& visibleIds, bool shift, bool command)
{
    if (shift) {
        const std::optional<QString> anchor = m_anchorId ? m_anchorId : m_pageId;
        const int from = anchor ? visibleIds.indexOf(*anchor) : -1;
        const int to = visibleIds.indexOf(id);
        m_picked.clear();
        if (from >= 0 && to >= 0) {
            for (int i = std::min(from, to); i <= std::max(from, to); ++i)
                m_picked.insert(visibleIds.at(i));
        } else {
            m_picked.insert(id);
        }
        notify();
        return;
    }

    m_anchorId = id;
    if (command) {
        QSet<QString> picked = m_picked;
        if (picked.isEmpty() && m_pageId && visibleIds.contains(*m_pageId))
            picked.insert(*m_pageId);
        if (!picked.remove(id))
            picked.insert(id);
        m_picked = picked;
        notify();
        return;
    }

    const bool hadPicked = !m_picked.isEmpty();
    m_picked = {};
    if (m_pageId != id)
        selectPage(id);
    else if (hadPicked)
        notify();
}

bool WorkspaceController::isPicked(const QString& id) const
{
    return m_picked.isEmpty() ? m_pageId == id : m_picked.contains(id);
}

QStringList WorkspaceController::pickedIn(const QStringList& ids) const
{
    if (m_picked.isEmpty())
        return m_pageId && ids.contains(*m_pageId) ? QStringList{*m_pageId} : QStringList{};
    QStringList result;
    for (const QString& id : ids) {
        if (m_picked.contains(id))
            result << id;
    }
    return result;
}

void WorkspaceController::clearPicked()
{
    if (m_picked.isEmpty())
        return;
    m_picked = {};
    notify();
}

std::optional<QString> WorkspaceController::colorFilter() const
{
    if (m_chosenColorFilter && std::find(m_folderColors.cbegin(), m_folderColors.cend(), *m_chosenColorFilter)
                                   != m_folderColors.cend())
        return m_chosenColorFilter;
    return std::nullopt;
}

bool WorkspaceController::isExpanded(const QString& folder) const
{
    return colorFilter() ? m_filterExpanded.contains(folder) : m_expanded.contains(folder);
}

void WorkspaceController::toggleExpanded(const QString& folder)
{
    const bool filtering = colorFilter().has_value();
    QSet<QString>& expansion = filtering ? m_filterExpanded : m_expanded;
    if (!expansion.remove(folder))
        expansion.insert(folder);
    if (!filtering)
        saveExpanded();
    notify();
}

void WorkspaceController::setColorFilter(const std::optional<QString>& color)
{
    const std::optional<QString> chosen = color == colorFilter() ? std::nullopt : color;
    m_chosenColorFilter = chosen;
    m_filterExpanded.clear();
    if (chosen) {
        for (auto it = m_folderColors.cbegin(); it != m_folderColors.cend(); ++it) {
            if (it.value() == *chosen)
                addAncestors(it.key(), m_filterExpanded);
        }
    }
    notify();
}

} // namespace velumo
