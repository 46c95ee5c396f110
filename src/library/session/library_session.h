#pragma once
// One open library: its lock, its search index, the in-memory Library, the LibraryWatcher that follows
// other programs' changes and the LibraryEditor through which the application makes its own.
//
// Every event of the watcher and of the editor is queued, in the order they were emitted; for each one the
// session runs an index synchronisation that begins after it and only when that has been committed passes
// the event on through `changes`, so whoever reacts finds the index in step. The first event on `changes`
// is the empty one, once the first synchronisation has finished. A synchronisation that fails drops only
// its own event (logged); the later ones go on as usual, and `queue` never fails. When the index replaces a
// damaged file by an empty one, a synchronisation is queued that fills it, followed by an empty event.
//
// One library (same library id and same root path) is open at most once: a second opening in this process
// fails with msgLibraryOpenHere, one in another process (an exclusive flock on the lock file next to the
// index) with msgLibraryOpenElsewhere, both as LibraryException.
//
// Runs on the UI thread; loading the library and each synchronisation run in background workers. `changes`
// is delivered from the event loop, never inside the call that caused it. A session is closed once and
// never reopened; it must be closed (close() completed) before it is destroyed.

#include "library/library.h"
#include "library/library_editor.h"

#include <QCoroTask>
#include <QFuture>
#include <QObject>
#include <functional>
#include <memory>

namespace velumo {

class LibraryLock;
class LibraryWatcher;
class SearchIndex;
class SystemTrash;

class LibrarySession : public QObject {
    Q_OBJECT

public:
    // Seams for tests.
    struct Options {
        // The library's clock (page metadata times); the current UTC time by default.
        Clock clock;
        // Runs one index synchronisation of the library; SearchIndex::sync by default.
        std::function<QCoro::Task<void>(SearchIndex& index, Library& library)> sync;
    };

    // Opens the library at `root` with its index below `appDataDir`: takes the lock, loads the library in a
    // background worker while the index opens and loads its snapshot (the worker reads the page metadata at
    // once and scans the tree, hashing only files changed since that snapshot, once it is there), starts the
    // first synchronisation without waiting for it, starts the watcher on the watches the scan made, and
    // removes what interrupted writes left behind in a background worker (removeStaleTemporaries; not in a
    // library of a newer format). The failures of the store, the lock, the index, the loading and the watcher
    // pass on, in that order of precedence; nothing stays held after a failure, and the library is not
    // written when the index fails.
    // `systemTrash` is used by the editor and outlives the session.
    static QCoro::Task<std::unique_ptr<LibrarySession>> open(QString root, QString appDataDir,
                                                             const SystemTrash& systemTrash, Options options = {});

    ~LibrarySession() override;

    // Stops taking events, stops the watcher and the editor, waits for every queued step (their events are
    // still delivered), closes `changes`, closes the index, waits for the sweep and releases the lock, in
    // that order. Calling it
    // again does nothing.
    QCoro::Task<void> close();

    Library& library() { return *m_library; }
    SearchIndex& index() { return *m_index; }
    LibraryWatcher& watcher() { return *m_watcher; }
    LibraryEditor& editor() { return *m_editor; }
    // Completes when every step queued so far has finished; never fails.
    QFuture<void> queue() const { return m_queue; }
    // True until the first index synchronisation has succeeded.
    bool indexing() const { return m_indexing; }

    // How long the steps of opening took, in milliseconds.
    struct Timings {
        // Opening the index and loading its stored snapshot and orphans.
        double index = 0;
        // The steps of loading the library.
        OpenTimings library;
        // The first index synchronisation, once it has succeeded.
        double firstSync = 0;
    };
    const Timings& timings() const { return m_timings; }

Q_SIGNALS:
    void changes(const velumo::LibraryEvent& event);

private:
    LibrarySession(std::unique_ptr<Library> library, std::shared_ptr<SearchIndex> index,
                   std::unique_ptr<LibraryLock> lock, const SystemTrash& systemTrash, Options options);

    void onEvent(const LibraryEvent& event);
    void enqueue(std::optional<LibraryEvent> event);
    QCoro::Task<void> runStep(QFuture<void> previous, QFutureInterface<void> turn, std::optional<LibraryEvent> event);
    void deliver(const LibraryEvent& event);

    std::unique_ptr<Library> m_library;
    std::shared_ptr<SearchIndex> m_index;
    std::unique_ptr<LibraryWatcher> m_watcher;
    std::unique_ptr<LibraryEditor> m_editor;
    bool m_changesClosed = false;
    QMetaObject::Connection m_watcherSubscription;
    QMetaObject::Connection m_editorSubscription;
    std::unique_ptr<LibraryLock> m_lock;
    QFuture<void> m_queue;
    QFuture<void> m_sweep; // removeStaleTemporaries, started at opening
    bool m_indexing = true;
    bool m_closing = false;
    Options m_options;
    Timings m_timings;
};

} // namespace velumo
