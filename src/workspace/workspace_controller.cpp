#include "workspace/workspace_controller.h"

#include "kit/async/spawn.h"
#include "kit/json/json.h"
#include "library/index/search_index.h"
#include "library/library_editor.h"
#include "library/library_store.h"
#include "library/library_watcher.h"
#include "platform/font_server_config.h"
#include "workspace/kept_at_exit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QTimer>
#include <QtDebug>

namespace velumo {

namespace {

QString lastSegment(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    const QString name = QFileInfo(clean).fileName();
    return name.isEmpty() ? clean : name;
}

} // namespace

WorkspaceController::WorkspaceController(AppEnv env, QObject* parent)
    : QObject(parent)
    , m_env(std::move(env))
    , m_settings(AppSettings::load(m_env.appDataDir))
    , m_fonts(std::make_unique<FontLibrary>(QDir(m_env.appDataDir).filePath(QStringLiteral("fonts")),
                                            fontServerOrigin()))
{
    // The font library's console lines in the language the user chose for the windows.
    m_fonts->setLogLanguage([this]() -> const L& { return L::forLanguage(m_settings.language(), AppSettings::systemLocale()); });
}

// A session still open here is the caller's fault (close it first); it is closed in the background.
WorkspaceController::~WorkspaceController()
{
    disconnect(m_changeSubscription);
    if (auto session = std::move(m_session))
        kit::spawn([](std::shared_ptr<LibrarySession> session) -> QCoro::Task<> {
            auto closing = session->close();
            co_await std::move(closing);
        }(std::move(session)));
}

// ---- Getters ----

bool WorkspaceController::locked() const
{
    return m_settings.readOnlyLock();
}

std::optional<PageMeta> WorkspaceController::page() const
{
    if (!m_session || !m_pageId)
        return std::nullopt;
    return m_session->library().pageById(*m_pageId);
}

std::optional<SmartView> WorkspaceController::view() const
{
    for (const SmartView& view : m_views)
        if (m_viewId && view.id() == *m_viewId)
            return view;
    return std::nullopt;
}

std::optional<TrashItem> WorkspaceController::trashItem() const
{
    for (const TrashItem& item : m_trashItems)
        if (m_trashItemId && item.id() == *m_trashItemId)
            return item;
    return std::nullopt;
}

bool WorkspaceController::indexing() const
{
    return m_session && m_session->indexing();
}

LibrarySession& WorkspaceController::openSession() const
{
    if (!m_session)
        throw LibraryException(&L::msgNoLibraryOpen);
    return *m_session;
}

// ---- Wrapper and failures ----

QCoro::Task<bool> WorkspaceController::run(std::function<QCoro::Task<>()> action)
{
    m_busy = true;
    m_error = nullptr;
    notify();
    std::exception_ptr failure;
    try {
        auto task = action();
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    m_busy = false;
    if (failure)
        m_error = failure;
    // A failure because the library's folder has gone (one the watcher cannot see, such as a renamed parent
    // folder) is told as such.
    if (failure && libraryGone())
        closeGoneLibrary();
    notify();
    co_return !failure;
}

void WorkspaceController::reportFailure(std::exception_ptr failure)
{
    m_error = std::move(failure);
    if (libraryGone())
        closeGoneLibrary();
    notify();
}

void WorkspaceController::reportKeptText(const KeptText& kept)
{
    if (m_keptAtEnd)
        m_keptAtEnd->append(kept);
    QList<KeptText> all;
    try {
        if (m_error)
            std::rethrow_exception(m_error);
    } catch (const LibraryGoneFailure& gone) {
        // The library closed because its folder went away: told first, with where the text went.
        m_error = std::make_exception_ptr(LibraryGoneFailure(gone.name(), gone.root(), gone.kept() + QList<KeptText>{kept}));
        notify();
        return;
    } catch (const UnsavedTextKept& earlier) {
        all = earlier.kept();
    } catch (...) {
    }
    all.append(kept);
    m_error = std::make_exception_ptr(UnsavedTextKept(all));
    notify();
}

void WorkspaceController::endEditing()
{
    if (!m_session || !m_releaseEditor)
        return;
    m_keptAtEnd.emplace();
    m_pageId.reset();
    m_releaseEditor();
    const QList<KeptText> kept = *std::exchange(m_keptAtEnd, std::nullopt);
    if (kept.isEmpty())
        return;
    try {
        addKeptAtExit(m_env.appDataDir, kept);
    } catch (const std::exception& failure) {
        // The console is all that is left to tell it.
        qWarning().noquote() << "where unsaved text was kept could not be noted for the next start:"
                             << kit::describeException(failure);
    }
}

QCoro::Task<> WorkspaceController::end()
{
    endEditing();
    auto closing = closeLibrary(false);
    co_await std::move(closing);
}

void WorkspaceController::tellTextKeptAtLastEnd()
{
    for (const KeptText& kept : takeKeptAtExit(m_env.appDataDir))
        reportKeptText(kept);
}

void WorkspaceController::noticeFailedWrite()
{
    // Not at once: the failing write's document is still telling its listeners, and closing the library
    // disposes it. One look however often it is asked for meanwhile.
    if (std::exchange(m_goneCheckQueued, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_goneCheckQueued = false;
            if (!libraryGone())
                return;
            closeGoneLibrary();
            notify();
        },
        Qt::QueuedConnection);
}

void WorkspaceController::clearError()
{
    m_error = nullptr;
    notify();
}

// ---- Library lifecycle ----

// Opens and closes run one after the other: each waits for the one queued before it, so two opens never
// hold two sessions and a close never races an open. The turn passes on through a queued call, so the next
// step never starts inside the one that ends.
QCoro::Task<> WorkspaceController::serialised(std::function<QCoro::Task<>()> step)
{
    std::optional<kit::Completer<bool>> previous = std::exchange(m_lifecycleTail, kit::Completer<bool>());
    kit::Completer<bool> mine = *m_lifecycleTail;
    auto passOn = [this, mine]() mutable {
        QMetaObject::invokeMethod(this, [mine]() mutable { mine.complete(true); }, Qt::QueuedConnection);
    };
    if (previous)
        co_await *previous;
    try {
        auto task = step();
        co_await std::move(task);
    } catch (...) {
        passOn();
        throw;
    }
    passOn();
}

QCoro::Task<bool> WorkspaceController::openLibrary(QString root)
{
    auto task = run([this, root]() -> QCoro::Task<> {
        if (!LibraryStore::isLibrary(root))
            LibraryStore::create(root, lastSegment(root));
        auto opening = open(root);
        co_await std::move(opening);
    });
    co_return co_await std::move(task);
}

QCoro::Task<bool> WorkspaceController::createLibrary(QString parent, QString name)
{
    auto task = run([this, parent, name]() -> QCoro::Task<> {
        const QString target = QDir(parent).filePath(sanitizeName(name));
        if (QFileInfo::exists(target))
            throw FolderExistsException(target);
        if (!QDir().mkpath(target))
            throw LibraryException(&L::msgCannotCreateFolder, target);
        LibraryStore::create(target, lastSegment(target));
        auto opening = open(target);
        co_await std::move(opening);
    });
    co_return co_await std::move(task);
}

QCoro::Task<> WorkspaceController::closeLibrary(bool notify)
{
    auto task = serialised([this, notify]() { return closeNow(notify); });
    co_await std::move(task);
}

QCoro::Task<> WorkspaceController::closeNow(bool notifyAfter)
{
    // The page is forgotten first, so that the editor lets go of it while its session still lives.
    m_pageId.reset();
    if (m_session && m_releaseEditor)
        m_releaseEditor();
    disconnect(m_changeSubscription);
    m_changeSubscription = {};
    disconnect(m_goneSubscription);
    m_goneSubscription = {};
    std::shared_ptr<LibrarySession> old = std::exchange(m_session, nullptr);
    m_root.clear();
    if (old) {
        auto closing = old->close();
        co_await std::move(closing);
    }
    if (notifyAfter)
        notify();
}

QCoro::Task<> WorkspaceController::open(QString root)
{
    auto task = serialised([this, root]() -> QCoro::Task<> {
        auto closing = closeNow(false);
        co_await std::move(closing);

        auto opening = LibrarySession::open(root, m_env.appDataDir, *m_env.systemTrash, m_sessionOptions);
        std::shared_ptr<LibrarySession> session = co_await std::move(opening);
        m_session = session;
        m_root = session->library().store().root();
        m_changeSubscription = connect(session.get(), &LibrarySession::changes, this,
                                       [this](const LibraryEvent& event) { onChange(event); });
        m_goneSubscription = connect(&session->watcher(), &LibraryWatcher::rootGone, this, [this] {
            closeGoneLibrary();
            notify();
        });

        auto firstSync = waitForFirstSync(session);
        co_await std::move(firstSync);
        if (m_session != session)
            co_return;

        m_folder.clear();
        m_pageId.reset();
        m_query.clear();
        m_picked = {};
        m_hits.clear();
        m_expanded.clear();
        m_chosenColorFilter.reset();
        m_filterExpanded.clear();
        m_folderColors = FolderColorStore(session->library().store()).read();
        takeOpenFolders();
        for (const QString& folder : m_settings.expandedFolders(m_root))
            if (m_folders.contains(folder))
                m_expanded.insert(folder);
        m_tag.reset();
        m_viewId.reset();
        m_trashSelected = false;
        m_trashMark.reset();
        auto trash = refreshTrash();
        co_await std::move(trash);
        if (m_session != session)
            co_return;
        kit::spawn(refreshTags());
        ++m_revision;
        // Told once an opening: the library works from its page files, its records live only while it is open.
        const LibraryStore& store = session->library().store();
        if (store.pagesFolderRefused())
            m_error = std::make_exception_ptr(LibraryException(&L::msgPagesFolderRefused, store.pagesFolder()));
        // Last, so that a failed write leaves a fully opened library: the failure is only the last error.
        writeSetting([this] { m_settings.rememberLibrary(m_root); });
    });
    co_await std::move(task);
}

bool WorkspaceController::libraryGone() const
{
    return m_session && !QFileInfo(m_root).isDir();
}

void WorkspaceController::closeGoneLibrary()
{
    if (!m_session)
        return;
    m_error = std::make_exception_ptr(LibraryGoneFailure(m_session->library().store().info().name(), m_root));
    kit::spawn(closeLibrary());
}

// Waits for the session's pending index work, but no longer than m_firstSyncWait; the synchronisation goes
// on after that and announces its end with the empty change event.
QCoro::Task<> WorkspaceController::waitForFirstSync(std::shared_ptr<LibrarySession> session)
{
    QFuture<void> queue = session->queue();
    if (queue.isFinished())
        co_return;
    kit::Completer<bool> done;
    auto* watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcher<void>::finished, this, [done]() mutable { done.complete(true); });
    watcher->setFuture(queue);
    QTimer::singleShot(m_firstSyncWait, this, [done]() mutable { done.complete(true); });
    co_await done;
    watcher->deleteLater();
}

QCoro::Task<> WorkspaceController::openLast()
{
    const std::optional<QString> last = m_settings.lastLibrary();
    if (!last)
        co_return;
    if (LibraryStore::isLibrary(*last)) {
        auto task = openLibrary(*last);
        co_await std::move(task);
        co_return;
    }
    writeSetting([&] { m_settings.forgetLibrary(*last); });
}

void WorkspaceController::forgetLibrary(const QString& root)
{
    writeSetting([&] { m_settings.forgetLibrary(root); });
    notify();
}

QStringList WorkspaceController::recentLibraries() const
{
    QStringList roots;
    for (const QString& root : m_settings.recentLibraries())
        if (QFileInfo::exists(QDir(LibraryStore::metaDir(root)).filePath(QStringLiteral("library.json"))))
            roots.append(root);
    return roots;
}

QString WorkspaceController::libraryDisplayName(const QString& root)
{
    try {
        QFile file(QDir(LibraryStore::metaDir(root)).filePath(QStringLiteral("library.json")));
        if (file.open(QIODevice::ReadOnly)) {
            const kit::Json info = kit::parseJson(file.readAll());
            if (info.is_object() && info.contains("name") && info["name"].is_string()) {
                const QString name = QString::fromStdString(info["name"].get<std::string>());
                if (!name.isEmpty())
                    return name;
            }
        }
    } catch (...) {
    }
    return lastSegment(root);
}

// ---- View state ----

void WorkspaceController::setMode(ViewMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    notify();
}

void WorkspaceController::toggleMode()
{
    setMode(m_mode == ViewMode::edit ? ViewMode::source : ViewMode::edit);
}

void WorkspaceController::toggleLock()
{
    writeSetting([&] { m_settings.setReadOnlyLock(!m_settings.readOnlyLock()); });
    notify();
}

void WorkspaceController::toggleCodeWrap()
{
    m_codeWrap = !m_codeWrap;
    notify();
}

void WorkspaceController::setSourcePaper(const QString& paper)
{
    writeSetting([&] { m_settings.setSourcePaper(paper); });
    notify();
}

void WorkspaceController::setTrashStyle(const QString& style)
{
    writeSetting([&] { m_settings.setTrashStyle(style); });
    notify();
}

bool WorkspaceController::writeSetting(const std::function<void()>& write)
{
    try {
        write();
        return true;
    } catch (...) {
        // Kept as the last error, which the banner shows.
        m_error = std::current_exception();
        return false;
    }
}

void WorkspaceController::flushOpenEditor()
{
    if (m_flushEditor)
        m_flushEditor();
}

} // namespace velumo
