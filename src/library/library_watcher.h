#pragma once
// Follows the changes other programs make to an open library. The hints of a recursive directory watcher
// on the library root are collected into two sets of folders (folders whose own files are rescanned, and
// folders rescanned with everything below them) and flushed as one partial rescan 100 ms after the last
// hint, or at once for a hint that comes 500 ms or more after the first one not yet flushed. Each flush
// applies the new snapshot to the library (reconciling its page metadata) and emits one `event` when any
// file or page changed. Hints inside the metadata folder, for hidden entries and for the root itself are
// dropped.
//
// When the hint stream fails (the kernel's queue overflowed) or ends, the watcher rescans the whole
// library and starts again; a root that is gone leaves it stopped for good, the library staying open, and
// is announced once by rootGone().
//
// Runs on the UI thread, except the rescans with their hashing: a worker scans the flushed folders, and their
// result is applied to the library's snapshot as it is then (only the rescanned folders are replaced). The
// result of a large rescan is applied to a copy of the library in another worker, which the library takes over
// unless it changed meanwhile (else the result is applied to it as it is then). One rescan runs at a time;
// hints that come meanwhile are flushed when it ends. Events are queued: listeners get them from the event
// loop, never inside a flush, and none after dispose(). Failures of a rescan or of a metadata write during a
// flush are logged.

#include "library/library.h"

#include "kit/async/scheduler.h"

#include <QCoro/QCoroTask>

#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>

namespace velumo::kit {
class DirectoryWatcher;
class FolderWatches;
}

namespace velumo {

class LibraryWatcher : public QObject {
    Q_OBJECT

public:
    // The quiet time after the last hint before a flush.
    static constexpr qint64 debounceMs = 100;
    // The longest time hints wait, counted from the first one not yet flushed.
    static constexpr qint64 maxDelayMs = 500;
    // Rescans of this many files or more are applied to a copy of the library in a worker. A smaller one costs
    // the UI thread less than the copy of the whole snapshot or records it would make if it changed the library
    // while a worker shares them.
    static constexpr qsizetype filesAppliedInAWorker = 1000;

    // `library` is owned by the caller and outlives the watcher; `scheduler` gives the time and the flush timer.
    explicit LibraryWatcher(Library& library, kit::Scheduler& scheduler = kit::systemScheduler(),
                            QObject* parent = nullptr);
    ~LibraryWatcher() override;

    // Watches the library root; ready when it returns. Throws kit::FileSystemException when the root cannot
    // be watched.
    void start();
    // Takes over the watches the library's opening made of its root and folders (Library::open): what changed
    // in them since is flushed like any later change.
    void start(kit::FolderWatches watches);
    // Stops for good: no flush, no restart and no event afterwards.
    void dispose();

Q_SIGNALS:
    void event(const velumo::LibraryEvent& event);
    // The library root is no longer a folder (moved, renamed or deleted); the watcher has stopped.
    void rootGone();

private:
    friend class LibraryWatcherTest;

    void watch(std::optional<kit::FolderWatches> watches);
    void onHint(const QString& path);
    void flush();
    QCoro::Task<> scanAndApply(QStringList dirs, QStringList trees);
    void emitChanges(PreparedParts prepared);
    // The whole library, flushed like the folders of hints.
    void rescan();
    void restart();
    void cancelTimer();
    void stopWatching();

    Library& m_library;
    kit::Scheduler& m_scheduler;
    std::unique_ptr<kit::DirectoryWatcher> m_hints;
    QStringList m_dirs;
    QStringList m_trees;
    std::optional<kit::Scheduler::TimerId> m_timer;
    std::optional<qint64> m_firstHint;
    // A worker scans the folders of a flush.
    bool m_scanning = false;
    bool m_disposed = false;
};

} // namespace velumo
