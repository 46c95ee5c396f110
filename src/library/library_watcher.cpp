#include "library/library_watcher.h"

#include "kit/async/spawn.h"
#include "kit/error.h"
#include "kit/fs/directory_watcher.h"

#include <QFileInfo>
#include <QPointer>
#include <QtDebug>

namespace velumo {

namespace {

// Runs a step that the event loop started; its failure is logged, never thrown into the loop.
template <typename Step>
void guarded(const char* what, Step step)
{
    try {
        step();
    } catch (const std::exception& error) {
        qWarning().noquote() << "library watcher:" << what << "failed:" << kit::describeException(error);
    }
}

void addOnce(QStringList& list, const QString& path)
{
    if (!list.contains(path))
        list.append(path);
}

} // namespace

LibraryWatcher::LibraryWatcher(Library& library, kit::Scheduler& scheduler, QObject* parent)
    : QObject(parent), m_library(library), m_scheduler(scheduler)
{
}

LibraryWatcher::~LibraryWatcher()
{
    dispose();
}

void LibraryWatcher::start()
{
    watch(std::nullopt);
}

void LibraryWatcher::start(kit::FolderWatches watches)
{
    watch(std::move(watches));
}

void LibraryWatcher::watch(std::optional<kit::FolderWatches> watches)
{
    auto hints = std::make_unique<kit::DirectoryWatcher>(m_library.store().root());
    connect(hints.get(), &kit::DirectoryWatcher::hint, this, [this](const QString& path) {
        guarded("a hint", [&] { onHint(path); });
    });
    // Queued: the directory watcher must not be destroyed inside its own signal.
    const auto restartLater = [this] { guarded("restarting", [&] { restart(); }); };
    connect(hints.get(), &kit::DirectoryWatcher::failed, this, restartLater, Qt::QueuedConnection);
    connect(hints.get(), &kit::DirectoryWatcher::ended, this, restartLater, Qt::QueuedConnection);
    if (watches)
        hints->start(std::move(*watches));
    else
        hints->start();
    m_hints = std::move(hints);
}

void LibraryWatcher::dispose()
{
    m_disposed = true;
    cancelTimer();
    stopWatching();
}

void LibraryWatcher::onHint(const QString& path)
{
    const QString rel = toRel(m_library.store().root(), path);
    // The root itself is "." and so ignored like the metadata folder and hidden entries.
    if (rel.startsWith(QLatin1String("..")) || isIgnoredPath(rel))
        return;
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        addOnce(m_trees, rel);
    addOnce(m_dirs, parentDir(rel));

    const qint64 now = m_scheduler.now();
    if (!m_firstHint)
        m_firstHint = now;
    cancelTimer();
    const qint64 delay = now - *m_firstHint < maxDelayMs ? debounceMs : 0;
    m_timer = m_scheduler.start(delay, [this] { guarded("a flush", [&] { flush(); }); });
}

void LibraryWatcher::flush()
{
    cancelTimer();
    m_firstHint.reset();
    // While a scan runs, what came meanwhile waits for its end.
    if (m_disposed || m_scanning || (m_dirs.isEmpty() && m_trees.isEmpty()))
        return;
    m_scanning = true;
    kit::spawn(scanAndApply(std::exchange(m_dirs, {}), std::exchange(m_trees, {})));
}

QCoro::Task<> LibraryWatcher::scanAndApply(QStringList dirs, QStringList trees)
{
    QPointer<LibraryWatcher> self(this);
    auto scanning = scanPartsInBackground(m_library.store().root(), m_library.files(), dirs, trees);
    std::optional<ScannedParts> parts;
    try {
        parts = co_await std::move(scanning);
    } catch (const std::exception& error) {
        qWarning().noquote() << "library watcher: a rescan failed:" << kit::describeException(error);
    }
    if (!self || m_disposed)
        co_return;
    // Applied to the snapshot as it is now: the editor may have changed other folders meanwhile. A large rescan
    // (a folder of pages whose records the import took, say) is applied to a copy in a worker first.
    PreparedParts prepared;
    if (parts && parts->files.size() >= filesAppliedInAWorker) {
        auto preparing = preparePartsInBackground(m_library, *parts);
        try {
            prepared = co_await std::move(preparing);
        } catch (const std::exception& error) {
            qWarning().noquote() << "library watcher: applying a rescan in a worker failed:"
                                 << kit::describeException(error);
        }
        if (!self || m_disposed)
            co_return;
    }
    if (parts) {
        prepared.parts = std::move(*parts);
        guarded("a flush", [&] { emitChanges(std::move(prepared)); });
    }
    m_scanning = false;
    if (!m_timer && (!m_dirs.isEmpty() || !m_trees.isEmpty()))
        flush();
}

void LibraryWatcher::emitChanges(PreparedParts prepared)
{
    LibraryEvent change = m_library.applyParts(std::move(prepared));
    // Nothing to report when the editor already applied what the hint is about, or only times changed.
    if (change.paths.isEmpty() && !change.plan.hasChanges())
        return;
    QMetaObject::invokeMethod(
        this,
        [this, change = std::move(change)] {
            if (!m_disposed)
                Q_EMIT event(change);
        },
        Qt::QueuedConnection);
}

void LibraryWatcher::rescan()
{
    m_dirs.clear();
    m_trees = QStringList{QString()};
    flush();
}

void LibraryWatcher::restart()
{
    stopWatching();
    if (m_disposed)
        return;
    if (!QFileInfo(m_library.store().root()).isDir()) {
        // A root that is gone leaves the watcher stopped; the library stays open until its owner closes it.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!m_disposed)
                    Q_EMIT rootGone();
            },
            Qt::QueuedConnection);
        return;
    }
    rescan();
    start();
}

void LibraryWatcher::cancelTimer()
{
    if (m_timer)
        m_scheduler.cancel(*std::exchange(m_timer, std::nullopt));
}

void LibraryWatcher::stopWatching()
{
    if (!m_hints)
        return;
    m_hints->disconnect(this);
    m_hints.reset();
}

} // namespace velumo
