// The user's commands on the open library: pages, folders, folder colours, saved views, the trash,
// conversion to Markdown, metadata tags and the refresh after an import.

#include "workspace/workspace_controller.h"

#include "kit/fs/fs_error.h"
#include "kit/text/text.h"
#include "library/index/search_index.h"
#include "library/library_editor.h"
#include "markdown/front_matter.h"

#include <QDir>
#include <QFile>

namespace velumo {

namespace {

// A folder path and every path below it.
bool isAtOrBelow(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

// `path` with the beginning `from` replaced by `to` (path is `from` or lies below it).
QString remapped(const QString& path, const QString& from, const QString& to)
{
    return to + path.mid(from.size());
}

} // namespace

QCoro::Task<std::optional<PageMeta>> WorkspaceController::createPage(QString folder, QString name)
{
    std::optional<PageMeta> created;
    auto task = run([this, folder, name, &created]() -> QCoro::Task<> {
        created = openSession().editor().createPage(folder, name, QString());
        co_return;
    });
    if (!co_await std::move(task))
        co_return std::nullopt;
    clearSearch();
    selectFolder(folder);
    m_pageId = created->id();
    m_mode = ViewMode::edit;
    // A new page is there to be written in.
    wantCaret();
    notify();
    co_return created;
}

QCoro::Task<std::optional<PageMeta>> WorkspaceController::addPageQuietly(QString folder, QString name, QString text)
{
    std::optional<PageMeta> created;
    auto task = run([this, folder, name, text, &created]() -> QCoro::Task<> {
        LibraryEditor& editor = openSession().editor();
        if (!folder.isEmpty() && !m_folders.contains(folder)) {
            // A folder that is on disk but not listed (it holds no pages yet, only attachments) is used as it
            // is: creating it again would make a second folder with a numbered name.
            const QFileInfo existing(QDir(m_root).filePath(folder));
            if (!existing.isDir() || existing.isSymLink())
                editor.createFolder(parentDir(folder), folder.section(QLatin1Char('/'), -1));
            auto reloading = reloadFolders();
            co_await std::move(reloading);
        }
        created = editor.createPage(folder, name, text);
        co_return;
    });
    if (!co_await std::move(task))
        co_return std::nullopt;
    co_return created;
}

QCoro::Task<> WorkspaceController::deletePageWork(QString id)
{
    // Pending edits reach the file first, so that the page goes to the trash with them (and its document does
    // not fail to save them after the page has gone).
    flushOpenEditor();
    auto deleting = openSession().editor().deletePage(id);
    co_await std::move(deleting);
    if (m_pageId == id)
        m_pageId.reset();
    auto refreshing = refreshTrash();
    co_await std::move(refreshing);
}

QCoro::Task<bool> WorkspaceController::deletePage(QString id)
{
    auto task = run([this, id]() { return deletePageWork(id); });
    co_return co_await std::move(task);
}

QCoro::Task<bool> WorkspaceController::deletePages(QStringList ids)
{
    auto task = runForEachPage(ids, [this](QString id) { return deletePageWork(id); });
    co_return co_await std::move(task);
}

// Each page runs in its own wrapper, which clears the last error when it starts; the first failure is put
// back at the end so that a later success does not hide it.
QCoro::Task<bool> WorkspaceController::runForEachPage(QStringList ids, std::function<QCoro::Task<>(QString id)> work)
{
    std::exception_ptr firstFailure;
    for (const QString& id : ids) {
        if (!m_session || !m_session->library().pageById(id))
            continue;
        auto task = run([&work, id]() { return work(id); });
        const bool succeeded = co_await std::move(task);
        if (!succeeded && !firstFailure)
            firstFailure = m_error;
    }
    if (firstFailure && m_error != firstFailure)
        reportFailure(firstFailure);
    clearPicked();
    co_return !firstFailure;
}

QCoro::Task<> WorkspaceController::movePageWork(QString id, QString folder, std::optional<QString> newName)
{
    m_linkReport.reset();
    // Pending edits reach the file first: the link rewrite below may write pages, and the moved page's
    // document must not save stale text over them or to the old path.
    flushOpenEditor();
    LibrarySession& session = openSession();
    const Snapshot before = session.library().files();
    const std::optional<PageMeta> old = session.library().metas().value(id);
    const PageMeta moved = newName ? session.editor().renamePage(id, *newName) : session.editor().movePage(id, folder);
    QHash<QString, QString> moves;
    if (old)
        moves.insert(old->path(), moved.path());
    auto updating = updateLinks(before, moves);
    co_await std::move(updating);
}

QCoro::Task<bool> WorkspaceController::movePage(QString id, QString folder)
{
    auto task = run([this, id, folder]() { return movePageWork(id, folder, std::nullopt); });
    co_return co_await std::move(task);
}

QCoro::Task<bool> WorkspaceController::movePages(QStringList ids, QString folder)
{
    auto task = runForEachPage(ids, [this, folder](QString id) { return movePageWork(id, folder, std::nullopt); });
    co_return co_await std::move(task);
}

QCoro::Task<bool> WorkspaceController::renamePage(QString id, QString name)
{
    auto task = run([this, id, name]() { return movePageWork(id, QString(), name); });
    co_return co_await std::move(task);
}

QCoro::Task<std::optional<QString>> WorkspaceController::createFolder(QString parent, QString name)
{
    std::optional<QString> created;
    auto task = run([this, parent, name, &created]() -> QCoro::Task<> {
        const QString path = openSession().editor().createFolder(parent, name);
        created = path;
        auto reloading = reloadFolders();
        co_await std::move(reloading);
        if (!parent.isEmpty())
            m_expanded.insert(parent);
        selectFolder(path);
    });
    if (!co_await std::move(task))
        co_return std::nullopt;
    co_return created;
}

QCoro::Task<bool> WorkspaceController::deleteFolder(QString folder)
{
    auto task = run([this, folder]() -> QCoro::Task<> {
        // Pending edits of a page inside reach its file before the folder goes to the trash.
        flushOpenEditor();
        // Held while the editor works: the library may be closed meanwhile.
        const std::shared_ptr<LibrarySession> session = m_session;
        auto deleting = openSession().editor().deleteFolder(folder);
        co_await std::move(deleting);
        if (m_session != session)
            co_return;
        moveFolderColors(folder, std::nullopt);
        QSet<QString> kept;
        for (const QString& path : std::as_const(m_expanded))
            if (!isAtOrBelow(path, folder))
                kept.insert(path);
        m_expanded = kept;
        saveExpanded();
        if (isAtOrBelow(m_folder, folder))
            m_folder = parentDir(folder);
        if (!page())
            m_pageId.reset();
        // Both read on workers at the same time.
        auto reloading = reloadFolders();
        auto refreshing = refreshTrash();
        co_await std::move(reloading);
        co_await std::move(refreshing);
    });
    co_return co_await std::move(task);
}

QCoro::Task<bool> WorkspaceController::moveFolderWrapped(QString folder, QString target, bool rename)
{
    auto task = run([this, folder, target, rename]() -> QCoro::Task<> {
        m_linkReport.reset();
        flushOpenEditor();
        LibrarySession& session = openSession();
        const Snapshot before = session.library().files();
        const QString moved = rename ? session.editor().renameFolder(folder, target)
                                     : session.editor().moveFolder(folder, target);
        afterFolderMove(folder, moved);
        auto reloading = reloadFolders();
        co_await std::move(reloading);
        auto updating = updateLinks(before, folderMoves(before.keys(), folder, moved));
        co_await std::move(updating);
    });
    co_return co_await std::move(task);
}

QCoro::Task<bool> WorkspaceController::moveFolder(QString folder, QString targetParent)
{
    auto task = moveFolderWrapped(folder, targetParent, false);
    co_return co_await std::move(task);
}

QCoro::Task<bool> WorkspaceController::renameFolder(QString folder, QString name)
{
    auto task = moveFolderWrapped(folder, name, true);
    co_return co_await std::move(task);
}

QHash<QString, QString> WorkspaceController::folderMoves(const QStringList& files, const QString& from, const QString& to)
{
    QHash<QString, QString> moves;
    for (const QString& path : files)
        if (path.startsWith(from + QLatin1Char('/')))
            moves.insert(path, remapped(path, from, to));
    return moves;
}

void WorkspaceController::afterFolderMove(const QString& from, const QString& to)
{
    QSet<QString> expanded;
    for (const QString& path : std::as_const(m_expanded))
        expanded.insert(isAtOrBelow(path, from) ? remapped(path, from, to) : path);
    m_expanded = expanded;
    saveExpanded();
    if (isAtOrBelow(m_folder, from))
        m_folder = remapped(m_folder, from, to);
    moveFolderColors(from, to);
}

// Colours follow their folder; a failed write is ignored here (only setFolderColor reports one).
void WorkspaceController::moveFolderColors(const QString& from, const std::optional<QString>& to)
{
    if (!m_session)
        return;
    FolderColors colors;
    bool matched = false;
    for (auto it = m_folderColors.cbegin(); it != m_folderColors.cend(); ++it) {
        if (!isAtOrBelow(it.key(), from)) {
            colors.insert(it.key(), it.value());
            continue;
        }
        matched = true;
        if (to)
            colors.insert(remapped(it.key(), from, *to), it.value());
    }
    if (!matched)
        return;
    m_folderColors = colors;
    try {
        FolderColorStore(m_session->library().store()).write(colors);
    } catch (const std::exception&) {
    }
}

void WorkspaceController::setFolderColor(const QString& folder, const std::optional<QString>& color)
{
    if (!m_session || folder.isEmpty())
        return;
    FolderColors colors = m_folderColors;
    if (color)
        colors.insert(folder, *color);
    else
        colors.remove(folder);
    try {
        FolderColorStore(m_session->library().store()).write(colors);
    } catch (...) {
        reportFailure(std::current_exception());
        return;
    }
    m_folderColors = colors;
    notify();
}

QCoro::Task<bool> WorkspaceController::saveView(SmartView view)
{
    auto task = run([this, view]() -> QCoro::Task<> {
        m_trashSelected = false;
        ViewStore(openSession().library().store()).write(view);
        m_viewId = view.id();
        m_tag.reset();
        clearSearch();
        auto refreshing = refreshViews();
        co_await std::move(refreshing);
    });
    co_return co_await std::move(task);
}

QCoro::Task<bool> WorkspaceController::deleteView(QString id)
{
    auto task = run([this, id]() -> QCoro::Task<> {
        ViewStore(openSession().library().store()).remove(id);
        if (m_viewId == id)
            m_viewId.reset();
        auto refreshing = refreshViews();
        co_await std::move(refreshing);
    });
    co_return co_await std::move(task);
}

// Entries already emptied leave the list even when a later one fails.
QCoro::Task<bool> WorkspaceController::emptyTrash()
{
    auto task = run([this]() -> QCoro::Task<> {
        // Held while the editor works: the library may be closed meanwhile.
        const std::shared_ptr<LibrarySession> session = m_session;
        std::exception_ptr failure;
        try {
            auto emptying = openSession().editor().emptyRecycleBin();
            co_await std::move(emptying);
        } catch (...) {
            failure = std::current_exception();
        }
        if (m_session == session) {
            auto refreshing = refreshTrash();
            co_await std::move(refreshing);
        }
        if (failure)
            std::rethrow_exception(failure);
    });
    co_return co_await std::move(task);
}

QCoro::Task<bool> WorkspaceController::restoreFromTrash(TrashItem item)
{
    auto task = run([this, item]() -> QCoro::Task<> {
        openSession();
        // Held while the editor works: the library may be closed meanwhile.
        const std::shared_ptr<LibrarySession> session = m_session;
        auto restoring = session->editor().restore(item);
        const QString path = co_await std::move(restoring);
        if (m_session != session)
            co_return;
        // Both read on workers at the same time.
        auto reloading = reloadFolders();
        auto refreshing = refreshTrash();
        co_await std::move(reloading);
        co_await std::move(refreshing);
        if (m_session != session)
            co_return;
        if (item.folder()) {
            selectFolder(path);
        } else if (const std::optional<PageMeta> page = session->library().pageByPath(path)) {
            selectFolder(parentDir(path));
            m_pageId = page->id();
            ++m_revealSerial;
        }
    });
    co_return co_await std::move(task);
}

QCoro::Task<bool> WorkspaceController::convertToMarkdown(QString id)
{
    auto task = run([this, id]() -> QCoro::Task<> {
        LibrarySession& session = openSession();
        Library& library = session.library();
        const PageMeta converted = session.editor().convertPage(id);
        if (!converted.tags().isEmpty()) {
            const QString file = QDir(library.store().root()).filePath(converted.path());
            QFile input(file);
            if (!input.open(QIODevice::ReadOnly))
                throw kit::FileSystemException(input.errorString(), file);
            // Strict: rewriting a file that is not UTF-8 would replace its bytes.
            const std::optional<QString> text = kit::decodeUtf8Strict(input.readAll());
            if (!text)
                throw EditException(&L::msgNotUtf8, file);
            session.editor().writePage(id, setFrontmatterTags(*text, converted.tags()).toUtf8());
            const PageMeta current = library.metas().value(id).value_or(converted);
            library.store().writePageMeta(current.copyWith({.tags = QStringList()}));
            library.reloadMetas();
        }
        auto syncing = session.index().sync(library);
        co_await std::move(syncing);
    });
    co_return co_await std::move(task);
}

QCoro::Task<bool> WorkspaceController::setMetaTags(QString id, QStringList tags)
{
    auto task = run([this, id, tags]() -> QCoro::Task<> {
        LibrarySession& session = openSession();
        Library& library = session.library();
        if (library.store().info().formatVersion() > 1)
            throw LibraryException(&L::msgLibraryReadOnly);
        const std::optional<PageMeta> page = library.pageById(id);
        if (!page)
            co_return;
        library.store().writePageMeta(page->copyWith({.tags = normalizeTags(tags)}));
        library.reloadMetas();
        auto syncing = session.index().sync(library);
        co_await std::move(syncing);
        auto refreshing = refreshTags();
        co_await std::move(refreshing);
    });
    co_return co_await std::move(task);
}

QCoro::Task<> WorkspaceController::afterImport(QString folder)
{
    if (!m_session)
        co_return;
    std::shared_ptr<LibrarySession> session = m_session;
    auto syncing = session->index().sync(session->library());
    co_await std::move(syncing);
    if (m_session != session)
        co_return;
    auto reloading = reloadFolders();
    co_await std::move(reloading);
    if (m_session != session)
        co_return;
    ++m_revision;
    m_expanded.insert(folder);
    saveExpanded();
    selectFolder(folder);
    auto refreshing = refreshTags();
    co_await std::move(refreshing);
}

} // namespace velumo
