#include "library/session/library_session.h"

#include "kit/async/completer.h"
#include "kit/async/drop_in_background.h"
#include "kit/async/spawn.h"
#include "kit/error.h"
#include "kit/fs/directory_watcher.h"
#include "kit/fs/file_lock.h"
#include "library/index/search_index.h"
#include "library/library_watcher.h"
#include "library/temporary_sweep.h"

#include <QCoroFuture>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QtConcurrent>
#include <QtDebug>

namespace velumo {

// The lock that keeps one library from being opened twice at the same time: by this engine (the set of held
// lock paths) or by another process (an exclusive flock on the lock file). The lock file is never written
// and stays on disk after release.
class LibraryLock {
public:
    static std::unique_ptr<LibraryLock> acquire(const QString& path)
    {
        if (held().contains(path))
            throw LibraryException(&L::msgLibraryOpenHere);
        auto file = kit::FileLock::tryAcquire(path);
        if (!file)
            throw LibraryException(&L::msgLibraryOpenElsewhere);
        held().insert(path);
        return std::unique_ptr<LibraryLock>(new LibraryLock(path, std::move(file)));
    }

    ~LibraryLock() { release(); }

    // Gives the lock back; calling it again does nothing.
    void release()
    {
        if (!held().remove(m_path))
            return;
        m_file->release();
    }

private:
    LibraryLock(QString path, std::unique_ptr<kit::FileLock> file) : m_path(std::move(path)), m_file(std::move(file)) {}

    // The lock paths held in this process, for its whole life.
    static QSet<QString>& held()
    {
        static QSet<QString> paths;
        return paths;
    }

    QString m_path;
    std::unique_ptr<kit::FileLock> m_file;
};

namespace {

QFuture<void> finishedFuture()
{
    QFutureInterface<void> done;
    done.reportStarted();
    done.reportFinished();
    return done.future();
}

QCoro::Task<void> syncIndex(SearchIndex& index, Library& library)
{
    const auto done = index.sync(library);
    co_await done;
}

} // namespace

LibrarySession::LibrarySession(std::unique_ptr<Library> library, std::shared_ptr<SearchIndex> index,
                               std::unique_ptr<LibraryLock> lock, const SystemTrash& systemTrash, Options options)
    : m_library(std::move(library)), m_index(std::move(index)),
      m_watcher(std::make_unique<LibraryWatcher>(*m_library)),
      m_editor(std::make_unique<LibraryEditor>(*m_library, systemTrash)), m_lock(std::move(lock)),
      m_queue(finishedFuture()), m_options(std::move(options))
{
    if (!m_options.sync)
        m_options.sync = syncIndex;
    // A damaged index was replaced by an empty one: fill it again, and let listeners query it afresh.
    m_index->setRebuiltHandler(this, [this] {
        if (!m_closing)
            enqueue(std::nullopt);
    });
}

LibrarySession::~LibrarySession()
{
    m_editor.reset();
    m_watcher.reset();
    kit::dropInBackground(std::move(m_library));
}

QCoro::Task<std::unique_ptr<LibrarySession>> LibrarySession::open(QString root, QString appDataDir,
                                                                  const SystemTrash& systemTrash, Options options)
{
    const LibraryStore store = LibraryStore::open(root, options.clock);
    const QString indexPath = SearchIndex::pathFor(appDataDir, store.info().libraryId(), store.root());
    std::unique_ptr<LibraryLock> lock = LibraryLock::acquire(indexPath + QStringLiteral(".lock"));

    // From here on a failure closes what was opened and releases the lock before it passes on.
    std::shared_ptr<SearchIndex> index;
    std::unique_ptr<LibrarySession> session;
    std::exception_ptr failure;
    QElapsedTimer timer;
    timer.start();
    // The library's metadata files are read while the index opens and loads its snapshot (the scan starts once
    // the snapshot is there) and its orphans (the reconciliation waits for them). A failure of the index comes
    // first, as it did when the library was read only after the index was loaded: the library's opening is
    // abandoned before it writes anything, and its own failure, if any, goes unreported.
    OpeningInputs fromIndex;
    // The scan watches each folder just before it lists it, so the watcher, which takes the watches over, misses
    // no change made after the scan. A root that cannot be watched fails below, in the watcher's start.
    std::shared_ptr<kit::FolderWatches> watches;
    try {
        watches = std::make_shared<kit::FolderWatches>(store.root());
    } catch (const std::exception&) {
    }
    auto loading = openLibraryInBackground(store.root(), fromIndex, options.clock, watches);
    double indexMs = 0;
    try {
        auto opening = SearchIndex::open(indexPath);
        index = co_await std::move(opening);
        auto loadingSnapshot = index->loadSnapshot();
        Snapshot previous = co_await std::move(loadingSnapshot);
        fromIndex.givePrevious(std::move(previous));
        auto loadingOrphans = index->loadOrphans();
        OrphanTimes orphanSince = co_await std::move(loadingOrphans);
        fromIndex.giveOrphans(std::move(orphanSince));
        indexMs = double(timer.nsecsElapsed()) / 1e6;
    } catch (...) {
        failure = std::current_exception();
        fromIndex.abandon();
    }
    try {
        Library loaded = co_await std::move(loading);
        auto library = std::make_unique<Library>(std::move(loaded));
        if (failure)
            std::rethrow_exception(failure);
        session.reset(new LibrarySession(std::move(library), index, std::move(lock), systemTrash, std::move(options)));
        session->m_timings.index = indexMs;
        session->m_timings.library = session->m_library->openTimings();
        session->enqueue(std::nullopt); // the first synchronisation; not waited for
        session->m_watcherSubscription = connect(session->m_watcher.get(), &LibraryWatcher::event, session.get(),
                                                 &LibrarySession::onEvent);
        session->m_editorSubscription = connect(session->m_editor.get(), &LibraryEditor::event, session.get(),
                                                &LibrarySession::onEvent);
        if (watches)
            session->m_watcher->start(std::move(*watches));
        else
            session->m_watcher->start();
        // Beside the first synchronisation, on the names the opening's listings saw: no second walk of the tree.
        if (session->m_library->store().info().formatVersion() <= 1)
            session->m_sweep = QtConcurrent::run(
                [root = session->m_library->store().root(), now = session->m_library->store().now(),
                 seen = session->m_library->openTemporaries()] {
                    removeStaleTemporaries(root, now, seen);
                });
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure) {
        if (session) {
            // The first synchronisation may be running: wait for it before the index closes.
            auto closing = session->close();
            co_await std::move(closing);
        } else {
            if (index) {
                auto closing = index->close();
                co_await std::move(closing);
            }
            if (lock)
                lock->release();
        }
        std::rethrow_exception(failure);
    }
    co_return session;
}

QCoro::Task<void> LibrarySession::close()
{
    if (std::exchange(m_closing, true))
        co_return;
    disconnect(m_watcherSubscription);
    disconnect(m_editorSubscription);
    m_watcher->dispose();
    m_editor->dispose();
    const QFuture<void> queued = m_queue;
    co_await queued;
    // Events still on their way are delivered first: the closing is queued behind them.
    kit::Completer<bool> closed;
    QMetaObject::invokeMethod(
        this,
        [this, closed]() mutable {
            m_changesClosed = true;
            closed.complete(true);
        },
        Qt::QueuedConnection);
    co_await closed;
    auto closingIndex = m_index->close();
    co_await std::move(closingIndex);
    const QFuture<void> sweep = m_sweep;
    co_await sweep;
    m_lock->release();
}

void LibrarySession::onEvent(const LibraryEvent& event)
{
    enqueue(event);
}

void LibrarySession::enqueue(std::optional<LibraryEvent> event)
{
    QFutureInterface<void> turn;
    turn.reportStarted();
    const QFuture<void> previous = std::exchange(m_queue, turn.future());
    kit::spawn(runStep(previous, turn, std::move(event)));
}

QCoro::Task<void> LibrarySession::runStep(QFuture<void> previous, QFutureInterface<void> turn,
                                          std::optional<LibraryEvent> event)
{
    // Ends this step's turn however it ends; the queue itself never fails.
    struct TurnEnd {
        QFutureInterface<void> turn;
        ~TurnEnd() { turn.reportFinished(); }
    } end{turn};
    co_await previous;
    QElapsedTimer timer;
    timer.start();
    try {
        // The synchronisation takes the library as it is when its turn comes, so it covers this event.
        auto synchronising = m_options.sync(*m_index, *m_library);
        co_await std::move(synchronising);
    } catch (const std::exception& error) {
        // Only this step's event is dropped; the next step runs as usual.
        qWarning().noquote() << "index synchronisation failed:" << kit::describeException(error);
        co_return;
    }
    if (!event) {
        m_timings.firstSync = double(timer.nsecsElapsed()) / 1e6;
        m_indexing = false;
        deliver(LibraryEvent());
    } else {
        deliver(*event);
    }
}

void LibrarySession::deliver(const LibraryEvent& event)
{
    QMetaObject::invokeMethod(
        this,
        [this, event] {
            if (!m_changesClosed)
                Q_EMIT changes(event);
        },
        Qt::QueuedConnection);
}

} // namespace velumo
