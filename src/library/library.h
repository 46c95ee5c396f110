#pragma once
// The in-memory model of one open library: its store, the current file snapshot, every page's metadata
// (orphaned ones included) and the orphan times. A page is live when its id is in metas() and not in
// orphans(); an orphaned page keeps its metadata, with its old path, until it is removed.
//
// A Library is built by Library::open inside a background worker (openLibraryInBackground) and handed whole
// to the UI thread, which owns it from then on; every other operation runs synchronously there, hashing
// included, but for large changes that write nothing: those are made to a copy in a worker, which the library
// takes over unless it changed meanwhile (takeOver). It is a value: copies are cheap and independent. Nothing
// here is thread-safe.

#include "library/library_store.h"
#include "library/reconcile.h"
#include "library/snapshot.h"
#include "library/temporary_sweep.h"

#include <QCoroTask>
#include <QSet>
#include <atomic>
#include <exception>
#include <memory>
#include <optional>

namespace velumo {

namespace kit {
class FolderWatches;
}

using PageMetas = kit::OrderedMap<QString, PageMeta>;

// How long the steps of Library::open took, in milliseconds. The metadata read and the scan (with its
// hashing) run at the same time; each is timed on its own.
struct OpenTimings {
    // Reading and decoding every page metadata file.
    double metadataRead = 0;
    // Listing the library's folders with each file's status.
    double scan = 0;
    // Hashing the files whose size or modification time differ from the previous snapshot.
    double hashing = 0;
    double reconcile = 0;
    // Writing and deleting the metadata files the plan decided.
    double metadataWritten = 0;
};

// What the index hands to the opening of a library, possibly while the library is already being read: the
// previous snapshot (the scan waits for it), then the orphan times (the reconciliation waits for them). A
// handle: copies share what is given. Once abandoned, every wait for what was not given fails with
// OpeningAbandoned, so an opening whose index failed stops before it writes anything.
class OpeningInputs {
public:
    OpeningInputs();
    // Both given at once.
    OpeningInputs(Snapshot previous, OrphanTimes orphanSince);

    void givePrevious(Snapshot previous);
    void giveOrphans(OrphanTimes orphanSince);
    // Does nothing for what was given already.
    void abandon();
    // Abandons every opening still waiting for its inputs. Runs when the application object is destroyed:
    // the application then waits for the thread pool, where a scan could otherwise wait for ever for a snapshot
    // that the ended event loop will no longer deliver.
    static void abandonAll();

    // Wait until given; the reference stays valid while a copy of this handle lives.
    const Snapshot& previous() const;
    // The previous snapshot once given, else null; does not wait.
    const std::atomic<const Snapshot*>& givenPrevious() const;
    const OrphanTimes& orphans() const;

    // What the handles share (defined where the library is opened).
    struct State;

private:
    std::shared_ptr<State> m_state;
};

// A wait of the opening for what its index was to give, after the index failed.
class OpeningAbandoned : public std::exception {
public:
    const char* what() const noexcept override { return "the opening of the library was abandoned"; }
};

struct PreparedParts;

class Library {
public:
    // Opens the library at `root` (LibraryStore::open), reads every page metadata file, scans the folder
    // (hashes lent by `previous`, the snapshot the index kept), reconciles, and writes what the plan decided
    // (new pages' metadata unflushed; nothing in a library of a newer format). `orphanSince` are the known
    // orphan times; `clock` defaults to the current UTC time. Throws the store's LibraryException, a
    // FileSystemException when the root cannot be listed or a metadata write fails.
    static Library open(const QString& root, const OrphanTimes& orphanSince = {}, const Snapshot& previous = {},
                        Clock clock = {});
    // The same with the snapshot and the orphan times given while the metadata files are read (`inputs`):
    // records decoded before the snapshot came keep their own texts until the end of the opening.
    // With `watches` (of the library root), each folder the scan enters is watched just before it is listed,
    // and each other folder not hidden with what lies below it, so that no change made after the scan is missed.
    static Library open(const QString& root, const OpeningInputs& inputs, Clock clock = {},
                        kit::FolderWatches* watches = nullptr);

    const LibraryStore& store() const { return m_store; }
    // The current snapshot.
    Snapshot files() const { return m_files; }
    // All page metadata by id, orphaned pages included, in reading order (new pages last).
    const PageMetas& metas() const { return m_metas; }
    OrphanTimes orphans() const { return m_orphans; }
    // Metadata file name -> error text of the files that could not be read at the last reading.
    const MetaErrors& metaErrors() const { return m_metaErrors; }
    // How long each step of the open() that made this library took.
    const OpenTimings& openTimings() const { return m_openTimings; }
    // The folders the open's scan listed, while the snapshot is still that scan's (none once it changed).
    // Folders made or removed since without a change of files are not in it.
    const std::optional<ScannedFolders>& openFolders() const { return m_openFolders; }
    // What the open's listings saw of stale temporaries' candidates, for removeStaleTemporaries.
    const TemporaryCandidates& openTemporaries() const { return m_openTemporaries; }

    // Makes `snapshot` current, reconciles it with the metadata at the store's clock's time, applies the
    // plan (writing and deleting metadata files) and gives it. A failing write passes on; the records
    // before it are already changed in memory. `changed`, when given, is changedPaths(files(), snapshot): when
    // no page file in it appeared or vanished, each is the path of one record, and the records are those the
    // last reconciliation left, the plan is found from those records alone (the same plan as reconcile's).
    ReconcilePlan applySnapshot(const Snapshot& snapshot, const QStringList* changed = nullptr);
    // Replaces the scanned folders and files of the current snapshot by what was scanned (replaceParts: the
    // snapshot may have changed since the scan began) and applies the result as applySnapshot does with its
    // changed paths, without copying or walking the rest of the snapshot. Gives the change: the changed paths
    // and the plan.
    LibraryEvent applyParts(const ScannedParts& parts);
    // The same with parts applied to a copy in a worker (preparePartsInBackground): takes the copy over when
    // this library did not change since it was made, else applies the parts itself.
    LibraryEvent applyParts(PreparedParts prepared);
    // Rescans the whole library, reusing the current hashes, and applies the result like applySnapshot.
    ReconcilePlan refresh();
    // Reads every metadata file again; the snapshot and the orphans stay, nothing is reconciled.
    void reloadMetas();
    // Takes metadata files just written through the store (`written`: each replaces or adds the record of its
    // id) or deleted from it (`deleted`: ids) into memory, as reading them again would, without reading every
    // other file too; the snapshot and the orphans stay, nothing is reconciled.
    void takeMetaChanges(const QList<PageMeta>& written, const QStringList& deleted = {});

    // A number that changes with every change of this library (its snapshot, records or orphans), unique among
    // the process's libraries: a copy changed elsewhere may replace the library while it stays (takeOver).
    quint64 revision() const { return m_revision; }
    // Becomes `changed`, a copy of this library changed in a worker, when this library's revision is still `base`,
    // the one it had when it was copied; else stays as it is. Gives whether it did. What this library lets go of
    // (records and snapshot the copy no longer shares) is freed on the thread pool.
    bool takeOver(Library&& changed, quint64 base);

    // A number that changes whenever the live pages or their paths may have changed (a page appeared, moved,
    // was orphaned, came back or went; records were taken or read), unique among the process's libraries: a
    // view of where the pages lie that was built for one revision holds while it stays.
    quint64 pagesRevision() const { return m_pagesRevision; }
    // The ids of the live pages lying directly in each folder ("" is the root), in metas() order. Built on
    // demand once, then kept up to date by each change of the records.
    const QHash<QString, QStringList>& pagesByFolder() const;
    // The live pages lying anywhere below `folder` (not the root), in metas() order; found through
    // pagesByFolder.
    QList<PageMeta> pagesBelow(const QString& folder) const;

    // The metadata of a live page, or none.
    std::optional<PageMeta> pageById(const QString& id) const;
    // The first live page (in metas() order) at `path`, or none unless the snapshot has a page file there.
    std::optional<PageMeta> pageByPath(const QString& path) const;

    // The live pages in metas() order, computed as they are iterated; valid while the library is unchanged.
    class LivePages {
    public:
        class const_iterator {
        public:
            const_iterator(PageMetas::const_iterator at, PageMetas::const_iterator end, const OrphanTimes* orphans)
                : m_at(at), m_end(end), m_orphans(orphans) { skip(); }
            const PageMeta& operator*() const { return m_at->second; }
            const PageMeta* operator->() const { return &m_at->second; }
            const_iterator& operator++() { ++m_at; skip(); return *this; }
            bool operator!=(const const_iterator& other) const { return m_at != other.m_at; }
            bool operator==(const const_iterator& other) const { return m_at == other.m_at; }

        private:
            void skip() { while (m_at != m_end && m_orphans->contains(m_at->first)) ++m_at; }
            PageMetas::const_iterator m_at, m_end;
            const OrphanTimes* m_orphans;
        };
        const_iterator begin() const { return {m_metas->begin(), m_metas->end(), m_orphans}; }
        const_iterator end() const { return {m_metas->end(), m_metas->end(), m_orphans}; }

    private:
        friend class Library;
        LivePages(const PageMetas* metas, const OrphanTimes* orphans) : m_metas(metas), m_orphans(orphans) {}
        const PageMetas* m_metas;
        const OrphanTimes* m_orphans;
    };
    LivePages pages() const { return LivePages(&m_metas, &m_orphans); }

private:
    friend QCoro::Task<PreparedParts> preparePartsInBackground(const Library& library, ScannedParts parts);

    Library(LibraryStore store, OrphanTimes orphans);
    // Reads every metadata file; records equal to an entry of the snapshot in `texts` (once it is set) in path
    // and hash take its texts. `temporaries`, when given, takes the pages folder's candidates.
    void readMetas(const std::atomic<const Snapshot*>* texts = nullptr, TemporaryCandidates* temporaries = nullptr);
    void apply(const ReconcilePlan& plan);
    // The part of apply that changes the records and orphans (and writes and deletes metadata files).
    void applyRecords(const ReconcilePlan& plan);
    // The plan of the current snapshot (`changed` since the last plan, at the time `now`) when every changed
    // page file, every record taken since the last reconciliation and every path a record left since is held
    // by exactly one live record or, without a page file, by none: the records' new hashes. None when the
    // whole library must be reconciled.
    std::optional<ReconcilePlan> contentPlan(const QStringList& changed, Timestamp now) const;
    // Plans the current snapshot at the time `now` (`changed`, when given, as for contentPlan).
    ReconcilePlan plan(const QStringList* changed, Timestamp now) const;
    // Plans the current snapshot at the store's time and applies the plan.
    ReconcilePlan planAndApply(const QStringList* changed);
    // Has each page's metadata use the path and hash texts of its file's entry, which are equal, where it
    // does not already: a large library then holds each of them once.
    void shareTexts();

    // Where a record lies: its path and whether its page is live; nothing for an id without a record.
    struct RecordPlace {
        bool record = false;
        QString path;
        bool live = false;
        bool operator==(const RecordPlace&) const = default;
    };
    RecordPlace placeOf(const QString& id) const;
    // Runs `change`, which changes the records or orphans of (at most) `ids`, and brings the indexes of where
    // the records lie up to date for those ids alone; a failing change drops the indexes (built again on
    // demand) and passes on.
    template <typename Change>
    void changeRecords(const QStringList& ids, Change change);
    // The index of the records by path, built on demand.
    const QMultiHash<QString, QString>& recordsByPath() const;

    LibraryStore m_store;
    Snapshot m_files;
    PageMetas m_metas;
    OrphanTimes m_orphans;
    MetaErrors m_metaErrors;
    OpenTimings m_openTimings;
    std::optional<ScannedFolders> m_openFolders;
    TemporaryCandidates m_openTemporaries;
    // Moves to a new pagesRevision.
    void pagesChanged();

    // path -> ids of the records at that path, orphaned ones included (pagesByFolder's index is m_folderIndex).
    // Each is built on demand; changeRecords keeps a built one up to date, readMetas drops both.
    mutable std::optional<QMultiHash<QString, QString>> m_recordsByPath;
    mutable std::optional<QHash<QString, QStringList>> m_folderIndex;
    quint64 m_pagesRevision = 0;
    quint64 m_revision = 0;
    // The records and orphans are those the last reconciliation left (no record read since), but for the
    // records taken since (their ids) and the paths records left since (deleted or moved away).
    bool m_reconciled = false;
    QSet<QString> m_takenIds;
    QSet<QString> m_droppedPaths;
};

// Runs Library::open in a new background worker and completes, on the awaiting thread, with the finished
// library, or with the same failure.
QCoro::Task<Library> openLibraryInBackground(QString root, OrphanTimes orphanSince, Snapshot previous, Clock clock = {});
// The same with the snapshot and the orphan times still to come through `inputs`: the worker starts reading
// the metadata files at once.
QCoro::Task<Library> openLibraryInBackground(QString root, OpeningInputs inputs, Clock clock = {},
                                             std::shared_ptr<kit::FolderWatches> watches = {});

// Scanned parts applied to a copy of a library in a worker, for the library to take over.
struct PreparedParts {
    ScannedParts parts;
    // The library's revision when it was copied.
    quint64 base = 0;
    // The copy with the parts applied, and its change; none when its plan has changes: a copy in a worker writes
    // no metadata file, as its writes would race with the library's owner.
    std::optional<Library> library;
    LibraryEvent change;
};
// Applies `parts` to a copy of `library` in a new background worker, at the time the library's clock gives now.
QCoro::Task<PreparedParts> preparePartsInBackground(const Library& library, ScannedParts parts);

// Scans the folders as scanParts does, in a new background worker, which lets go of its copy of `previous` as
// soon as it has scanned: a library that lent its snapshot then changes it in place (applyParts) instead of
// copying it.
QCoro::Task<ScannedParts> scanPartsInBackground(const QString& root, const Snapshot& previous, const QStringList& dirs,
                                                const QStringList& trees);

} // namespace velumo
