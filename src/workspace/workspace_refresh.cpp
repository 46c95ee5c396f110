// Following the open library: change events, the folder scan and the refresh of tags, views and trash.

#include "workspace/workspace_controller.h"

#include "kit/async/run_in_worker.h"
#include "kit/async/spawn.h"
#include "library/folder_scan.h"
#include "library/index/search_index.h"
#include "library/session/view_evaluation.h"

#include <algorithm>

namespace velumo {

void WorkspaceController::saveExpanded()
{
    if (!m_session)
        return;
    // Only m_expanded is stored; the expansion under a colour filter lives in m_filterExpanded and
    // is not saved.
    writeSetting([&] { m_settings.setExpandedFolders(m_root, m_expanded); });
}

// Starts the refreshes without waiting for them; each notifies by itself when its result is in.
// With a search text the hits are fetched again and search() notifies, otherwise the change is
// announced right away.
void WorkspaceController::onChange(const LibraryEvent& event)
{
    kit::spawn(refreshTrashAndNotify());
    kit::spawn(refreshTags());
    // The folders are listed by a worker; the list and the selected folder follow when it is done.
    if (!onlyContentChanged(event))
        kit::spawn(reloadFoldersAndNotify());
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
    // An event without paths says nothing about what changed, so it counts as a possible folder
    // change. Needs an open session for the file check below.
    const ReconcilePlan& plan = event.plan;
    if (event.paths.isEmpty() || !plan.created.isEmpty() || !plan.moved.isEmpty() || !plan.orphans.isEmpty()
        || !plan.removed.isEmpty())
        return false;
    const Snapshot files = m_session->library().files();
    return std::all_of(event.paths.begin(), event.paths.end(), [&](const QString& path) {
        // A file at the top level has an empty parent, which is accepted without a look into
        // m_knownDirs.
        const QString parent = parentDir(path);
        return files.contains(path) && (parent.isEmpty() || m_knownDirs.contains(parent));
    });
}

// Refreshes the tag counts, then the pages of the selected tag, then the views. The session is
// compared after each wait, so results of a library closed meanwhile are not stored.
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
    // Gathered apart and stored after the loop, so a return halfway leaves the previous counts
    // whole.
    QHash<QString, int> counts;
    for (const SmartView& view : views) {
        auto evaluating = evaluateView(view, session->library(), session->index());
        const QList<PageMeta> pages = co_await std::move(evaluating);
        if (m_session != session)
            co_return;
        counts.insert(view.id(), int(pages.size()));
        // The other views need only their count; the page ids are kept for the selected one, in
        // the order the evaluation gave.
        if (m_viewId && view.id() == *m_viewId) {
            m_viewPageIds.clear();
            for (const PageMeta& page : pages)
                m_viewPageIds.append(page.id());
        }
    }
    m_viewCounts = counts;
    // A selected view that can no longer be found is deselected.
    if (m_viewId && !view())
        m_viewId.reset();
}

namespace {

// The trash as a worker read it: its mark, and the entries unless the mark was the one known already.
struct TrashReading {
    QByteArray mark;
    // Empty optional: unchanged since the known mark. Empty list: nothing in the trash.
    std::optional<QList<TrashItem>> items;
    QHash<QString, QList<TrashedPage>> folderPages;
};

TrashReading readTrash(const LibraryTrash& trash, const std::optional<QByteArray>& known)
{
    TrashReading reading;
    try {
        reading.mark = trash.mark();
        // Without a known mark this is never equal, so the first reading lists the entries.
        if (reading.mark == known)
            return reading;
        reading.items = trash.items();
        for (const TrashItem& item : *reading.items) {
            if (item.folder())
                reading.folderPages.insert(item.id(), item.pageFiles());
        }
    } catch (const std::exception&) {
        // An unreadable trash shows as an empty one, read again next time.
        reading = {QByteArray(), QList<TrashItem>(), {}};
    }
    return reading;
}

} // namespace

// Reads the trash in a worker and tells whether anything shown has changed, leaving the
// notification to the caller. An unchanged mark with a selection that still stands gives false.
QCoro::Task<bool> WorkspaceController::refreshTrash()
{
    // Readings can finish out of order. If 4 and 5 are under way and 5 ends first, m_trashApplied
    // becomes 5 and reading 4 is dropped, as 4 <= 5.
    const quint64 number = ++m_trashRefreshes;
    const std::shared_ptr<LibrarySession> session = m_session;
    const std::optional<QByteArray> known = m_trashMark;
    TrashReading reading;
    if (session) {
        // The worker gets its own trash object and mark, so it touches no controller state.
        auto worker = kit::runInWorker([trash = session->editor().recycleBin(), known] { return readTrash(trash, known); });
        reading = co_await std::move(worker);
    } else {
        // Without a session the list is set to empty rather than left unset, which clears the
        // entries of the library shown before.
        reading.items = QList<TrashItem>();
    }
    if (number <= m_trashApplied || m_session != session)
        co_return false; // a newer reading was applied meanwhile
    m_trashApplied = number;
    bool changed = false;
    if (reading.items) {
        m_trashItems = std::move(*reading.items);
        m_trashFolderPages = std::move(reading.folderPages);
        changed = true;
    }
    // A failed reading has a null mark. It is stored as no mark at all, so the next reading cannot
    // match it and lists the entries again.
    m_trashMark = session && !reading.mark.isNull() ? std::optional<QByteArray>(reading.mark) : std::nullopt;
    // The selected entry has left the trash, so the page chosen inside it goes too.
    if (!trashItem() && (m_trashItemId || m_trashPagePath)) {
        m_trashItemId.reset();
        m_trashPagePath.reset();
        changed = true;
    }
    co_return changed;
}

QCoro::Task<> WorkspaceController::refreshTrashAndNotify()
{
    auto refreshing = refreshTrash();
    if (co_await std::move(refreshing))
        notify();
}

// Fills the folder lists before returning, from the scan the library holds or else by scanning on
// the calling thread. m_session must be set.
void WorkspaceController::takeOpenFolders()
{
    const std::optional<ScannedFolders>& scanned = m_session->library().openFolders();
    ListedFolders folders = listedFolders(scanned ? *scanned : scanFolders(m_root));
    m_folders = std::move(folders.listed);
    m_knownDirs = std::move(folders.seen);
}

QCoro::Task<> WorkspaceController::reloadFolders()
{
    const std::shared_ptr<LibrarySession> session = m_session;
    if (!session)
        co_return;
    // Numbered like the trash readings: a listing that ends after a later one was applied is
    // dropped.
    const quint64 number = ++m_folderReloads;
    // The root is copied into the lambda, since m_root may change while the worker runs.
    auto listing = kit::runInWorker([root = m_root] { return listedFolders(scanFolders(root)); });
    ListedFolders folders = co_await std::move(listing);
    if (number <= m_foldersApplied || m_session != session)
        co_return; // a newer listing was taken meanwhile
    m_foldersApplied = number;
    m_folders = std::move(folders.listed);
    m_knownDirs = std::move(folders.seen);
}

QCoro::Task<> WorkspaceController::reloadFoldersAndNotify()
{
    const std::shared_ptr<LibrarySession> session = m_session;
    auto reloading = reloadFolders();
    co_await std::move(reloading);
    if (m_session != session)
        co_return;
    // A selected folder that is gone falls back to the empty path, which needs no entry in the
    // list.
    if (!m_folder.isEmpty() && !m_folders.contains(m_folder))
        m_folder.clear();
    notify();
}

} // namespace velumo
