// Following the open library: change events, the folder scan and the refresh of tags, views and trash.

#include "ui/workspace/workspace_controller.h"

#include "domain/ids.h"
#include "domain/name_order.h"
#include "domain/page_format.h"
#include "kit/async/spawn.h"
#include "kit/fs/listing.h"
#include "library/index/search_index.h"
#include "library/view_evaluation.h"

#include <QFile>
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

namespace {

struct FolderFlags {
    bool page = false;
    bool other = false;
};

// The library-relative text of a listed path, or none for a name that is no valid library path.
std::optional<QString> decodedPath(const QByteArray& bytes)
{
    const QString path = QString::fromUtf8(bytes);
    if (path.toUtf8() != bytes || !isValidRelativePath(path))
        return std::nullopt;
    return path;
}

bool isHidden(const QString& path)
{
    return path.startsWith(QLatin1Char('.')) || path.contains(QStringLiteral("/."));
}

} // namespace

// Lists the library folder without following links, hidden entries left out. A folder is listed when a page
// lies somewhere below it or no other file does; a folder of attachments only is not. A folder that cannot
// be read is skipped with what lies below it, and the walk goes on.
void WorkspaceController::reloadFolders()
{
    if (!m_session)
        return;
    QVector<kit::FsEntry> entries;
    try {
        kit::ListOptions options;
        options.descend = [](const kit::FsEntry& folder) {
            const std::optional<QString> path = decodedPath(folder.path);
            return path && !isHidden(*path);
        };
        options.status = false; // types only: no status of each file of a large library
        entries = kit::listTree(m_root, {}, options);
    } catch (const std::exception&) {
        entries.clear();
    }

    QStringList order;
    QHash<QString, FolderFlags> flags;
    QSet<QString> seen;
    for (const kit::FsEntry& entry : entries) {
        const std::optional<QString> path = decodedPath(entry.path);
        if (!path || isHidden(*path))
            continue;
        if (entry.type == kit::FsEntry::Type::folder) {
            if (!flags.contains(parentDir(*path)) && !parentDir(*path).isEmpty())
                continue; // below a folder that was skipped
            seen.insert(*path);
            order.append(*path);
            flags.insert(*path, {});
            continue;
        }
        if (entry.type != kit::FsEntry::Type::file)
            continue;
        const bool page = classifyFileName(path->section(QLatin1Char('/'), -1)) == FileKind::page;
        for (QString folder = parentDir(*path); !folder.isEmpty(); folder = parentDir(folder)) {
            auto it = flags.find(folder);
            if (it == flags.end())
                break;
            (page ? it->page : it->other) = true;
        }
    }

    QStringList listed;
    for (const QString& folder : order) {
        const FolderFlags f = flags.value(folder);
        if (!(f.page || !f.other))
            continue;
        // A folder below one that is not listed is not listed either.
        bool hiddenAbove = false;
        for (QString up = parentDir(folder); !up.isEmpty(); up = parentDir(up)) {
            const FolderFlags g = flags.value(up);
            if (!(g.page || !g.other)) {
                hiddenAbove = true;
                break;
            }
        }
        if (!hiddenAbove)
            listed.append(folder);
    }
    std::sort(listed.begin(), listed.end(), nameLess);
    m_folders = listed;
    m_knownDirs = seen;
}

} // namespace velumo
