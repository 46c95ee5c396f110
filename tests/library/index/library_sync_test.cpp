/*
 * Synchronises a real library on disk into a search index and compares the index with the library
 * it was taken from. A test writes files, opens or refreshes the library so that it knows them,
 * waits for the sync, and then reads back through searches, stored snapshots or plain SQL. The
 * library only learns of later file changes through refresh, so that call has to stand between a
 * write and the sync meant to see it.
 */
#include "library/index/search_index.h"
#include "library/index/sync_job.h"
#include "library/library.h"

#include "support/sql_column.h"
#include "support/test_files.h"

#include "kit/async/wait_for.h"
#include "kit/sql/database.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velumo;
using namespace velumo::test;

namespace {

// A library in a temporary folder with a hand-set clock, and its index.
class LibrarySync : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(m_root);
        LibraryStore::create(m_root, QStringLiteral("lib"));
        // The index file lies beside the library root, not in it, so it never counts as one of the
        // library's files.
        m_index = kit::waitFor(SearchIndex::open(m_dir.filePath(QStringLiteral("data/index.db"))));
    }
    // The close is waited for here, while the temporary folder still exists; the folder is removed
    // with the members afterwards.
    void TearDown() override { kit::waitFor(m_index->close()); }

    // Reads over a connection of its own, so the result is what the index has committed to the
    // file.
    QStringList query(const QString& sql)
    {
        kit::sql::Database db(m_index->path());
        return firstColumn(db, sql);
    }
    // Sorted by path, so that the tests do not depend on the order in which the search ranks its
    // hits.
    QStringList hits(const QString& text)
    {
        QStringList paths;
        for (const SearchHit& hit : kit::waitFor(m_index->search(text, 50)))
            paths << hit.path;
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    // The order of these members matters: m_root is computed from m_dir and m_clock captures
    // m_now. Destruction runs backwards, so the index is let go before its folder is deleted.
    QTemporaryDir m_dir;
    QString m_root = canonicalPath(m_dir) + QStringLiteral("/lib");
    // Shared with the clock, so that setting *m_now also moves the time for copies of the clock
    // already handed to a library.
    std::shared_ptr<Timestamp> m_now = std::make_shared<Timestamp>(Timestamp::fromMillis(1714558272000));
    Clock m_clock = [now = m_now] { return *now; };
    std::shared_ptr<SearchIndex> m_index;
};

} // namespace

TEST_F(LibrarySync, IndexesTheLiveLibraryAndStoresItsSnapshotAndOrphans)
{
    writeFile(m_root + "/notes/Plan.md", "---\ntags: [Work]\n---\nQuarterly budget #work/q3 [[Ideas]]\n");
    writeFile(m_root + "/Ideas.txt", "loose thoughts #ignored");
    writeFile(m_root + "/pic.png", "png");
    // The last three digits, 456, are below a millisecond and would be lost if the index stored
    // the time in milliseconds.
    setModified(m_root + "/pic.png", 1700000000123456);
    Library library = Library::open(m_root, {}, {}, m_clock);
    kit::waitFor(m_index->sync(library));

    EXPECT_EQ(hits("budget"), QStringList({"notes/Plan.md"}));
    EXPECT_EQ(hits("loose"), QStringList({"Ideas.txt"}));
    // The front matter tag and the inline tag are both stored, but #ignored is not, as Ideas.txt
    // is plain text.
    EXPECT_EQ(query("SELECT tag FROM page_tags ORDER BY tag"), QStringList({"Work", "work/q3"}));
    // The link is stored under its normalised key, so [[Ideas]] becomes "ideas".
    EXPECT_EQ(query("SELECT target_key FROM page_links"), QStringList({"ideas"}));
    const Snapshot stored = kit::waitFor(m_index->loadSnapshot());
    EXPECT_EQ(stored, library.files());
    EXPECT_EQ(stored.value("pic.png")->modified, Timestamp::fromMicros(1700000000123456));
    EXPECT_EQ(stored.value("pic.png")->kind, FileKind::attachment);

    // A page whose file went away is orphaned: it leaves the page index and joins the stored orphans.
    ASSERT_TRUE(QFile::remove(m_root + "/Ideas.txt"));
    *m_now = Timestamp::fromMillis(1714558273000);
    library.refresh();
    kit::waitFor(m_index->sync(library));
    EXPECT_EQ(hits("loose"), QStringList());
    EXPECT_EQ(kit::waitFor(m_index->loadSnapshot()), library.files());
    const OrphanTimes orphans = kit::waitFor(m_index->loadOrphans());
    // Compares the times as well as the ids, which is why the clock was moved on by a second
    // first.
    EXPECT_EQ(orphans, library.orphans());
    EXPECT_EQ(orphans.size(), 1);
}

TEST_F(LibrarySync, TakesTheLibraryWhenItsTurnComes)
{
    writeFile(m_root + "/a.md", "alpha");
    Library library = Library::open(m_root, {}, {}, m_clock);
    QCoro::Task<SyncStats> first = m_index->sync(library);
    // The second synchronisation takes its job only once the first has committed. Whether that happens before
    // or after the change below depends on how fast the first runs; the job must reflect the library at that
    // moment either way.
    QStringList committedWhenTaken;
    bool sawBravo = false;
    // The callable is run later, when the job is taken, and captures locals by reference; they
    // must live until this task has been waited for.
    QCoro::Task<SyncStats> second = m_index->sync([&] {
        committedWhenTaken = query(QStringLiteral("SELECT path FROM indexed_pages"));
        sawBravo = library.files().contains(QStringLiteral("b.md"));
        return captureSyncJob(library);
    });
    writeFile(m_root + "/b.md", "bravo");
    library.refresh();
    kit::waitFor(std::move(first));
    kit::waitFor(std::move(second));
    EXPECT_EQ(committedWhenTaken, QStringList({"a.md"}));
    EXPECT_EQ(hits("bravo"), sawBravo ? QStringList({"b.md"}) : QStringList());
}

TEST_F(LibrarySync, ALargeLibrarysJobIsItsPagesAndFilesInOrder)
{
    // Enough pages and files for the job to be taken, and its ids placed, in several parts.
    constexpr int count = 4200;
    // The number is also the content, so no two pages share a hash. The folders run from d0 to d6.
    for (int i = 0; i < count; ++i)
        writeFile(m_root + QStringLiteral("/d%1/%2页.md").arg(i % 7).arg(i), QByteArray::number(i));
    writeFile(m_root + "/pic.png", "png");
    Library library = Library::open(m_root, {}, {}, m_clock);
    QStringList reads;
    // Wraps the job's reader to note each page the index asks for, as a path relative to the root:
    // mid() drops the root and the slash after it.
    const auto capture = [&] {
        SyncJob job = captureSyncJob(library);
        job.readPage = [&reads, root = job.root](const QString& path) -> std::optional<QByteArray> {
            reads << path.mid(root.size() + 1);
            return readFile(path);
        };
        return job;
    };
    // This job is only inspected. The syncs below take fresh ones through the same callable.
    const SyncJob job = capture();
    ASSERT_EQ(job.pages.size(), count);
    qsizetype at = 0;
    for (const PageMeta& meta : library.pages()) {
        const SyncJob::Page& page = job.pages.at(at++);
        EXPECT_EQ(std::make_tuple(page.id, page.path, page.contentHash, page.modifiedMs),
                  std::make_tuple(meta.id(), meta.path(), meta.contentHash(), meta.modifiedAt().millis()));
    }
    // The files include the picture, which has no page, hence one more than the pages.
    ASSERT_EQ(job.files.size(), count + 1);
    at = 0;
    for (const auto& [path, entry] : library.files()) {
        const SyncJob::File& file = job.files.at(at++);
        EXPECT_EQ(std::make_tuple(file.path, file.hash, file.size, file.modifiedUs, file.kind),
                  std::make_tuple(path, entry.hash, entry.size, entry.modified.micros(), int(entry.kind)));
    }

    kit::waitFor(m_index->sync(capture));
    // Each page is read once on the first sync, and the picture is not read at all.
    EXPECT_EQ(reads.size(), count);
    // Only the changed page of the last part is read again.
    reads.clear();
    // 4150 % 7 is 6, so this overwrites an existing page instead of adding one, and the count
    // below stays at 4200.
    writeFile(m_root + QStringLiteral("/d6/4150页.md"), "changed");
    library.refresh();
    kit::waitFor(m_index->sync(capture));
    EXPECT_EQ(reads, QStringList({QStringLiteral("d6/4150页.md")}));
    EXPECT_EQ(query(QStringLiteral("SELECT count(*) FROM indexed_pages")), QStringList({QString::number(count)}));
}
