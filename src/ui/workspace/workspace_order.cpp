// The page list's order and picking, and the folder tree's expansion and colour filter. These operations
// change controller state only; nothing here touches the library.
#include "ui/workspace/workspace_controller.h"

#include <algorithm>
#include <vector>

namespace velumo {

namespace {

// Newest first; pages with the same time keep their given order. Each page's time is taken once.
void sortNewestFirst(QList<PageMeta>& pages, const WorkspaceController::PageTime& timeOf)
{
    // Pairs of time and original index are sorted in place of the pages, which are copied once, in
    // final order, afterwards.
    std::vector<std::pair<qint64, qsizetype>> times;
    times.reserve(size_t(pages.size()));
    for (qsizetype i = 0; i < pages.size(); ++i)
        times.emplace_back(timeOf(pages.at(i)).micros(), i);
    // Compares the times alone: times 5, 9, 5 give the indices 1, 0, 2. Comparing whole pairs this
    // way would turn equal times round.
    std::stable_sort(times.begin(), times.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<PageMeta> sorted;
    sorted.reserve(pages.size());
    for (const auto& [time, at] : times)
        sorted << pages.at(at);
    pages = std::move(sorted);
}

QStringList idsOf(const QList<PageMeta>& pages)
{
    QStringList ids;
    ids.reserve(pages.size());
    for (const PageMeta& page : pages)
        ids << page.id();
    return ids;
}

// The parent, grandparent and so on of a library-relative folder, the root not included.
void addAncestors(const QString& folder, QSet<QString>& into)
{
    // For "a/b/c" this inserts "a/b", then "a". The loop must end before the search starts at
    // slash - 1 = -1, which Qt takes as the last character.
    for (int slash = folder.lastIndexOf(QLatin1Char('/')); slash > 0;
         slash = folder.lastIndexOf(QLatin1Char('/'), slash - 1))
        into.insert(folder.left(slash));
}

} // namespace

QList<PageMeta> WorkspaceController::orderedPages(const QString& key, const QList<PageMeta>& pages,
                                                  const PageTime& timeOf)
{
    // Another key means another list: everything is sorted and the places start anew. Under the
    // same key a page whose time changed stays where it is.
    if (key != m_orderKey) {
        QList<PageMeta> sorted = pages;
        sortNewestFirst(sorted, timeOf);
        m_orderKey = key;
        m_order = idsOf(sorted);
        return sorted;
    }

    // The same list shown again: pages new to it go on top, newest first; the others keep their places.
    QHash<QString, int> place;
    place.reserve(m_order.size());
    for (int i = 0; i < m_order.size(); ++i)
        place.insert(m_order.at(i), i);
    QList<PageMeta> fresh;
    // Points into `pages`, one slot per former place; the slot of a page that has left the list
    // stays null.
    std::vector<const PageMeta*> known(size_t(m_order.size()), nullptr); // by place
    for (const PageMeta& page : pages) {
        const auto at = place.constFind(page.id());
        if (at == place.constEnd())
            fresh << page;
        else
            known[size_t(*at)] = &page;
    }
    sortNewestFirst(fresh, timeOf);
    QList<PageMeta> result = std::move(fresh);
    result.reserve(pages.size());
    // With the former order A, B, C and the pages C, D, A, the result is D, A, C.
    for (const PageMeta* page : known) {
        if (page)
            result << *page;
    }
    m_order = idsOf(result);
    return result;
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
        // The anchor is the last page clicked without shift, else the open page. A shift click
        // does not move it, so a second one spans anew from the same page.
        const std::optional<QString> anchor = m_anchorId ? m_anchorId : m_pageId;
        const int from = anchor ? visibleIds.indexOf(*anchor) : -1;
        const int to = visibleIds.indexOf(id);
        m_picked.clear();
        if (from >= 0 && to >= 0) {
            for (int i = std::min(from, to); i <= std::max(from, to); ++i)
                m_picked.insert(visibleIds.at(i));
        } else {
            // The anchor or the clicked page is not in the visible list, so there is no range to
            // span.
            m_picked.insert(id);
        }
        notify();
        return;
    }

    m_anchorId = id;
    if (command) {
        QSet<QString> picked = m_picked;
        // The first command click takes the open page along: with A open, a command click on B
        // picks A and B.
        if (picked.isEmpty() && m_pageId && visibleIds.contains(*m_pageId))
            picked.insert(*m_pageId);
        // remove() answers false for a page that was not picked. If the last one goes, the empty
        // set means the open page again (see isPicked).
        if (!picked.remove(id))
            picked.insert(id);
        m_picked = picked;
        notify();
        return;
    }

    const bool hadPicked = !m_picked.isEmpty();
    m_picked = {};
    // selectPage clears the picks and notifies by itself, so one click gives one notification.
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
    // Without picks the open page stands in, but not when it is missing from `ids`. Otherwise the
    // result follows the order of `ids`.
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
    // A chosen colour that no folder has any more counts as no filter, yet stays stored and
    // applies again once a folder takes it.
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
    // Expansion under a filter lives in its own set and is not saved, so the user's usual
    // expansion returns when the filter ends.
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
    // Compared with the filter in effect: choosing the active colour again turns it off.
    const std::optional<QString> chosen = color == colorFilter() ? std::nullopt : color;
    m_chosenColorFilter = chosen;
    m_filterExpanded.clear();
    if (chosen) {
        // Opens the way to the folders that carry the colour themselves: a match at "a/b" expands
        // "a".
        for (auto it = m_folderColors.cbegin(); it != m_folderColors.cend(); ++it) {
            if (it.value() == *chosen)
                addAncestors(it.key(), m_filterExpanded);
        }
    }
    notify();
}

} // namespace velumo
