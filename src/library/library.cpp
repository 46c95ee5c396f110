#include "library/library.h"

#include "kit/async/drop_in_background.h"
#include "kit/async/pipeline.h"
#include "kit/async/run_in_worker.h"
#include "kit/fs/atomic_write.h"
#include "kit/fs/directory_watcher.h"
#include "kit/fs/fs_error.h"
#include "kit/fs/listing.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QtConcurrent>
#include <cerrno>
#include <condition_variable>
#include <future>
#include <mutex>
#include <unistd.h>

namespace velumo {

namespace {

// New page metadata files encoded together on the thread pool before they are written.
constexpr int kMetasPerChunk = 256;

// Unique among all libraries of the process, so that a view built for one library never passes for another's.
quint64 nextRevision()
{
    static std::atomic<quint64> revisions = 0;
    return ++revisions;
}

// The folder a page path lies in ("" for the root), as a view into the path.
QStringView folderOf(const QString& path)
{
    return QStringView(path).left(std::max<qsizetype>(path.lastIndexOf(QLatin1Char('/')), 0));
}

QList<const PageMeta*> values(const PageMetas& metas)
{
    QList<const PageMeta*> list;
    list.reserve(metas.size());
    for (const auto& [id, meta] : metas)
        list << &meta;
    return list;
}

} // namespace

struct OpeningInputs::State {
    std::mutex mutex;
    std::condition_variable given;
    std::optional<Snapshot> previous;
    std::optional<OrphanTimes> orphans;
    bool abandoned = false;
    // `previous` once it is given, for readers that do not wait for it.
    std::atomic<const Snapshot*> givenPrevious = nullptr;

    template <typename T>
    const T& wait(const std::optional<T>& value)
    {
        std::unique_lock lock(mutex);
        given.wait(lock, [&] { return value || abandoned; });
        if (!value)
            throw OpeningAbandoned();
        return *value;
    }

    template <typename T>
    bool give(std::optional<T>& slot, T value)
    {
        {
            const std::lock_guard lock(mutex);
            if (abandoned || slot)
                return false;
            slot = std::move(value);
        }
        given.notify_all();
        return true;
    }
};

namespace {

struct WaitingOpenings {
    std::mutex mutex;
    std::vector<std::weak_ptr<OpeningInputs::State>> states;
};

WaitingOpenings& waitingOpenings()
{
    static WaitingOpenings openings;
    return openings;
}

} // namespace

OpeningInputs::OpeningInputs() : m_state(std::make_shared<State>())
{
    static std::once_flag registered;
    std::call_once(registered, [] { qAddPostRoutine(&OpeningInputs::abandonAll); });
    WaitingOpenings& openings = waitingOpenings();
    const std::lock_guard lock(openings.mutex);
    std::erase_if(openings.states, [](const std::weak_ptr<State>& state) { return state.expired(); });
    openings.states.push_back(m_state);
}

void OpeningInputs::abandonAll()
{
    std::vector<std::shared_ptr<State>> states;
    {
        WaitingOpenings& openings = waitingOpenings();
        const std::lock_guard lock(openings.mutex);
        for (const std::weak_ptr<State>& state : openings.states)
            if (std::shared_ptr<State> alive = state.lock())
                states.push_back(std::move(alive));
        openings.states.clear();
    }
    for (const std::shared_ptr<State>& state : states) {
        {
            const std::lock_guard lock(state->mutex);
            state->abandoned = true;
        }
        state->given.notify_all();
    }
}

OpeningInputs::OpeningInputs(Snapshot previous, OrphanTimes orphanSince) : OpeningInputs()
{
    givePrevious(std::move(previous));
    giveOrphans(std::move(orphanSince));
}

void OpeningInputs::givePrevious(Snapshot previous)
{
    if (m_state->give(m_state->previous, std::move(previous)))
        m_state->givenPrevious.store(&*m_state->previous, std::memory_order_release);
}

void OpeningInputs::giveOrphans(OrphanTimes orphanSince)
{
    m_state->give(m_state->orphans, std::move(orphanSince));
}

void OpeningInputs::abandon()
{
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->abandoned = true;
    }
    m_state->given.notify_all();
}

const Snapshot& OpeningInputs::previous() const
{
    return m_state->wait(m_state->previous);
}

const std::atomic<const Snapshot*>& OpeningInputs::givenPrevious() const
{
    return m_state->givenPrevious;
}

const OrphanTimes& OpeningInputs::orphans() const
{
    return m_state->wait(m_state->orphans);
}

Library::Library(LibraryStore store, OrphanTimes orphans)
    : m_store(std::move(store)), m_orphans(std::move(orphans)), m_pagesRevision(nextRevision()), m_revision(nextRevision())
{
}

Library Library::open(const QString& root, const OrphanTimes& orphanSince, const Snapshot& previous, Clock clock)
{
    return open(root, OpeningInputs(previous, orphanSince), std::move(clock));
}

Library Library::open(const QString& root, const OpeningInputs& inputs, Clock clock, kit::FolderWatches* watches)
{
    Library library(LibraryStore::open(root, std::move(clock)), {});
    OpenTimings& timings = library.m_openTimings;
    QElapsedTimer timer;
    timer.start();
    // Milliseconds since the last lap.
    const auto lap = [&timer] {
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        return ms;
    };
    // The tree is scanned on a thread of its own while this one reads the page metadata files: the two walk
    // different folders and neither needs the other. The scan lists the tree at once and compares it with the
    // previous snapshot once that is there. Each record decoded after the snapshot came takes the texts of its
    // file's entry, which the scan takes over too, so a large library holds each path and hash once (shareTexts
    // catches the records decoded before).
    ScanTimings scanTimings;
    const QString& libraryRoot = library.m_store.root();
    // Records an interrupted import left for files that never arrived are gone before the records are read.
    if (library.m_store.info().formatVersion() <= 1)
        removeInterruptedImports(libraryRoot, library.m_store.now());
    FolderCollector folders;
    if (watches) {
        folders.onEntering([watches, prefix = QString(libraryRoot + QLatin1Char('/'))](const kit::FsEntry& folder, bool entered) {
            if (folder.name().startsWith('.'))
                return;
            const QString path = prefix + QFile::decodeName(folder.path);
            if (watches->add(path) && !entered)
                watches->addTree(path); // a name that cannot be a library path: what is below it is not scanned
        });
    }
    std::atomic<bool> failed = false; // the metadata read failed: the scan is not needed
    auto scanning = std::async(std::launch::async, [&] {
        // A root that exists but cannot be listed would look like a library whose files were all deleted.
        kit::listTree(libraryRoot, {}, {.recursive = false});
        const auto previous = [&]() -> const Snapshot& {
            const Snapshot& given = inputs.previous();
            if (failed)
                throw OpeningAbandoned(); // nothing to compare or hash for: the opening fails
            return given;
        };
        return scanListingFirst(libraryRoot, previous, true, {}, &scanTimings, &folders, &library.m_openTemporaries);
    });
    TemporaryCandidates pageTemporaries; // this thread's, apart from the scan's
    try {
        library.readMetas(&inputs.givenPrevious(), &pageTemporaries);
    } catch (...) {
        failed = true;
        throw; // after the scan thread ended (the future waits for it)
    }
    timings.metadataRead = lap();
    library.m_files = scanning.get();
    library.m_openTemporaries.files += pageTemporaries.files;
    library.m_openTemporaries.pagesListed = pageTemporaries.pagesListed;
    library.m_openFolders = folders.take();
    library.m_orphans = inputs.orphans();
    lap();
    timings.scan = scanTimings.listing;
    timings.hashing = scanTimings.hashing;
    const ReconcilePlan plan = reconcile(library.m_files, values(library.m_metas), library.m_store.now(), library.m_orphans);
    timings.reconcile = lap();
    library.apply(plan);
    timings.metadataWritten = lap();
    library.shareTexts();
    timings.reconcile += lap();
    return library;
}

void Library::shareTexts()
{
    // Texts a record took from a snapshot's entry are held there too: only those with a text of their own
    // (decoded before the snapshot came, say) are looked up, on the thread pool, as nearly every record of a
    // large library may be.
    std::vector<const PageMeta*> own;
    for (const auto& [id, meta] : m_metas) {
        if (meta.path().isDetached() || meta.contentHash().isDetached())
            own.push_back(&meta);
    }
    std::vector<std::optional<PageMeta>> shared(own.size());
    std::vector<size_t> chunks;
    for (size_t from = 0; from < own.size(); from += kMetasPerChunk)
        chunks.push_back(from);
    QtConcurrent::blockingMap(chunks, [&](size_t from) {
        for (size_t i = from; i < std::min(from + kMetasPerChunk, own.size()); ++i) {
            const PageMeta& meta = *own[i];
            const FileEntry* file = m_files.find(meta.path());
            if (!file || (file->path.constData() == meta.path().constData()
                          && file->hash.constData() == meta.contentHash().constData()))
                continue;
            if (file->hash == meta.contentHash())
                shared[i] = meta.copyWith({.path = file->path, .contentHash = file->hash});
        }
    });
    for (std::optional<PageMeta>& meta : shared) {
        if (!meta)
            continue;
        const QString id = meta->id(); // the value is moved before the key is read
        m_metas.insert(id, std::move(*meta));
    }
}

void Library::readMetas(const std::atomic<const Snapshot*>* texts, TemporaryCandidates* temporaries)
{
    pagesChanged();
    m_recordsByPath.reset();
    m_folderIndex.reset();
    const auto expect = [this](qsizetype count) { m_metas.reserve(m_metas.size() + count); };
    const auto take = [this](PageMeta&& meta) {
        const QString id = meta.id(); // the value is moved before the key is read
        m_metas.insert(id, std::move(meta));
    };
    // Listed here, as readAllPageMetas lists it, so that the sweep of temporaries can take its names.
    const std::unique_ptr<kit::ListedFolder> folder = m_store.listPagesFolder();
    if (temporaries)
        temporaries->pagesListed = true;
    if (!folder)
        return;
    for (const kit::FsEntry& entry : temporaries ? folder->entries() : QVector<kit::FsEntry>()) {
        if (entry.type == kit::FsEntry::Type::file && kit::isTemporarySiblingName(entry.path))
            temporaries->files << QByteArrayLiteral(".velumo/pages/") + entry.path;
    }
    readListedPageMetas(*folder, m_metaErrors, texts, expect, take);
}

void Library::apply(const ReconcilePlan& plan)
{
    bool samePages = plan.created.isEmpty() && plan.moved.isEmpty() && plan.removed.isEmpty()
                     && plan.orphans.size() == m_orphans.size();
    for (const auto& [id, since] : plan.orphans)
        samePages = samePages && m_orphans.contains(id);
    if (!samePages)
        pagesChanged();
    QStringList touched; // the records the plan changes, and those it orphans or brings back
    if (m_recordsByPath || m_folderIndex) {
        for (const PageMeta& meta : plan.created)
            touched << meta.id();
        for (const PageMeta& meta : plan.updated)
            touched << meta.id();
        touched += plan.removed;
        for (const auto& [id, since] : m_orphans) {
            if (!plan.orphans.contains(id))
                touched << id;
        }
        for (const auto& [id, since] : plan.orphans) {
            if (!m_orphans.contains(id))
                touched << id;
        }
    }
    changeRecords(touched, [&] { applyRecords(plan); });
}

void Library::applyRecords(const ReconcilePlan& plan)
{
    // A linked pages folder is never written through: its records live here only.
    const bool writable = m_store.info().formatVersion() <= 1 && !m_store.pagesFolderRefused();
    // New pages are written unflushed: a first opening of a large folder writes one file per page, each
    // created whole under its name. Their metadata is encoded and written on the thread pool a chunk at a time
    // (files created this way in one folder are written about twice as fast by the pool as by one thread,
    // more so on a busy machine) and taken into the library in order on this thread.
    kit::FolderWriter pages(m_store.pagesFolder(), m_store.root());
    kit::pipeline(
        int(plan.created.size()), kMetasPerChunk, [](int) {},
        [&](int i) {
            const PageMeta& meta = plan.created.at(i);
            if (writable)
                pages.write(LibraryStore::pageFileName(meta.id()), LibraryStore::encode(meta.toJson()));
        },
        [&](int from, int to) {
            for (int i = from; i < to; ++i) {
                const PageMeta& meta = plan.created.at(i);
                m_metas.insert(meta.id(), meta);
            }
        });
    for (const PageMeta& meta : plan.updated) {
        if (writable)
            kit::writeFileAtomicWithin(m_store.root(), m_store.pageFile(meta.id()), LibraryStore::encode(meta.toJson()), true);
        m_metas.insert(meta.id(), meta);
    }
    for (const QString& id : plan.removed) {
        if (writable) {
            const QString file = m_store.pageFile(id);
            if (::unlink(QFile::encodeName(file).constData()) != 0 && errno != ENOENT)
                kit::FileSystemException::throwErrno(QStringLiteral("Cannot delete file"), file);
        }
        m_metas.remove(id);
    }
    m_orphans = plan.orphans;
    m_reconciled = true;
    m_takenIds.clear();
    m_droppedPaths.clear();
}

Library::RecordPlace Library::placeOf(const QString& id) const
{
    const PageMeta* meta = m_metas.find(id);
    return meta ? RecordPlace{true, meta->path(), !m_orphans.contains(id)} : RecordPlace();
}

template <typename Change>
void Library::changeRecords(const QStringList& ids, Change change)
{
    QHash<QString, RecordPlace> before;
    if (m_recordsByPath || m_folderIndex) {
        before.reserve(ids.size());
        for (const QString& id : ids) {
            if (!before.contains(id))
                before.insert(id, placeOf(id));
        }
    }
    try {
        change();
    } catch (...) {
        m_recordsByPath.reset();
        m_folderIndex.reset();
        throw;
    }
    // Each folder's list loses the ids that left it in one pass and takes those that came in metas() order.
    QHash<QString, QSet<QString>> leaving;
    QHash<QString, QStringList> coming;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const QString& id = it.key();
        const RecordPlace& was = it.value();
        const RecordPlace now = placeOf(id);
        if (now == was)
            continue;
        if (m_recordsByPath && (now.record != was.record || now.path != was.path)) {
            if (was.record)
                m_recordsByPath->remove(was.path, id);
            if (now.record)
                m_recordsByPath->insert(now.path, id);
        }
        if (!m_folderIndex)
            continue;
        const bool wasListed = was.record && was.live;
        const bool nowListed = now.record && now.live;
        if (wasListed && nowListed && folderOf(was.path) == folderOf(now.path))
            continue;
        if (wasListed)
            leaving[folderOf(was.path).toString()].insert(id);
        if (nowListed)
            coming[folderOf(now.path).toString()].append(id);
    }
    if (!m_folderIndex)
        return;
    for (auto it = leaving.cbegin(); it != leaving.cend(); ++it) {
        const auto list = m_folderIndex->find(it.key());
        if (list == m_folderIndex->end())
            continue;
        const QSet<QString>& ids = it.value();
        list->erase(std::remove_if(list->begin(), list->end(), [&ids](const QString& id) { return ids.contains(id); }),
                    list->end());
        if (list->isEmpty())
            m_folderIndex->erase(list);
    }
    for (auto it = coming.cbegin(); it != coming.cend(); ++it) {
        QStringList& list = (*m_folderIndex)[it.key()];
        QVector<std::pair<qsizetype, QString>> placed;
        placed.reserve(list.size() + it.value().size());
        for (const QString& id : std::as_const(list))
            placed.append({m_metas.placeOf(id), id});
        for (const QString& id : it.value())
            placed.append({m_metas.placeOf(id), id});
        std::sort(placed.begin(), placed.end());
        list.clear();
        list.reserve(placed.size());
        for (const auto& [place, id] : std::as_const(placed))
            list.append(id);
    }
}

const QMultiHash<QString, QString>& Library::recordsByPath() const
{
    if (!m_recordsByPath) {
        QMultiHash<QString, QString> index;
        index.reserve(m_metas.size());
        for (const auto& [id, meta] : m_metas)
            index.insert(meta.path(), id);
        m_recordsByPath = std::move(index);
    }
    return *m_recordsByPath;
}

std::optional<ReconcilePlan> Library::contentPlan(const QStringList& changed, Timestamp now) const
{
    if (!m_reconciled)
        return std::nullopt;
    for (const auto& [id, since] : m_orphans) {
        if (now.micros() - since.micros() >= kOrphanKeepMicros)
            return std::nullopt;
    }
    // The paths whose holders decide the plan: each page file there must be held by exactly one live record,
    // and a path that has no page file now must be held by none (else reconcile would create, move or orphan).
    QHash<QString, const FileEntry*> paths; // the page file now, or null
    const auto pageAt = [this](const QString& path) {
        const FileEntry* file = m_files.find(path);
        return file && file->kind == FileKind::page ? file : nullptr;
    };
    for (const QString& path : changed) {
        // A file's kind follows from its name: a changed path that is no page file now was none before.
        const FileEntry* file = m_files.find(path);
        if (file ? file->kind == FileKind::page : classifyFileName(path.section(QLatin1Char('/'), -1)) == FileKind::page)
            paths.insert(path, pageAt(path));
    }
    for (const QString& path : m_droppedPaths)
        paths.insert(path, pageAt(path));
    for (const QString& id : m_takenIds) {
        if (const PageMeta* meta = m_metas.find(id))
            paths.insert(meta->path(), pageAt(meta->path()));
    }
    struct Holder {
        const PageMeta* meta;
        const FileEntry* file;
        qsizetype at;
    };
    QList<Holder> ordered;
    const QMultiHash<QString, QString>& records = recordsByPath();
    for (auto path = paths.cbegin(); path != paths.cend(); ++path) {
        auto record = records.constFind(path.key());
        if (record == records.cend()) {
            // A page file that no record holds would be given one; one that could not be read waits for reconcile.
            if (path.value())
                return std::nullopt;
            continue;
        }
        const QString& id = *record;
        if (!path.value() || (++record != records.cend() && record.key() == path.key()) || m_orphans.contains(id))
            return std::nullopt;
        ordered.append({m_metas.find(id), path.value(), m_metas.placeOf(id)});
    }
    // The updates in reconcile's order: the holders' creation times, then their places among the records.
    std::sort(ordered.begin(), ordered.end(), [](const Holder& a, const Holder& b) {
        return std::pair(a.meta->createdAt().micros(), a.at) < std::pair(b.meta->createdAt().micros(), b.at);
    });
    ReconcilePlan plan;
    for (const Holder& holder : std::as_const(ordered)) {
        // A file that could not be read keeps the record that holds it as the record is.
        if (!holder.file->hash.isEmpty() && holder.meta->contentHash() != holder.file->hash)
            plan.updated << holder.meta->copyWith({.contentHash = holder.file->hash, .modifiedAt = holder.file->modified});
    }
    // Orphans whose records were deleted meanwhile are gone.
    for (const auto& [id, since] : m_orphans) {
        if (m_metas.contains(id))
            plan.orphans.insert(id, since);
    }
    return plan;
}

ReconcilePlan Library::applySnapshot(const Snapshot& snapshot, const QStringList* changed)
{
    m_revision = nextRevision();
    m_files = snapshot;
    return planAndApply(changed);
}

LibraryEvent Library::applyParts(const ScannedParts& parts)
{
    m_revision = nextRevision();
    LibraryEvent change;
    replaceParts(m_files, parts, &change.paths);
    change.plan = planAndApply(&change.paths);
    return change;
}

LibraryEvent Library::applyParts(PreparedParts prepared)
{
    if (prepared.library && takeOver(std::move(*prepared.library), prepared.base))
        return std::move(prepared.change);
    return applyParts(prepared.parts);
}

bool Library::takeOver(Library&& changed, quint64 base)
{
    if (m_revision != base)
        return false;
    kit::dropInBackground(std::move(*this));
    *this = std::move(changed);
    return true;
}

ReconcilePlan Library::plan(const QStringList* changed, Timestamp now) const
{
    // When every changed page file and every record taken since the last reconciliation is held by a record
    // of its own, that reconciliation's outcome stands but for those records' hashes, and the whole library is
    // not reconciled again (reconcile would give the same plan).
    std::optional<ReconcilePlan> plan = changed ? contentPlan(*changed, now) : std::nullopt;
    return plan ? *plan : reconcile(m_files, values(m_metas), now, m_orphans);
}

ReconcilePlan Library::planAndApply(const QStringList* changed)
{
    m_openFolders.reset();
    const ReconcilePlan planned = plan(changed, m_store.now());
    apply(planned);
    return planned;
}

ReconcilePlan Library::refresh()
{
    return applySnapshot(scan(m_store.root(), m_files));
}

void Library::reloadMetas()
{
    m_revision = nextRevision();
    pagesChanged();
    m_reconciled = false;
    m_metas.clear();
    m_metaErrors.clear();
    const std::atomic<const Snapshot*> texts = &m_files;
    readMetas(&texts);
}

void Library::takeMetaChanges(const QList<PageMeta>& written, const QStringList& deleted)
{
    m_revision = nextRevision();
    pagesChanged();
    QStringList ids = deleted;
    for (const PageMeta& meta : written)
        ids << meta.id();
    changeRecords(ids, [&] {
        // The paths the records left and the records taken are checked by the next plan.
        for (const QString& id : deleted) {
            if (const PageMeta* meta = m_metas.find(id))
                m_droppedPaths.insert(meta->path());
            m_metas.remove(id);
            m_takenIds.remove(id);
            m_metaErrors.remove(LibraryStore::pageFileName(id));
        }
        for (const PageMeta& meta : written) {
            if (const PageMeta* old = m_metas.find(meta.id()); old && old->path() != meta.path())
                m_droppedPaths.insert(old->path());
            m_metas.insert(meta.id(), meta);
            m_takenIds.insert(meta.id());
            m_metaErrors.remove(LibraryStore::pageFileName(meta.id()));
        }
    });
}

void Library::pagesChanged()
{
    m_pagesRevision = nextRevision();
}

const QHash<QString, QStringList>& Library::pagesByFolder() const
{
    if (!m_folderIndex) {
        // Gathered under views into the pages' own paths, so that 100,000 pages make no folder text each.
        QHash<QStringView, QStringList> views;
        for (const PageMeta& page : pages())
            views[folderOf(page.path())].append(page.id());
        QHash<QString, QStringList> index;
        index.reserve(views.size());
        for (auto it = views.begin(); it != views.end(); ++it)
            index.insert(it.key().toString(), std::move(it.value()));
        m_folderIndex = std::move(index);
    }
    return *m_folderIndex;
}

std::optional<PageMeta> Library::pageById(const QString& id) const
{
    if (m_orphans.contains(id))
        return std::nullopt;
    return m_metas.value(id);
}

QList<PageMeta> Library::pagesBelow(const QString& folder) const
{
    const QHash<QString, QStringList>& folders = pagesByFolder();
    const QString prefix = folder + QLatin1Char('/');
    QVector<std::pair<qsizetype, const PageMeta*>> placed;
    for (auto it = folders.cbegin(); it != folders.cend(); ++it) {
        if (it.key() != folder && !it.key().startsWith(prefix))
            continue;
        for (const QString& id : it.value())
            placed.append({m_metas.placeOf(id), m_metas.find(id)});
    }
    std::sort(placed.begin(), placed.end());
    QList<PageMeta> pages;
    pages.reserve(placed.size());
    for (const auto& [place, meta] : std::as_const(placed))
        pages.append(*meta);
    return pages;
}

std::optional<PageMeta> Library::pageByPath(const QString& path) const
{
    const FileEntry* file = m_files.find(path);
    if (!file || file->kind != FileKind::page)
        return std::nullopt;
    const QMultiHash<QString, QString>& records = recordsByPath();
    const PageMeta* first = nullptr;
    qsizetype firstPlace = 0;
    for (auto it = records.constFind(path); it != records.cend() && it.key() == path; ++it) {
        const qsizetype place = m_metas.placeOf(*it);
        if (!m_orphans.contains(*it) && (!first || place < firstPlace)) {
            first = m_metas.find(*it);
            firstPlace = place;
        }
    }
    return first ? std::optional<PageMeta>(*first) : std::nullopt;
}

namespace {

// QFuture needs a default-constructible result and carries no std::exception: the failure travels as an
// exception_ptr and is thrown again on the awaiting thread.
struct OpenOutcome {
    std::optional<Library> library;
    std::exception_ptr error;
};

QCoro::Task<Library> awaitOpening(QFuture<OpenOutcome> opening)
{
    OpenOutcome outcome = co_await opening;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(*outcome.library);
}

} // namespace

// A plain function that starts the worker at once; only the waiting is a coroutine, whose frame then holds
// nothing but the future.
QCoro::Task<Library> openLibraryInBackground(QString root, OrphanTimes orphanSince, Snapshot previous, Clock clock)
{
    return openLibraryInBackground(std::move(root), OpeningInputs(std::move(previous), std::move(orphanSince)),
                                   std::move(clock));
}

QCoro::Task<Library> openLibraryInBackground(QString root, OpeningInputs inputs, Clock clock,
                                             std::shared_ptr<kit::FolderWatches> watches)
{
    return awaitOpening(QtConcurrent::run([root, inputs, clock, watches]() {
        OpenOutcome outcome;
        try {
            outcome.library = Library::open(root, inputs, clock, watches.get());
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    }));
}

QCoro::Task<PreparedParts> preparePartsInBackground(const Library& library, ScannedParts parts)
{
    // The copy shares the library's data until it changes it (the snapshot as the parts replace its entries): the
    // library's owner would copy what it changed while it is shared.
    auto lent = std::make_shared<Library>(library);
    return kit::runInWorker([lent, parts = std::move(parts), now = library.store().now()] {
        Library copy = std::move(*lent);
        PreparedParts prepared{parts, copy.m_revision, std::nullopt, {}};
        LibraryEvent& change = prepared.change;
        replaceParts(copy.m_files, parts, &change.paths);
        change.plan = copy.plan(&change.paths, now);
        if (!change.plan.hasChanges()) {
            copy.m_revision = nextRevision();
            copy.m_openFolders.reset();
            copy.apply(change.plan);
            prepared.library = std::move(copy);
        }
        return prepared;
    });
}

QCoro::Task<ScannedParts> scanPartsInBackground(const QString& root, const Snapshot& previous, const QStringList& dirs,
                                                const QStringList& trees)
{
    auto lent = std::make_shared<Snapshot>(previous);
    return kit::runInWorker([root, lent, dirs, trees] {
        const auto release = qScopeGuard([&lent] { *lent = {}; });
        return scanParts(root, *lent, dirs, trees);
    });
}

} // namespace velumo
