// A synchronisation of the index runs in three places. The caller's thread captures the SyncJob. A short-lived
// sync worker asks the database worker for the index's page and file rows (the file rows loaded at the opening
// are kept for the first synchronisation, which then need not read them again), compares them with the job, reads
// and analyses the pages that changed and builds the whole batch of statements. Only then does the database
// worker run the batch, as one transaction. Searches and tag queries reach the database worker between these
// steps, so none of them waits while page files are read.
//
// Page files are read one after another on the sync worker (concurrent opens of many small files contend in
// the kernel) and analysed on the thread pool a chunk at a time. The rows of the pages to write are kept in
// memory up to a budget and the rest in an unnamed temporary file beside the index, so the first
// synchronisation of a large library never holds every page's text at once.

#include "library/index/search_index.h"

#include "library/index/index_text.h"
#include "library/index/page_terms.h"
#include "library/index/sync_job.h"
#include "library/library.h"

#include "kit/async/pipeline.h"
#include "kit/fs/file_read.h"
#include "kit/fs/fs_error.h"
#include "kit/sql/database.h"
#include "kit/text/text.h"

#include <QCoroFuture>
#include <QDataStream>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QtConcurrent>

namespace velumo {

using kit::sql::Database;
using kit::sql::Statement;
using kit::sql::Transaction;

namespace {

// Pages read one after another and then analysed together on the thread pool.
constexpr int kPagesPerChunk = 128;
// Bytes of page rows kept in memory before the rows go to the temporary file.
constexpr qint64 kRowsInMemory = 32 * 1024 * 1024;

// The job's pages by id and files by path, as positions in the job (the keys share the job's texts). The
// files are placed only when asked for.
struct JobPositions {
    QHash<QString, int> pages;
    QHash<QString, int> files;

    explicit JobPositions(const SyncJob& job)
    {
        pages.reserve(job.pages.size());
        for (int i = 0; i < job.pages.size(); ++i)
            pages.insert(job.pages.at(i).id, i);
    }

    void placeFiles(const SyncJob& job)
    {
        files.reserve(job.files.size());
        for (int i = 0; i < job.files.size(); ++i)
            files.insert(job.files.at(i).path, i);
    }
};

// The index's page and file rows as the last synchronisation left them, compared with the job while they
// are read, so that no copy of them is held: for a large library such a copy was most of a synchronisation's
// memory and time when little had changed.
struct IndexRows {
    std::vector<qint64> pageRowIds;  // per page of the job: the row id of its row, or 0 when it has none
    std::vector<char> pageUnchanged; // per page of the job: its row has its hash, path and metadata tags
    QList<std::pair<qint64, QString>> gone; // row id and page id of the rows of pages not in the job
    qint64 nextRowId = 1;
    std::vector<char> fileUnchanged; // per file of the job: its row has the same hash, size, time and kind
    QStringList removedFiles;        // rows of files not in the job
};

// `loadedFiles`, when given, are the file rows as the index loaded them (nothing has written them since).
IndexRows readIndexRows(Database& db, const SyncJob& job, JobPositions& positions,
                        const std::optional<Snapshot>& loadedFiles)
{
    IndexRows rows;
    rows.pageRowIds.assign(size_t(job.pages.size()), 0);
    rows.pageUnchanged.assign(size_t(job.pages.size()), 0);
    rows.fileUnchanged.assign(size_t(job.files.size()), 0);
    Statement pages(db, QStringLiteral("SELECT row_id, page_id, path, hash, meta_tags FROM indexed_pages"));
    while (pages.step()) {
        const qint64 rowId = pages.int64(0);
        const QString id = pages.text(1);
        rows.nextRowId = std::max(rows.nextRowId, rowId + 1);
        const auto at = positions.pages.constFind(id);
        if (at == positions.pages.constEnd()) {
            rows.gone.append({rowId, id});
            continue;
        }
        const SyncJob::Page& page = job.pages.at(*at);
        rows.pageRowIds[size_t(*at)] = rowId;
        rows.pageUnchanged[size_t(*at)] =
            pages.text(3) == page.contentHash && pages.text(2) == page.path && pages.text(4) == page.metaTags;
    }
    if (loadedFiles) {
        // The loaded rows have a lookup of their own: each file of the job is compared with its row, and only
        // when rows are left over are the job's files placed to find them.
        qsizetype matched = 0;
        for (int i = 0; i < job.files.size(); ++i) {
            const SyncJob::File& file = job.files.at(i);
            const FileEntry* row = loadedFiles->find(file.path);
            if (!row)
                continue;
            ++matched;
            rows.fileUnchanged[size_t(i)] = int(row->kind) == file.kind && row->size == file.size
                                            && row->modified.micros() == file.modifiedUs && row->hash == file.hash;
        }
        if (matched < loadedFiles->size()) {
            positions.placeFiles(job);
            for (const auto& [path, entry] : *loadedFiles) {
                if (!positions.files.contains(path))
                    rows.removedFiles.append(path);
            }
        }
        return rows;
    }
    positions.placeFiles(job);
    Statement files(db, QStringLiteral("SELECT path, kind, size, modified_us, hash FROM indexed_files"));
    while (files.step()) {
        const QString path = files.text(0);
        const auto at = positions.files.constFind(path);
        if (at == positions.files.constEnd()) {
            rows.removedFiles.append(path);
            continue;
        }
        const SyncJob::File& file = job.files.at(*at);
        rows.fileUnchanged[size_t(*at)] = files.int64(1) == file.kind && files.int64(2) == file.size
                                          && files.int64(3) == file.modifiedUs && files.text(4) == file.hash;
    }
    return rows;
}

// One page to write: its row, its full-text entry, its tags and its links.
struct PageRow {
    qint64 rowId = 0;
    bool replaces = false; // the page had a row, whose full-text entry is deleted first
    QString pageId;
    QString path;
    QString title;
    QString format;
    QString hash;
    qint64 modifiedMs = 0;
    QString metaTags;
    QByteArray ftsTitle; // segmented, UTF-8
    QByteArray ftsBody;  // segmented, UTF-8
    QStringList tags;
    QStringList links;

    qint64 approximateBytes() const
    {
        qint64 bytes = 256 + ftsTitle.size() + ftsBody.size()
                       + 2 * (pageId.size() + path.size() + title.size() + format.size() + hash.size() + metaTags.size());
        for (const QStringList* list : {&tags, &links}) {
            for (const QString& text : *list)
                bytes += 32 + 2 * text.size();
        }
        return bytes;
    }
};

QDataStream& operator<<(QDataStream& out, const PageRow& row)
{
    return out << row.rowId << row.replaces << row.pageId << row.path << row.title << row.format << row.hash
               << row.modifiedMs << row.metaTags << row.ftsTitle << row.ftsBody << row.tags << row.links;
}

QDataStream& operator>>(QDataStream& in, PageRow& row)
{
    return in >> row.rowId >> row.replaces >> row.pageId >> row.path >> row.title >> row.format >> row.hash
           >> row.modifiedMs >> row.metaTags >> row.ftsTitle >> row.ftsBody >> row.tags >> row.links;
}

// The page rows of a batch in their order: in memory up to kRowsInMemory bytes, then in an unnamed temporary
// file in `folder` (Qt makes it without a name where the file system allows, so nothing stays behind).
class PageRows {
public:
    explicit PageRows(QString folder) : m_folder(std::move(folder)) {}

    void append(PageRow row)
    {
        m_bytes += row.approximateBytes();
        m_rows.append(std::move(row));
        if (m_bytes > kRowsInMemory)
            spill();
    }

    // Hands every row to `visit` in the order they were appended.
    template<typename Visit>
    void forEach(Visit visit)
    {
        if (m_file) {
            if (!m_file->flush() || !m_file->seek(0))
                throw kit::FileSystemException(QStringLiteral("Cannot read temporary file: ") + m_file->errorString(),
                                               m_folder);
            QDataStream in(m_file.get());
            for (qint64 i = 0; i < m_spilled; ++i) {
                PageRow row;
                in >> row;
                if (in.status() != QDataStream::Ok)
                    throw kit::FileSystemException(QStringLiteral("Cannot read temporary file"), m_folder);
                visit(row);
            }
        }
        for (const PageRow& row : std::as_const(m_rows))
            visit(row);
    }

private:
    void spill()
    {
        if (!m_file) {
            m_file = std::make_unique<QTemporaryFile>(m_folder + QStringLiteral("/.sync-XXXXXX"));
            if (!m_file->open())
                throw kit::FileSystemException(QStringLiteral("Cannot create temporary file: ") + m_file->errorString(),
                                               m_folder);
            m_out.setDevice(m_file.get());
            m_out.setVersion(QDataStream::Qt_5_15);
        }
        for (const PageRow& row : std::as_const(m_rows))
            m_out << row;
        if (m_out.status() != QDataStream::Ok)
            throw kit::FileSystemException(QStringLiteral("Cannot write temporary file: ") + m_file->errorString(),
                                           m_folder);
        m_spilled += m_rows.size();
        m_rows.clear();
        m_bytes = 0;
    }

    QString m_folder;
    QList<PageRow> m_rows;
    qint64 m_bytes = 0;
    std::unique_ptr<QTemporaryFile> m_file;
    QDataStream m_out;
    qint64 m_spilled = 0;
};

// Every statement of one synchronisation, complete before the first of them runs.
struct SyncBatch {
    explicit SyncBatch(const QString& folder) : pages(folder) {}

    PageRows pages;
    // Row id and page id of the pages that are gone.
    QList<std::pair<qint64, QString>> gone;
    QVector<SyncJob::File> changedFiles;
    QStringList removedFiles;
    QVector<SyncJob::Orphan> orphans;
};

// A changed page between its reading and its row.
struct PageRead {
    const SyncJob::Page* page = nullptr;
    qint64 existingRowId = 0; // 0: the page has no row yet
    std::optional<QByteArray> bytes; // none: a file-system failure kept it from being read
    PageRow row;
};

std::optional<QByteArray> readPageFile(const SyncJob& job, const SyncJob::Page& page)
{
    const QString path = job.root + QLatin1Char('/') + page.path;
    if (job.readPage)
        return job.readPage(path);
    try {
        return kit::readRegularFile(path);
    } catch (const kit::FileSystemException&) {
        return std::nullopt;
    }
}

void analyse(PageRead& read)
{
    const SyncJob::Page& page = *read.page;
    const QString text = kit::decodeUtf8Lenient(*read.bytes);
    PageRow& row = read.row;
    row.pageId = page.id;
    row.path = page.path;
    row.title = pageTitle(page.path);
    row.format = page.format;
    row.hash = page.contentHash;
    row.modifiedMs = page.modifiedMs;
    row.metaTags = page.metaTags;
    row.ftsTitle = segment(row.title).toUtf8();
    row.ftsBody = segment(text).toUtf8();
    PageTerms terms = pageTerms(page.format, text, page.metaTags);
    row.tags = std::move(terms.tags);
    row.links = std::move(terms.links);
    read.bytes = QByteArray(); // the text is in the row now
}

// Builds the batch of `job` against the index's `rows` (on the sync worker).
class BatchBuilder {
public:
    BatchBuilder(const SyncJob& job, const IndexRows& rows, SyncBatch& batch)
        : m_job(job), m_rows(rows), m_batch(batch), m_nextRowId(rows.nextRowId)
    {
    }

    void build()
    {
        addPages();
        m_batch.gone = m_rows.gone;
        for (int i = 0; i < m_job.files.size(); ++i) {
            if (!m_rows.fileUnchanged[size_t(i)])
                m_batch.changedFiles.append(m_job.files.at(i));
        }
        m_batch.removedFiles = m_rows.removedFiles;
        m_batch.orphans = m_job.orphans;
    }

private:
    // Reads the changed pages one after another on this thread and has the thread pool analyse them a chunk at
    // a time, while this thread reads the next chunk.
    void addPages()
    {
        QList<int> changed; // positions in the job
        for (int i = 0; i < m_job.pages.size(); ++i) {
            if (!m_rows.pageUnchanged[size_t(i)])
                changed.append(i);
        }
        // A page's place is used again two chunks later, when the pipeline is done with it.
        constexpr int places = 2 * kPagesPerChunk;
        std::vector<PageRead> reads(size_t(std::min<qsizetype>(changed.size(), places)));
        const auto read = [&](int i) -> PageRead& { return reads[size_t(i % places)]; };
        kit::pipeline(
            int(changed.size()), kPagesPerChunk,
            [&](int i) {
                const SyncJob::Page& page = m_job.pages.at(changed.at(i));
                read(i) = PageRead{&page, m_rows.pageRowIds[size_t(changed.at(i))], readPageFile(m_job, page), {}};
            },
            [&](int i) {
                if (read(i).bytes)
                    analyse(read(i));
            },
            [&](int from, int to) {
                for (int i = from; i < to; ++i)
                    addRow(read(i));
            });
    }

    // Gives an analysed page its row id, in order.
    void addRow(PageRead& read)
    {
        if (!read.bytes)
            return;
        read.row.replaces = read.existingRowId != 0;
        read.row.rowId = read.row.replaces ? read.existingRowId : m_nextRowId++;
        m_batch.pages.append(std::move(read.row));
    }

    const SyncJob& m_job;
    const IndexRows& m_rows;
    SyncBatch& m_batch;
    qint64 m_nextRowId;
};

// A batch of many pages inserts into the page, tag and link indexes all over them; with SQLite's default page
// cache of 2 MB most of those inserts read their pages back first, which made the rows of a first
// synchronisation of 100,000 pages take twice as long. The larger cache is held only while a batch runs.
class LargerCache {
public:
    explicit LargerCache(Database& db) : m_db(db), m_previous(db.queryInt(QStringLiteral("PRAGMA cache_size")))
    {
        db.exec(QStringLiteral("PRAGMA cache_size = -65536"));
    }
    ~LargerCache()
    {
        try {
            m_db.exec(QStringLiteral("PRAGMA cache_size = %1").arg(m_previous));
        } catch (const std::exception& error) {
            qWarning("cannot restore the index's page cache: %s", error.what());
        }
    }

private:
    Database& m_db;
    qint64 m_previous;
};

// Runs the batch as one transaction (on the database worker). The full-text entries come last: FTS5 writes its
// pending entries to disk whenever a later statement of the transaction opens a statement savepoint (as
// INSERT OR REPLACE does), so interleaving them with the other rows wrote one small segment per page and
// merged them over and over, which made a first synchronisation several times slower.
void runBatch(Database& db, SyncBatch& batch)
{
    const LargerCache cache(db);
    Transaction transaction(db);
    Statement deleteTags(db, QStringLiteral("DELETE FROM page_tags WHERE page_id = ?"));
    Statement deleteLinks(db, QStringLiteral("DELETE FROM page_links WHERE page_id = ?"));
    {
        Statement upsertPage(db, QStringLiteral("INSERT OR REPLACE INTO indexed_pages (row_id, page_id, path, title, "
                                                "format, hash, modified_ms, meta_tags) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        Statement insertTag(db, QStringLiteral("INSERT OR IGNORE INTO page_tags (page_id, tag) VALUES (?, ?)"));
        Statement insertLink(db, QStringLiteral("INSERT INTO page_links (page_id, target, target_key) VALUES (?, ?, ?)"));
        batch.pages.forEach([&](const PageRow& row) {
            upsertPage.bindAll(row.rowId, row.pageId, row.path, row.title, row.format, row.hash, row.modifiedMs,
                               row.metaTags)
                .run();
            deleteTags.bind(1, row.pageId).run();
            deleteLinks.bind(1, row.pageId).run();
            for (const QString& tag : row.tags)
                insertTag.bindAll(row.pageId, tag).run();
            for (const QString& target : row.links)
                insertLink.bindAll(row.pageId, target, linkKey(target)).run();
        });
    }
    {
        Statement deletePage(db, QStringLiteral("DELETE FROM indexed_pages WHERE row_id = ?"));
        for (const auto& [rowId, id] : std::as_const(batch.gone)) {
            deletePage.bind(1, rowId).run();
            deleteTags.bind(1, id).run();
            deleteLinks.bind(1, id).run();
        }
    }
    {
        Statement upsert(db, QStringLiteral("INSERT OR REPLACE INTO indexed_files (path, kind, size, modified_us, "
                                            "hash) VALUES (?, ?, ?, ?, ?)"));
        for (const SyncJob::File& file : std::as_const(batch.changedFiles))
            upsert.bindAll(file.path, file.kind, file.size, file.modifiedUs, file.hash).run();
        Statement remove(db, QStringLiteral("DELETE FROM indexed_files WHERE path = ?"));
        for (const QString& path : std::as_const(batch.removedFiles))
            remove.bind(1, path).run();
    }
    db.exec(QStringLiteral("DELETE FROM orphans"));
    {
        Statement insertOrphan(db, QStringLiteral("INSERT INTO orphans (page_id, since_ms) VALUES (?, ?)"));
        for (const SyncJob::Orphan& orphan : std::as_const(batch.orphans))
            insertOrphan.bindAll(orphan.id, orphan.sinceMs).run();
    }
    {
        // An entry is deleted before its row id is used again.
        Statement deleteFts(db, QStringLiteral("DELETE FROM fts WHERE rowid = ?"));
        for (const auto& [rowId, id] : std::as_const(batch.gone))
            deleteFts.bind(1, rowId).run();
        Statement insertFts(db, QStringLiteral("INSERT INTO fts(rowid, title, body) VALUES (?, ?, ?)"));
        batch.pages.forEach([&](const PageRow& row) {
            if (row.replaces)
                deleteFts.bind(1, row.rowId).run();
            insertFts.bind(1, row.rowId).bindUtf8(2, row.ftsTitle).bindUtf8(3, row.ftsBody).run();
        });
    }
    transaction.commit();
}

// The sync worker: reads the index's rows, builds the batch and has the database worker run it. Failures
// travel through the future unchanged.
SyncStats runSync(kit::sql::DbWorker& worker, std::optional<Snapshot>& loadedFiles, const QString& folder,
                  const SyncJob& job)
{
    try {
        JobPositions positions(job);
        const IndexRows rows = worker
                                   .run([&job, &positions, &loadedFiles](Database& db) {
                                       return readIndexRows(db, job, positions, std::exchange(loadedFiles, {}));
                                   })
                                   .result();
        const auto batch = std::make_shared<SyncBatch>(folder);
        BatchBuilder(job, rows, *batch).build();
        worker
            .run([batch, &loadedFiles](Database& db) {
                loadedFiles.reset(); // rows loaded since the comparison above are about to change
                runBatch(db, *batch);
            })
            .waitForFinished();
        return SyncStats();
    } catch (...) {
        throw kit::sql::CarriedException(std::current_exception());
    }
}

} // namespace

SyncJob captureSyncJob(const Library& library)
{
    SyncJob job;
    job.root = library.store().root();
    job.pages.reserve(library.metas().size());
    job.files.reserve(library.files().size());
    for (const PageMeta& meta : library.pages()) {
        // A Markdown page's tags live in its text; only other formats index their metadata tags.
        const QString metaTags = meta.format().isMarkdown() ? QString() : meta.tags().join(QLatin1Char('\n'));
        job.pages.append({meta.id(), meta.path(), meta.format().id(), meta.contentHash(), meta.modifiedAt().millis(),
                          metaTags});
    }
    for (const auto& [path, entry] : library.files())
        job.files.append({path, int(entry.kind), entry.size, entry.modified.micros(), entry.hash});
    for (const auto& [id, since] : library.orphans())
        job.orphans.append({id, since.millis()});
    return job;
}

QCoro::Task<SyncStats> SearchIndex::sync(const Library& library)
{
    return sync([&library] { return captureSyncJob(library); });
}

QCoro::Task<SyncStats> SearchIndex::sync(const std::function<SyncJob()>& capture)
{
    // Copied before the first suspension: the caller's argument lives only until then.
    const std::function<SyncJob()> captureJob = capture;
    // Ends this synchronisation's turn however it ends; the chain itself never fails.
    struct TurnEnd {
        QFutureInterface<void> turn;
        ~TurnEnd() { turn.reportFinished(); }
    } end;
    end.turn.reportStarted();
    const QFuture<void> previous = std::exchange(m_queue, end.turn.future());
    co_await previous;
    // The job is taken when this synchronisation's turn comes, so it sees what the previous one left.
    const SyncJob job = captureJob();
    const QString folder = QFileInfo(m_path).path();
    kit::sql::DbWorker& worker = m_worker;
    std::optional<Snapshot>& loadedFiles = m_loadedFiles;
    const QFuture<SyncStats> done = QtConcurrent::run(
        [&worker, &loadedFiles, folder, job] { return runSync(worker, loadedFiles, folder, job); });
    co_return co_await done;
}

} // namespace velumo
