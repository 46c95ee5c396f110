#pragma once
// SearchIndex: one open index of a library — an SQLite database in the application data folder served by a
// database worker thread of its own that holds the only connection.
//
// Every operation but pathFor runs its statements on that worker and completes on the caller's thread (which
// must run a Qt event loop). Synchronisations are queued one behind the other; each is one transaction, so a
// query sees the index as it was before or after a synchronisation, never in between. Queries are not queued
// behind synchronisations. Failures (SqlException, FileSystemException) fail the operation's task.
//
// The index is a cache of the library: a database file that any statement finds damaged (SQLITE_CORRUPT,
// SQLITE_NOTADB), at opening or later, is moved aside ("index.db.broken-<ms>") and begun anew, and the
// statement runs once more on the new file. The new index is empty until the next synchronisation; the
// rebuilt handler lets the owner start one.

#include "library/index/search_hit.h"

#include "domain/timestamp.h"
#include "library/reconcile.h"
#include "kit/sql/db_worker.h"

#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class QObject;

namespace velumo {

class Library;
struct SyncJob;

// The result of a synchronisation: callers only wait for it.
struct SyncStats {
};

class SearchIndex {
public:
    // <appDataDir>/libraries/<libraryId>-<first 12 hex digits of SHA-256 of the root's UTF-8>/index.db.
    // `root` is the library root with symbolic links already resolved.
    static QString pathFor(const QString& appDataDir, const QString& libraryId, const QString& root);

    // Creates the folder of `path`, opens (or creates) the database, brings its schema up to date and runs
    // the tokenizer check.
    static QCoro::Task<std::shared_ptr<SearchIndex>> open(const QString& path);

    ~SearchIndex();
    SearchIndex(const SearchIndex&) = delete;
    SearchIndex& operator=(const SearchIndex&) = delete;

    const QString& path() const { return m_path; }

    // Closes the connection after the work already sent to the worker. Does not wait for queued
    // synchronisations: wait for queue() first.
    QCoro::Task<void> close();

    // `handler` runs on `context`'s thread (queued) whenever a damaged file has been replaced by a new,
    // empty one. `context` must outlive the work sent to the worker (until close() has completed).
    void setRebuiltHandler(QObject* context, std::function<void()> handler);

    // The tail of the chain of synchronisations; it never fails.
    QFuture<void> queue() const { return m_queue; }

    // Queues a synchronisation: when its turn comes, `capture` builds the job on the caller's thread, then the
    // job runs on a worker of its own as one transaction on a connection of its own (queries go on seeing the
    // last committed state meanwhile). Completes when it is committed.
    QCoro::Task<SyncStats> sync(const std::function<SyncJob()>& capture);
    // The same with the job taken from `library`, which must outlive the returned task: when the turn comes the
    // library is copied on the caller's thread (cheap: the copy shares its parts) and the job is built from
    // the copy on the worker.
    QCoro::Task<SyncStats> sync(const Library& library);

    // Pages matching the search text, best first, at most `limit`; empty when the text has nothing to search.
    QCoro::Task<QList<SearchHit>> search(const QString& text, int limit);
    // The same hits that can be given up: setting `stop` (from any thread) ends its statement at its next
    // steps and the search fails with an SqlException (SQLITE_INTERRUPT), so that the worker is free for the
    // next query.
    QCoro::Task<QList<SearchHit>> search(const QString& text, int limit, std::shared_ptr<std::atomic<bool>> stop);
    // Pages carrying `tag` or a tag nested below it ("tag/…").
    QCoro::Task<QSet<QString>> pagesWithTag(const QString& tag);
    // Number of pages per tag; nested tags are counted on their own.
    QCoro::Task<QMap<QString, int>> tagCounts();
    // The link rows whose target key is one of `keys` (keys made with linkKey).
    QCoro::Task<QList<LinkCandidate>> linkCandidates(const QSet<QString>& keys);
    // The stored file snapshot, as the last synchronisation wrote it. The index keeps it until the next
    // synchronisation, which compares the library's files with it instead of reading the rows again.
    QCoro::Task<Snapshot> loadSnapshot();
    // The stored orphans: page id → since when.
    QCoro::Task<OrphanTimes> loadOrphans();

private:
    explicit SearchIndex(QString path);
    // Queues a synchronisation: when its turn comes, `take` runs on the caller's thread and gives what builds
    // the job on the worker.
    QCoro::Task<SyncStats> syncTaking(std::function<std::function<SyncJob()>()> take);
    // On the worker thread, after a damaged file was replaced.
    void announceRebuilt();

    QString m_path;
    QFuture<void> m_queue;
    // The file rows as loadSnapshot read them, until a synchronisation takes them or the file is replaced;
    // used on the worker thread only.
    std::optional<Snapshot> m_loadedFiles;
    std::atomic<bool> m_closed = false;
    std::mutex m_rebuiltMutex;
    QObject* m_rebuiltContext = nullptr;
    std::function<void()> m_rebuiltHandler;
    kit::sql::DbWorker m_worker; // last: its thread stops before the members above go
};

} // namespace velumo
