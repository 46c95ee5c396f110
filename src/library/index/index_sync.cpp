// A synchronisation of the index: one transaction on the database worker that brings the page rows, the
// full-text entries, tags, links, stored snapshot and orphans in step with a captured SyncJob.
//
// Only pages whose content hash, path or metadata tags changed are read. They are read and analysed in
// parallel in bounded chunks and written chunk by chunk into the one open transaction, so the first sync of a
// large library never holds every page's text at once.

#include "library/index/search_index.h"

#include "library/index/index_text.h"
#include "library/index/page_terms.h"
#include "library/index/sync_job.h"
#include "library/library.h"

#include "kit/sql/database.h"
#include "kit/text/text.h"

#include <QCoroFuture>
#include <QFile>
#include <QtConcurrent>

namespace velumo {

using kit::sql::Database;
using kit::sql::Statement;
using kit::sql::Transaction;

namespace {

// Pages read and analysed together; bounds the text held in memory during a sync.
constexpr int kPagesPerChunk = 256;

struct ExistingPage {
    qint64 rowId = 0;
    QString pageId;
    QString path;
    QString hash;
    QString metaTags;
};

struct KnownFile {
    int kind = 0;
    qint64 size = 0;
    qint64 modifiedUs = 0;
    QString hash;
};

// One changed page, read and analysed off the database thread.
struct ReadPage {
    const SyncJob::Page* page = nullptr;
    bool read = false;             // false: the file could not be read; the page is left as it was
    std::exception_ptr failure;    // any other failure ends the synchronisation
    QString title;
    QString body;                  // segmented
    PageTerms terms;
};

ReadPage readPage(const QString& root, const SyncJob::Page* page)
{
    ReadPage result;
    result.page = page;
    try {
        QFile file(root + QLatin1Char('/') + page->path);
        if (!file.open(QIODevice::ReadOnly))
            return result;
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return result;
        const QString text = kit::decodeUtf8Lenient(bytes);
        result.read = true;
        result.title = pageTitle(page->path);
        result.body = segment(text);
        result.terms = pageTerms(page->format, text, page->metaTags);
    } catch (...) {
        result.failure = std::current_exception();
    }
    return result;
}

class SyncRun {
public:
    SyncRun(Database& db, const SyncJob& job) : m_db(db), m_job(job) {}

    void run()
    {
        loadExisting();
        Transaction transaction(m_db);
        writePages();
        dropGonePages();
        writeFiles();
        writeOrphans();
        transaction.commit();
    }

private:
    void loadExisting()
    {
        Statement pages(m_db, QStringLiteral("SELECT row_id, page_id, path, hash, meta_tags FROM indexed_pages"));
        while (pages.step()) {
            ExistingPage row{pages.int64(0), pages.text(1), pages.text(2), pages.text(3), pages.text(4)};
            m_nextRowId = std::max(m_nextRowId, row.rowId + 1);
            m_existingOrder.append(row.pageId);
            m_existing.insert(row.pageId, row);
        }
        Statement files(m_db, QStringLiteral("SELECT path, kind, size, modified_us, hash FROM indexed_files"));
        while (files.step())
            m_knownFiles.insert(files.text(0), KnownFile{int(files.int64(1)), files.int64(2), files.int64(3), files.text(4)});
    }

    void writePages()
    {
        QList<const SyncJob::Page*> chunk;
        for (const SyncJob::Page& page : m_job.pages) {
            m_seen.insert(page.id);
            const auto existing = m_existing.constFind(page.id);
            if (existing != m_existing.constEnd() && existing->hash == page.contentHash
                && existing->path == page.path && existing->metaTags == page.metaTags)
                continue;
            chunk.append(&page);
            if (chunk.size() == kPagesPerChunk) {
                writeChunk(chunk);
                chunk.clear();
            }
        }
        writeChunk(chunk);
    }

    void writeChunk(const QList<const SyncJob::Page*>& chunk)
    {
        if (chunk.isEmpty())
            return;
        const QString root = m_job.root;
        QList<ReadPage> pages;
        pages.reserve(chunk.size());
        for (const SyncJob::Page* page : chunk)
            pages.append(ReadPage{page});
        QtConcurrent::blockingMap(pages, [root](ReadPage& page) { page = readPage(root, page.page); });
        for (const ReadPage& page : pages) {
            if (page.failure)
                std::rethrow_exception(page.failure);
            if (page.read)
                writePage(page);
        }
    }

    void writePage(const ReadPage& read)
    {
        const SyncJob::Page& page = *read.page;
        const auto existing = m_existing.constFind(page.id);
        const bool known = existing != m_existing.constEnd();
        const qint64 rowId = known ? existing->rowId : m_nextRowId++;
        if (known)
            m_deleteFts.bind(1, rowId).run();
        m_upsertPage.bindAll(rowId, page.id, page.path, read.title, page.format, page.contentHash, page.modifiedMs,
                             page.metaTags)
            .run();
        m_insertFts.bindAll(rowId, segment(read.title), read.body).run();
        m_deleteTags.bind(1, page.id).run();
        m_deleteLinks.bind(1, page.id).run();
        for (const QString& tag : read.terms.tags)
            m_insertTag.bindAll(page.id, tag).run();
        for (const QString& target : read.terms.links)
            m_insertLink.bindAll(page.id, target, linkKey(target)).run();
    }

    void dropGonePages()
    {
        Statement deletePage(m_db, QStringLiteral("DELETE FROM indexed_pages WHERE row_id = ?"));
        for (const QString& id : std::as_const(m_existingOrder)) {
            if (m_seen.contains(id))
                continue;
            const qint64 rowId = m_existing.value(id).rowId;
            m_deleteFts.bind(1, rowId).run();
            deletePage.bind(1, rowId).run();
            m_deleteTags.bind(1, id).run();
            m_deleteLinks.bind(1, id).run();
        }
    }

    void writeFiles()
    {
        Statement upsert(m_db, QStringLiteral("INSERT OR REPLACE INTO indexed_files (path, kind, size, modified_us, "
                                              "hash) VALUES (?, ?, ?, ?, ?)"));
        QSet<QString> paths;
        for (const SyncJob::File& file : m_job.files) {
            paths.insert(file.path);
            const auto known = m_knownFiles.constFind(file.path);
            if (known != m_knownFiles.constEnd() && known->hash == file.hash && known->size == file.size
                && known->modifiedUs == file.modifiedUs && known->kind == file.kind)
                continue;
            upsert.bindAll(file.path, file.kind, file.size, file.modifiedUs, file.hash).run();
        }
        Statement remove(m_db, QStringLiteral("DELETE FROM indexed_files WHERE path = ?"));
        for (auto it = m_knownFiles.constBegin(); it != m_knownFiles.constEnd(); ++it) {
            if (!paths.contains(it.key()))
                remove.bind(1, it.key()).run();
        }
    }

    void writeOrphans()
    {
        m_db.exec(QStringLiteral("DELETE FROM orphans"));
        Statement insert(m_db, QStringLiteral("INSERT INTO orphans (page_id, since_ms) VALUES (?, ?)"));
        for (const SyncJob::Orphan& orphan : m_job.orphans)
            insert.bindAll(orphan.id, orphan.sinceMs).run();
    }

    Database& m_db;
    const SyncJob& m_job;
    QHash<QString, ExistingPage> m_existing;
    QStringList m_existingOrder;
    QHash<QString, KnownFile> m_knownFiles;
    QSet<QString> m_seen;
    qint64 m_nextRowId = 1;

    Statement m_deleteFts{m_db, QStringLiteral("DELETE FROM fts WHERE rowid = ?")};
    Statement m_upsertPage{m_db, QStringLiteral("INSERT OR REPLACE INTO indexed_pages (row_id, page_id, path, title, "
                                                "format, hash, modified_ms, meta_tags) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")};
    Statement m_insertFts{m_db, QStringLiteral("INSERT INTO fts(rowid, title, body) VALUES (?, ?, ?)")};
    Statement m_deleteTags{m_db, QStringLiteral("DELETE FROM page_tags WHERE page_id = ?")};
    Statement m_deleteLinks{m_db, QStringLiteral("DELETE FROM page_links WHERE page_id = ?")};
    Statement m_insertTag{m_db, QStringLiteral("INSERT OR IGNORE INTO page_tags (page_id, tag) VALUES (?, ?)")};
    Statement m_insertLink{m_db, QStringLiteral("INSERT INTO page_links (page_id, target, target_key) VALUES (?, ?, ?)")};
};

} // namespace

SyncJob captureSyncJob(const Library& library)
{
    SyncJob job;
    job.root = library.store().root();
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
    const auto done = m_worker.run([job](Database& db) {
        SyncRun(db, job).run();
        return SyncStats();
    });
    co_return co_await done;
}

} // namespace velumo
