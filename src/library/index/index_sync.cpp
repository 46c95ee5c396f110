// A synchronisation of the index runs in three places. The caller's thread captures the SyncJob. A short-lived
// sync worker asks the database worker for the index's page and file rows (the file rows loaded at the opening
// are kept for the first synchronisation, which then need not read them again) and compares them with the job.
// When anything differs, it then opens a connection of its own to the index, reads and analyses the pages that
// changed and writes everything in one transaction there; an index already in step is left untouched. The index
// is in write-ahead-log mode, so the database worker goes on answering searches and tag queries from the last
// committed state all the while: none of them waits for the synchronisation's reading or writing, and none sees
// it before it commits.
//
// Page files are read one after another on a reading thread (concurrent opens of many small files contend in
// the kernel) and analysed on the thread pool a chunk at a time, while the sync worker inserts the chunk before.

#include "library/index/search_index.h"

#include "library/index/fts_tokens.h"
#include "library/index/index_db.h"
#include "library/index/index_text.h"
#include "library/index/page_terms.h"
#include "library/index/sync_job.h"
#include "library/library.h"

#include "kit/async/drop_in_background.h"
#include "kit/async/pipeline.h"
#include "kit/fs/file_read.h"
#include "kit/fs/fs_error.h"
#include "kit/sql/database.h"
#include "kit/text/text.h"

#include <QCoroFuture>
#include <QScopeGuard>
#include <QSemaphore>
#include <QtConcurrent>
#include <algorithm>
#include <array>
#include <atomic>
#include <thread>

namespace velumo {

using kit::sql::Database;
using kit::sql::Statement;
using kit::sql::Transaction;

namespace {

// Pages read one after another and then analysed together on the thread pool.
constexpr int kPagesPerChunk = 128;

// From this many pages to write on, a synchronisation into empty tag and link tables (a first one) builds
// the indexes of those tables once from the finished rows instead of entry by entry.
constexpr qsizetype kRebuildTermIndexesFrom = 256;

// Hands the UTF-8 bytes of `text` to `put` one by one; false (and stops) at a lone surrogate, which has no
// UTF-8 form.
template<typename Put>
bool forEachUtf8Byte(QStringView text, Put put)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        if (c < 0x80) {
            if (!put(char(c)))
                return false;
            continue;
        }
        if (QChar::isSurrogate(c)) {
            if (!QChar::isHighSurrogate(c) || i + 1 == text.size() || !text.at(i + 1).isLowSurrogate())
                return false;
            c = QChar::surrogateToUcs4(char16_t(c), text.at(++i).unicode());
        }
        const int length = c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        const uchar lead[] = {0, 0, 0xC0, 0xE0, 0xF0};
        if (!put(char(lead[length] | (c >> (6 * (length - 1))))))
            return false;
        for (int k = length - 2; k >= 0; --k) {
            if (!put(char(0x80 | ((c >> (6 * k)) & 0x3F))))
                return false;
        }
    }
    return true;
}

// True when `bytes` are the UTF-8 form of `text`. The index's rows are compared as SQLite holds them, without a
// QString for each column of 100,000 rows; the index only holds texts written from QStrings (valid UTF-8), for
// which this is the same as comparing the decoded text.
bool isUtf8Of(std::string_view bytes, QStringView text)
{
    // Every unit of a text gives at least one byte, and only an all-ASCII text gives exactly one per unit: ids,
    // hashes and most paths are compared by this loop alone.
    if (size_t(text.size()) > bytes.size())
        return false;
    if (size_t(text.size()) == bytes.size()) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t unit = text.at(i).unicode();
            if (unit >= 0x80 || unit != uchar(bytes[size_t(i)]))
                return false;
        }
        return true;
    }
    size_t at = 0;
    return forEachUtf8Byte(text, [&](char byte) { return at < bytes.size() && bytes[at++] == byte; })
           && at == bytes.size();
}

// The job's pages by the UTF-8 form of their ids (in an open-addressing table over one buffer), looked up with
// the index's page ids as they come; and its files by path, placed only when asked for.
class JobPositions {
public:
    explicit JobPositions(const SyncJob& job)
    {
        const qsizetype count = job.pages.size();
        size_t slots = 16;
        while (slots < 2 * size_t(count))
            slots *= 2;
        m_slots.assign(slots, -1);
        // The ids are encoded and hashed on the thread pool a chunk at a time, then placed in order here.
        struct Chunk {
            qsizetype from = 0;
            std::string ids;
            std::vector<size_t> ends;   // per id: where it ends in `ids`
            std::vector<size_t> hashes; // per id: its hash, or kNoId when it has no UTF-8 form
        };
        std::vector<Chunk> chunks(size_t((count + kIdsPerChunk - 1) / kIdsPerChunk));
        for (size_t c = 0; c < chunks.size(); ++c)
            chunks[c].from = qsizetype(c) * kIdsPerChunk;
        QtConcurrent::blockingMap(chunks, [&job, count](Chunk& chunk) {
            const qsizetype to = std::min(chunk.from + kIdsPerChunk, count);
            chunk.ids.reserve(size_t(to - chunk.from) * 37);
            chunk.ends.reserve(size_t(to - chunk.from));
            chunk.hashes.reserve(size_t(to - chunk.from));
            for (qsizetype i = chunk.from; i < to; ++i) {
                const size_t start = chunk.ids.size();
                if (appendUtf8(chunk.ids, job.pages.at(i).id)) {
                    chunk.hashes.push_back(qHashBits(chunk.ids.data() + start, chunk.ids.size() - start));
                } else {
                    chunk.ids.resize(start); // no row can carry this id
                    chunk.hashes.push_back(kNoId);
                }
                chunk.ends.push_back(chunk.ids.size());
            }
        });
        size_t total = 0;
        for (const Chunk& chunk : chunks)
            total += chunk.ids.size();
        m_ids.reserve(total);
        m_starts.reserve(size_t(count) + 1);
        int i = 0;
        for (const Chunk& chunk : chunks) {
            const size_t base = m_ids.size();
            m_ids += chunk.ids;
            for (size_t k = 0; k < chunk.ends.size(); ++k, ++i) {
                const size_t start = k == 0 ? base : base + chunk.ends[k - 1];
                m_starts.push_back(start);
                if (chunk.hashes[k] == kNoId)
                    continue;
                // A repeated id is found at its last place.
                const std::string_view id = std::string_view(m_ids).substr(start, base + chunk.ends[k] - start);
                m_slots[slotOf(id, chunk.hashes[k])] = i;
            }
        }
        m_starts.push_back(m_ids.size());
    }

    // The place in the job of the page with this id, or -1.
    int page(std::string_view id) const { return m_slots[slotOf(id, qHashBits(id.data(), id.size()))]; }

    QHash<QString, int> files;

    void placeFiles(const SyncJob& job)
    {
        files.reserve(job.files.size());
        for (int i = 0; i < job.files.size(); ++i)
            files.insert(job.files.at(i).path, i);
    }

private:
    static constexpr qsizetype kIdsPerChunk = 4096;
    static constexpr size_t kNoId = ~size_t(0);

    // Appends the UTF-8 form of `text`; false (leaving `out` partly appended) at a lone surrogate.
    static bool appendUtf8(std::string& out, QStringView text)
    {
        const size_t start = out.size();
        out.resize(start + size_t(text.size()));
        char* const bytes = out.data() + start;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t unit = text.at(i).unicode();
            if (unit >= 0x80) { // not ASCII: byte by byte
                out.resize(start);
                return forEachUtf8Byte(text, [&out](char byte) {
                    out.push_back(byte);
                    return true;
                });
            }
            bytes[i] = char(unit);
        }
        return true;
    }

    std::string_view idAt(int i) const
    {
        return std::string_view(m_ids).substr(m_starts[size_t(i)], m_starts[size_t(i) + 1] - m_starts[size_t(i)]);
    }
    // The slot holding `id` (whose hash is `hash`), or the empty slot where it would go.
    size_t slotOf(std::string_view id, size_t hash) const
    {
        const size_t mask = m_slots.size() - 1;
        size_t at = hash & mask;
        while (m_slots[at] >= 0 && idAt(m_slots[at]) != id)
            at = (at + 1) & mask;
        return at;
    }

    std::string m_ids;
    std::vector<size_t> m_starts;
    std::vector<int> m_slots;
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
    bool orphansUnchanged = false;   // the orphan rows are the job's orphans, in its order

    // Nothing differs from the job: the synchronisation has nothing to write.
    bool inStep() const
    {
        const auto all = [](const std::vector<char>& flags) {
            return std::all_of(flags.begin(), flags.end(), [](char flag) { return flag != 0; });
        };
        return orphansUnchanged && gone.isEmpty() && removedFiles.isEmpty() && all(pageUnchanged) && all(fileUnchanged);
    }
};

// True when the orphan rows, in the order they were written, are the job's orphans.
bool orphansMatch(Database& db, const SyncJob& job)
{
    Statement orphans(db, QStringLiteral("SELECT page_id, since_ms FROM orphans ORDER BY rowid"));
    qsizetype at = 0;
    while (orphans.step()) {
        if (at == job.orphans.size())
            return false;
        const SyncJob::Orphan& orphan = job.orphans.at(at++);
        if (orphans.int64(1) != orphan.sinceMs || !isUtf8Of(orphans.utf8(0), orphan.id))
            return false;
    }
    return at == job.orphans.size();
}

// Rows of indexed_pages as the database worker reads them, to be compared with the job on the thread pool.
struct PageRowChunk {
    struct Row {
        qint64 rowId = 0;
        size_t start = 0;
        std::array<uint32_t, 4> lengths{}; // page_id, path, hash, meta_tags
    };
    std::string text;
    std::vector<Row> rows;
    QList<std::pair<qint64, QString>> gone;
    std::exception_ptr failure;

    void add(const Statement& row)
    {
        Row& added = rows.emplace_back();
        added.rowId = row.int64(0);
        added.start = text.size();
        for (int column = 1; column <= 4; ++column) {
            const std::string_view value = row.utf8(column);
            added.lengths[size_t(column - 1)] = uint32_t(value.size());
            text.append(value);
        }
    }
    std::string_view column(const Row& row, int column) const
    {
        size_t start = row.start;
        for (int before = 0; before < column; ++before)
            start += row.lengths[size_t(before)];
        return std::string_view(text).substr(start, row.lengths[size_t(column)]);
    }
};

// Finds the job's page of each row of the chunk and whether the row has its hash, path and metadata tags. Each
// row has a page of its own (page ids are unique in the index), so chunks compared side by side write apart.
void compareChunk(PageRowChunk& chunk, const SyncJob& job, const JobPositions& positions, IndexRows& rows)
{
    try {
        for (const PageRowChunk::Row& row : chunk.rows) {
            const std::string_view id = chunk.column(row, 0);
            const int at = positions.page(id);
            if (at < 0) {
                chunk.gone.append({row.rowId, QString::fromUtf8(id.data(), qsizetype(id.size()))});
                continue;
            }
            const SyncJob::Page& page = job.pages.at(at);
            rows.pageRowIds[size_t(at)] = row.rowId;
            rows.pageUnchanged[size_t(at)] = isUtf8Of(chunk.column(row, 2), page.contentHash)
                                             && isUtf8Of(chunk.column(row, 1), page.path)
                                             && isUtf8Of(chunk.column(row, 3), page.metaTags);
        }
    } catch (...) {
        chunk.failure = std::current_exception();
    }
    chunk.text = std::string();
    chunk.rows = std::vector<PageRowChunk::Row>();
}

// Reads the page rows on this thread and compares them with the job on the thread pool a chunk at a time,
// while the next chunks are read: looking 100,000 ids up and comparing their texts mostly waits on memory, which
// several threads do side by side. At most a few chunks wait to be compared, so the rows are never all held.
void comparePageRows(Database& db, const SyncJob& job, const JobPositions& positions, IndexRows& rows)
{
    constexpr size_t rowsPerChunk = 1024;
    constexpr int chunksAhead = 8;
    std::vector<PageRowChunk> chunks(static_cast<size_t>(chunksAhead)); // chunk k at k % chunksAhead
    Statement pages(db, QStringLiteral("SELECT row_id, page_id, path, hash, meta_tags FROM indexed_pages"));
    bool ended = false;
    kit::pipelineAheadStream(
        chunksAhead,
        [&](int k) {
            PageRowChunk& chunk = chunks[size_t(k % chunksAhead)];
            chunk = PageRowChunk();
            while (!ended && chunk.rows.size() < rowsPerChunk) {
                ended = !pages.step();
                if (ended)
                    break;
                rows.nextRowId = std::max(rows.nextRowId, pages.int64(0) + 1);
                chunk.add(pages);
            }
            return !chunk.rows.empty();
        },
        [&](int k) { compareChunk(chunks[size_t(k % chunksAhead)], job, positions, rows); },
        [&](int k) {
            PageRowChunk& chunk = chunks[size_t(k % chunksAhead)];
            if (chunk.failure)
                std::rethrow_exception(chunk.failure);
            rows.gone += chunk.gone;
        });
}

// `loadedFiles`, when given, are the file rows as the index loaded them (nothing has written them since).
IndexRows readIndexRows(Database& db, const SyncJob& job, JobPositions& positions,
                        const std::optional<Snapshot>& loadedFiles)
{
    IndexRows rows;
    rows.pageRowIds.assign(size_t(job.pages.size()), 0);
    rows.pageUnchanged.assign(size_t(job.pages.size()), 0);
    rows.fileUnchanged.assign(size_t(job.files.size()), 0);
    comparePageRows(db, job, positions, rows);
    rows.orphansUnchanged = orphansMatch(db, job);
    if (loadedFiles) {
        // The loaded rows have a lookup of their own: each file of the job is compared with its row, and only
        // when rows are left over are the job's files placed to find them. The job's files mostly come in the
        // order of the rows (both follow the scans' order), so the row after the last one matched is tried first.
        qsizetype matched = 0;
        auto next = loadedFiles->begin();
        const auto end = loadedFiles->end();
        for (int i = 0; i < job.files.size(); ++i) {
            const SyncJob::File& file = job.files.at(i);
            const FileEntry* row = nullptr;
            if (next != end && next->first == file.path) {
                row = &next->second;
                ++next;
            } else if (auto after = next; next != end && ++after != end && after->first == file.path) {
                row = &after->second; // the row before it is of a file that is gone
                next = ++after;
            } else {
                row = loadedFiles->find(file.path);
            }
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

// One page to write: its full-text entry, its row, its tags and its links.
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
    FtsTokens titleTokens;
    FtsTokens bodyTokens;
    QStringList tags;
    QStringList links;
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

// Reads the files of the pages at `positions` of the job one after another, in order, on a thread of its own, at
// most `ahead` pages before the writing thread takes them: the writing thread, which the synchronisation waits
// for, then does not wait for the disk.
class PageReader {
public:
    PageReader(const SyncJob& job, const QList<int>& positions, int ahead)
        : m_job(job), m_positions(positions), m_places(size_t(ahead)), m_free(ahead)
    {
        m_thread = std::thread([this] { run(); });
    }
    ~PageReader()
    {
        m_stopping = true;
        m_free.release(int(m_places.size()));
        m_thread.join();
    }
    PageReader(const PageReader&) = delete;
    PageReader& operator=(const PageReader&) = delete;

    // The bytes of the page at the `i`th position, taken in order; none when the file could not be read.
    std::optional<QByteArray> take(int i)
    {
        m_ready.acquire();
        Place& place = m_places[size_t(i) % m_places.size()];
        std::optional<QByteArray> bytes = std::move(place.bytes);
        const std::exception_ptr failure = std::exchange(place.failure, nullptr);
        m_free.release();
        if (failure)
            std::rethrow_exception(failure);
        return bytes;
    }

private:
    struct Place {
        std::optional<QByteArray> bytes;
        std::exception_ptr failure;
    };

    void run()
    {
        for (qsizetype i = 0; i < m_positions.size(); ++i) {
            m_free.acquire();
            if (m_stopping)
                return;
            Place& place = m_places[size_t(i) % m_places.size()];
            try {
                place.bytes = readPageFile(m_job, m_job.pages.at(m_positions.at(i)));
            } catch (...) {
                place.failure = std::current_exception();
            }
            m_ready.release();
        }
    }

    const SyncJob& m_job;
    const QList<int>& m_positions;
    std::vector<Place> m_places;
    QSemaphore m_free;
    QSemaphore m_ready;
    std::atomic<bool> m_stopping = false;
    std::thread m_thread;
};

void analyse(PageRead& read, const FtsTokenizer& tokenizer)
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
    row.titleTokens = tokenizer.tokenize(row.ftsTitle);
    row.bodyTokens = tokenizer.tokenize(row.ftsBody);
    PageTerms terms = pageTerms(page.format, text, page.metaTags);
    row.tags = std::move(terms.tags);
    row.links = std::move(terms.links);
    read.bytes = QByteArray(); // the text is in the row now
}

// The synchronisation's own connection to the index, which holds its transaction. The index is in
// write-ahead-log mode, so the database worker's connection goes on answering queries from the last committed
// state while this one writes, and none of them sees the transaction before it commits. The texts' tokens are
// prepared on the thread pool for `tokenizer`, which the connection uses.
std::unique_ptr<Database> openWriter(const QString& path, FtsTokenizer& tokenizer)
{
    auto db = std::make_unique<Database>(path);
    {
        Statement mode(*db, QStringLiteral("PRAGMA journal_mode"));
        if (!mode.step() || mode.text(0).compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
            throw kit::sql::SqlException(QStringLiteral("the index %1 is not in write-ahead-log mode").arg(path), 0);
    }
    db->exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
    // Inserts into the page, tag and link indexes land all over them; with SQLite's default page cache of
    // 2 MB most of them read their pages back first.
    db->exec(QStringLiteral("PRAGMA cache_size = -65536"));
    db->exec(QStringLiteral("PRAGMA busy_timeout = 10000"));
    tokenizer.install(*db);
    return db;
}

// Writes one synchronisation as one transaction on the sync's own connection, on the sync worker.
//
// The changed pages are read one after another on a reading thread and analysed on the thread pool a chunk at
// a time; each analysed chunk is written while the pool analyses the next one, so the reading and analysis
// overlap the index's own work and no page text is held longer than its chunk.
//
// FTS5 writes its pending entries to disk whenever a statement of the transaction opens a statement savepoint,
// as INSERT OR REPLACE does; between such statements it gathers them in memory. So a page that is new to the
// index has its rows written beside its entry with plain inserts (it has no row to replace), while the rows of
// pages that had one are replaced after all entries are written: interleaving those wrote one small segment
// per page and merged them over and over.
class BatchWriter {
public:
    BatchWriter(Database& db, FtsTokenizer& tokenizer, const SyncJob& job, const IndexRows& rows)
        : m_db(db), m_tokenizer(tokenizer), m_job(job), m_rows(rows), m_nextRowId(rows.nextRowId),
          m_deleteEntry(db, QStringLiteral("DELETE FROM fts WHERE rowid = ?")),
          m_insertEntry(db, QStringLiteral("INSERT INTO fts(rowid, title, body) VALUES (?, ?, ?)")),
          m_insertPage(db, QStringLiteral("INSERT INTO indexed_pages (row_id, page_id, path, title, format, hash, "
                                          "modified_ms, meta_tags) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")),
          m_upsertPage(db, QStringLiteral("INSERT OR REPLACE INTO indexed_pages (row_id, page_id, path, title, "
                                          "format, hash, modified_ms, meta_tags) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")),
          m_deleteTags(db, QStringLiteral("DELETE FROM page_tags WHERE page_id = ?")),
          m_deleteLinks(db, QStringLiteral("DELETE FROM page_links WHERE page_id = ?")),
          m_insertTag(db, QStringLiteral("INSERT OR IGNORE INTO page_tags (page_id, tag) VALUES (?, ?)")),
          m_insertLink(db, QStringLiteral("INSERT INTO page_links (page_id, target, target_key) VALUES (?, ?, ?)"))
    {
    }

    void run()
    {
        Transaction transaction(m_db);
        QList<int> changed; // positions in the job
        for (int i = 0; i < m_job.pages.size(); ++i) {
            if (!m_rows.pageUnchanged[size_t(i)])
                changed.append(i);
        }
        // Tables that were empty when the transaction began hold no row of any page or file written now: tag
        // and link rows are not deleted first, and file rows are inserted, not replaced. A batch large enough
        // writes the tag and link rows without the indexes beside them, which are then built once from the
        // finished tables; dropping them is part of the transaction, so a failure leaves them as they were.
        m_termsWereEmpty = m_db.queryInt(QStringLiteral("SELECT NOT EXISTS (SELECT 1 FROM page_tags) "
                                                        "AND NOT EXISTS (SELECT 1 FROM page_links)"))
                           != 0;
        const bool rebuildTermIndexes = m_termsWereEmpty && changed.size() >= kRebuildTermIndexesFrom;
        if (rebuildTermIndexes)
            IndexDb::dropTermIndexes(m_db);
        // An entry is deleted before its row id is used again.
        for (const auto& [rowId, id] : m_rows.gone)
            m_deleteEntry.bind(1, rowId).run();
        writePages(changed);
        for (const PageRow& row : std::as_const(m_replaced))
            writeRows(m_upsertPage, row);
        writeGoneFilesAndOrphans();
        if (rebuildTermIndexes)
            IndexDb::createTermIndexes(m_db);
        transaction.commit();
    }

private:
    void writePages(const QList<int>& changed)
    {
        // A page's place is used again two chunks later, when the pipeline is done with it.
        constexpr int places = 2 * kPagesPerChunk;
        std::vector<PageRead> reads(size_t(std::min<qsizetype>(changed.size(), places)));
        const auto read = [&](int i) -> PageRead& { return reads[size_t(i % places)]; };
        PageReader reader(m_job, changed, places);
        kit::pipeline(
            int(changed.size()), kPagesPerChunk,
            [&](int i) {
                const SyncJob::Page& page = m_job.pages.at(changed.at(i));
                read(i) = PageRead{&page, m_rows.pageRowIds[size_t(changed.at(i))], reader.take(i), {}};
            },
            [&](int i) {
                if (read(i).bytes)
                    analyse(read(i), m_tokenizer);
            },
            [&](int from, int to) {
                for (int i = from; i < to; ++i)
                    writePage(read(i));
            });
    }

    // Gives an analysed page its row id, in order, and writes its entry, and its rows when it is new.
    void writePage(PageRead& read)
    {
        if (!read.bytes)
            return;
        PageRow& row = read.row;
        row.replaces = read.existingRowId != 0;
        row.rowId = row.replaces ? read.existingRowId : m_nextRowId++;
        if (row.replaces)
            m_deleteEntry.bind(1, row.rowId).run();
        {
            m_tokenizer.expect(&row.titleTokens, &row.bodyTokens);
            const auto forget = qScopeGuard([this] { m_tokenizer.expect(nullptr, nullptr); });
            m_insertEntry.bind(1, row.rowId).bindUtf8(2, row.ftsTitle).bindUtf8(3, row.ftsBody).run();
        }
        row.titleTokens = FtsTokens();
        row.bodyTokens = FtsTokens();
        if (!row.replaces) {
            writeRows(m_insertPage, row);
            return;
        }
        row.ftsTitle = QByteArray();
        row.ftsBody = QByteArray();
        m_replaced.append(std::move(row));
    }

    void writeRows(Statement& writePageRow, const PageRow& row)
    {
        writePageRow.bindAll(row.rowId, row.pageId, row.path, row.title, row.format, row.hash, row.modifiedMs,
                             row.metaTags)
            .run();
        if (!m_termsWereEmpty) {
            m_deleteTags.bind(1, row.pageId).run();
            m_deleteLinks.bind(1, row.pageId).run();
        }
        for (const QString& tag : row.tags)
            m_insertTag.bindAll(row.pageId, tag).run();
        for (const QString& target : row.links)
            m_insertLink.bindAll(row.pageId, target, linkKey(target)).run();
    }

    void writeGoneFilesAndOrphans()
    {
        {
            Statement deletePage(m_db, QStringLiteral("DELETE FROM indexed_pages WHERE row_id = ?"));
            for (const auto& [rowId, id] : m_rows.gone) {
                deletePage.bind(1, rowId).run();
                if (!m_termsWereEmpty) {
                    m_deleteTags.bind(1, id).run();
                    m_deleteLinks.bind(1, id).run();
                }
            }
        }
        {
            // Replacing a row opens a statement journal per statement; into an empty table (the paths of a job
            // are distinct) plain inserts give the same rows.
            const bool filesWereEmpty = m_db.queryInt(QStringLiteral("SELECT NOT EXISTS (SELECT 1 FROM indexed_files)")) != 0;
            Statement upsert(m_db, filesWereEmpty ? QStringLiteral("INSERT INTO indexed_files (path, kind, size, "
                                                                   "modified_us, hash) VALUES (?, ?, ?, ?, ?)")
                                                  : QStringLiteral("INSERT OR REPLACE INTO indexed_files (path, kind, "
                                                                   "size, modified_us, hash) VALUES (?, ?, ?, ?, ?)"));
            for (int i = 0; i < m_job.files.size(); ++i) {
                if (m_rows.fileUnchanged[size_t(i)])
                    continue;
                const SyncJob::File& file = m_job.files.at(i);
                upsert.bindAll(file.path, file.kind, file.size, file.modifiedUs, file.hash).run();
            }
            Statement remove(m_db, QStringLiteral("DELETE FROM indexed_files WHERE path = ?"));
            for (const QString& path : m_rows.removedFiles)
                remove.bind(1, path).run();
        }
        m_db.exec(QStringLiteral("DELETE FROM orphans"));
        Statement insertOrphan(m_db, QStringLiteral("INSERT INTO orphans (page_id, since_ms) VALUES (?, ?)"));
        for (const SyncJob::Orphan& orphan : m_job.orphans)
            insertOrphan.bindAll(orphan.id, orphan.sinceMs).run();
    }

    Database& m_db;
    FtsTokenizer& m_tokenizer;
    const SyncJob& m_job;
    const IndexRows& m_rows;
    qint64 m_nextRowId;
    Statement m_deleteEntry;
    Statement m_insertEntry;
    Statement m_insertPage;
    Statement m_upsertPage;
    Statement m_deleteTags;
    Statement m_deleteLinks;
    Statement m_insertTag;
    Statement m_insertLink;
    QVector<PageRow> m_replaced; // pages that had rows, whose entries are written and rows not yet
    bool m_termsWereEmpty = false; // page_tags and page_links had no rows when the transaction began
};

// Sets `out` to the entries of `map`, in order, as `copy` makes them, a chunk at a time on the thread pool and
// the calling thread: a large library's job is 200,000 records of a few texts each, whose reference counts lie
// on cache lines of their own, so the copying waits on memory far more than it computes.
template <typename Map, typename Item, typename Copy>
void copyInChunks(const Map& map, QVector<Item>& out, const Copy& copy)
{
    constexpr qsizetype kPerChunk = 4096;
    using Start = std::pair<typename Map::const_iterator, qsizetype>;
    out.resize(map.size());
    Item* const items = out.data();
    std::vector<Start> starts;
    qsizetype count = 0;
    for (auto it = map.begin(); it != map.end(); ++it, ++count) {
        if (count % kPerChunk == 0)
            starts.emplace_back(it, count);
    }
    QtConcurrent::blockingMap(starts, [&](const Start& start) {
        auto it = start.first;
        const qsizetype end = std::min(start.second + kPerChunk, count);
        for (qsizetype i = start.second; i < end; ++i, ++it)
            copy(*it, items[i]);
    });
}

// The sync worker: compares the index's rows with the job on the database worker, then writes the batch on
// its own connection, unless the index is already in step with the job. Failures travel through the future
// unchanged.
SyncStats runSync(kit::sql::DbWorker& worker, std::optional<Snapshot>& loadedFiles, const QString& path,
                  const SyncJob& job)
{
    try {
        for (bool again = true;; again = false) {
            JobPositions positions(job);
            const IndexRows rows = worker
                                       .run([&job, &positions, &loadedFiles](Database& db) {
                                           std::optional<Snapshot> loaded = std::exchange(loadedFiles, {});
                                           IndexRows rows = readIndexRows(db, job, positions, loaded);
                                           // For a large library 100,000 entries, freed beside the rest.
                                           if (loaded)
                                               kit::dropInBackground(std::move(*loaded));
                                           return rows;
                                       })
                                       .result();
            // Nothing to write: no transaction, and file rows loaded meanwhile are still the stored ones.
            if (rows.inStep())
                return SyncStats();
            {
                // Declared before the connection, which uses it until it is closed.
                FtsTokenizer tokenizer({std::begin(IndexDb::tokenizerArguments), std::end(IndexDb::tokenizerArguments)});
                std::unique_ptr<Database> db;
                try {
                    db = openWriter(path, tokenizer);
                    BatchWriter(*db, tokenizer, job, rows).run();
                } catch (const kit::sql::SqlException& error) {
                    // A constraint that the synchronisation keeps itself (one row per page id, per path) fails only
                    // in a damaged file, whose table and index disagree: the integrity check tells.
                    const bool damaged = error.isDamagedFile() || (error.isConstraintFailure() && db && !db->isIntact());
                    if (!again || !damaged)
                        throw;
                    db.reset();
                    // The database worker replaces the damaged file as it does when its own statements find one,
                    // and the synchronisation runs once more on the new file.
                    worker.discardDamaged(error).waitForFinished();
                    continue;
                }
            }
            // File rows loaded while this synchronisation wrote are older than what it committed.
            worker.run([&loadedFiles](Database&) { loadedFiles.reset(); }).waitForFinished();
            return SyncStats();
        }
    } catch (...) {
        throw kit::sql::CarriedException(std::current_exception());
    }
}

} // namespace

SyncJob captureSyncJob(const Library& library)
{
    SyncJob job;
    job.root = library.store().root();
    const auto pageOf = [](const PageMeta& meta) -> SyncJob::Page {
        // A Markdown page's tags live in its text; only other formats index their metadata tags.
        const QString metaTags = meta.format().isMarkdown() ? QString() : meta.tags().join(QLatin1Char('\n'));
        return {meta.id(), meta.path(), meta.format().id(), meta.contentHash(), meta.modifiedAt().millis(), metaTags};
    };
    const OrphanTimes orphans = library.orphans();
    if (orphans.isEmpty()) { // every page is live
        const auto copyPage = [&pageOf](const std::pair<QString, PageMeta>& entry, SyncJob::Page& page) {
            page = pageOf(entry.second);
        };
        copyInChunks(library.metas(), job.pages, copyPage);
    } else {
        job.pages.reserve(library.metas().size());
        for (const PageMeta& meta : library.pages())
            job.pages.append(pageOf(meta));
    }
    const Snapshot files = library.files();
    copyInChunks(files, job.files, [](const std::pair<QString, FileEntry>& entry, SyncJob::File& file) {
        const FileEntry& at = entry.second;
        file = {entry.first, int(at.kind), at.size, at.modified.micros(), at.hash};
    });
    for (const auto& [id, since] : orphans)
        job.orphans.append({id, since.millis()});
    return job;
}

QCoro::Task<SyncStats> SearchIndex::sync(const Library& library)
{
    // The library is copied when the turn comes (its parts are shared until either copy changes) and the job
    // taken from the copy on the worker: a large library's job is not built on the caller's thread.
    return syncTaking([&library] { return std::function<SyncJob()>([copy = library] { return captureSyncJob(copy); }); });
}

QCoro::Task<SyncStats> SearchIndex::sync(const std::function<SyncJob()>& capture)
{
    return syncTaking([capture] { return std::function<SyncJob()>([job = capture()] { return job; }); });
}

QCoro::Task<SyncStats> SearchIndex::syncTaking(std::function<std::function<SyncJob()>()> take)
{
    // Copied before the first suspension: the caller's argument lives only until then.
    const std::function<std::function<SyncJob()>()> takeJob = std::move(take);
    // Ends this synchronisation's turn however it ends; the chain itself never fails.
    struct TurnEnd {
        QFutureInterface<void> turn;
        ~TurnEnd() { turn.reportFinished(); }
    } end;
    end.turn.reportStarted();
    const QFuture<void> previous = std::exchange(m_queue, end.turn.future());
    co_await previous;
    // The job is taken when this synchronisation's turn comes, so it sees what the previous one left. It is
    // built and freed by the worker (100,000 records for a large library).
    std::function<SyncJob()> jobOf = takeJob();
    const QString path = m_path;
    kit::sql::DbWorker& worker = m_worker;
    std::optional<Snapshot>& loadedFiles = m_loadedFiles;
    const QFuture<SyncStats> done = QtConcurrent::run([&worker, &loadedFiles, path, jobOf = std::move(jobOf)]() mutable {
        std::optional<SyncJob> job = jobOf();
        jobOf = {};
        return runSync(worker, loadedFiles, path, *job);
    });
    co_return co_await done;
}

} // namespace velumo
