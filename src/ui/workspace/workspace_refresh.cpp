// Following the open library: change events, the folder scan and the refresh of tags, views and trash.

#include "ui/workspace/workspace_controller.h"

#include "kit/async/spawn.h"
#include "library/folder_scan.h"
#include "library/index/search_index.h"
#include "library/view_evaluation.h"

#include <algorithm>

namespace velumo {

void WorkspaceController::saveExpanded()
{
    if (!m_session)
        return;
    writeSetting([&] { m_settings.setExpandedFolders(m_root, m_expanded); });
}

void WorkspaceController::onChange(const LibraryEvent& event)
{
    refreshTrash();
    kit::spawn(refreshTags());
    if (!onlyContentChanged(event))
        reloadFolders();
    if (!m_folder.isEmpty() && !m_folders.contains(m_folder))
        m_folder.clear();
    ++m_revision;
    if (!m_query.isEmpty())
        kit::spawn(search());
    else
        notify();
}

// True only when the event cannot have changed the folder list: no page appeared, moved, vanished or was
// removed, and every changed path is a known file in a folder the last scan saw.
bool WorkspaceController::onlyContentChanged(const LibraryEvent& event) const
{
    const ReconcilePlan& plan = event.plan;
    if (event.paths.isEmpty() || !plan.created.isEmpty() || !plan.moved.isEmpty() || !plan.orphans.isEmpty()
        || !plan.removed.isEmpty())
        return false;
    const Snapshot files = m_session->library().files();
    return std::all_of(event.paths.begin(), event.paths.end(), [&](const QString& path) {
        const QString parent = parentDir(path);
        return files.contains(path) && (parent.isEmpty() || m_knownDirs.contains(parent));
    });
}

QCoro::Task<> WorkspaceController::refreshTags()
{
    std::shared_ptr<LibrarySession> session = m_session;
    if (!session)
        co_return;
    auto counting = session->index().tagCounts();
    QMap<QString, int> counts = co_await std::move(counting);
    if (m_session != session)
        co_return;
    m_tagCounts = std::move(counts);
    if (m_tag) {
        auto tagged = session->index().pagesWithTag(*m_tag);
        QSet<QString> ids = co_await std::move(tagged);
        if (m_session != session)
            co_return;
        m_tagPageIds = std::move(ids);
    }
    auto views = refreshViews();
    co_await std::move(views);
    if (m_session != session)
        co_return;
    notify();
}

QCoro::Task<> WorkspaceController::refreshViews()
{
    std::shared_ptr<LibrarySession> session = m_session;
    if (!session)
        co_return;
    const QList<SmartView> views = ViewStore(session->library().store()).readAll();
    m_views = views;
    QHash<QString, int> counts;
    for (const SmartView& view : views) {
        auto evaluating = evaluateView(view, session->library(), session->index());
        const QList<PageMeta> pages = co_await std::move(evaluating);
        if (m_session != session)
            co_return;
        counts.insert(view.id(), int(pages.size()));
        if (m_viewId && view.id() == *m_viewId) {
            m_viewPageIds.clear();
            for (const PageMeta& page : pages)
                m_viewPageIds.append(page.id());
        }
    }
    m_viewCounts = counts;
    if (m_viewId && !view())
        m_viewId.reset();
}

void WorkspaceController::refreshTrash()
{
    m_trashItems.clear();
    if (m_session) {
        try {
            m_trashItems = m_session->editor().recycleBin().items();
        } catch (const std::exception&) {
            m_trashItems.clear();
        }
    }
    if (!trashItem()) {
        m_trashItemId.reset();
        m_trashPagePath.reset();
    }
}

// Lists the library folder without following links, hidden entries left out (see listedFolders). Right
// after opening, the folders the library's own scan saw are used instead of a second walk.
void WorkspaceController::reloadFolders(bool afterOpen)
{
    if (!m_session)
        return;
    const std::optional<ScannedFolders>& scanned = m_session->library().openFolders();
    ListedFolders folders = listedFolders(afterOpen && scanned ? *scanned : scanFolders(m_root));
    m_folders = std::move(folders.listed);
    m_knownDirs = std::move(folders.seen);
}

} // namespace velumo
