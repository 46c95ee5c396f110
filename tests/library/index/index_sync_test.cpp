#include "library/index/search_index.h"
#include "library/index/sync_job.h"

#include "kit/sql/database.h"
#include "kit/async/wait_for.h"
#include "support/sql_column.h"
#include "support/test_files.h"
#include "sqlite3.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace velumo;
using kit::sql::Database;
using kit::sql::SqlException;

namespace {

class IndexSync : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_job.root = m_dir.filePath(QStringLiteral("root"));
        QDir().mkpath(m_job.root);
        m_index = kit::waitFor(SearchIndex::open(m_dir.filePath(QStringLiteral("data/index.db"))));
    }
    void TearDown() override { kit::waitFor(m_index->close()); }

    // Writes a page file and lists it in the job (format from the caller, hash from the content).
    void putPage(const QString& id, const QString& path, const QByteArray& content, const QString& format = "text",
                 const QString& metaTags = QString())
    {
        writeFile(path, content);
        const QString hash = QStringLiteral("sha256:") + QString::number(qHash(content));
        for (SyncJob::Page& page : m_job.pages) {
            if (page.id == id) {
                page = SyncJob::Page{id, path, format, hash, 1, metaTags};
                return;
            }
        }
        m_job.pages.append(SyncJob::Page{id, path, format, hash, 1, metaTags});
    }
    void writeFile(const QString& path, const QByteArray& content)
    {
        test::writeFile(m_job.root + QLatin1Char('/') + path, content);
    }
    void removePage(const QString& id)
    {
        m_job.pages.erase(std::remove_if(m_job.pages.begin(), m_job.pages.end(),
                                         [&](const SyncJob::Page& page) { return page.id == id; }),
                          m_job.pages.end());
    }
    void sync()
    {
        const SyncJob job = m_job;
        kit::waitFor(m_index->sync([job] { return job; }));
    }
    // "id:row_id" per indexed page, by row id.
    QStringList rows()
    {
        return query(QStringLiteral("SELECT page_id || ':' || row_id FROM indexed_pages ORDER BY row_id"));
    }
    QStringList query(const QString& sql)
    {
        Database db(m_dir.filePath(QStringLiteral("data/index.db")));
        return test::firstColumn(db, sql);
    }
    QStringList hits(const QString& text, int limit = 50)
    {
        QStringList ids;
        for (const SearchHit& hit : kit::waitFor(m_index->search(text, limit)))
            ids << hit.pageId;
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // Runs a synchronisation of the job that stops inside its read of the page whose path ends with `heldAt` until
    // `whileHeld` has run, and waits for it; answers whether it stayed held that long. (The limit only keeps a
    // broken build from hanging the test run.)
    bool syncHeldAt(const QString& heldAt, const std::function<void()>& whileHeld)
    {
        SyncJob job = m_job;
        QSemaphore reading;
        QSemaphore answered;
        bool held = false;
        job.readPage = [&](const QString& path) -> std::optional<QByteArray> {
            if (path.endsWith(heldAt)) {
                reading.release();
                held = answered.tryAcquire(1, 60000);
            }
            return test::readFile(path);
        };
        auto syncing = m_index->sync([job] { return job; });
        reading.acquire();
        whileHeld();
        answered.release();
        kit::waitFor(std::move(syncing));
        return held;
    }

    QTemporaryDir m_dir;
    SyncJob m_job;
    std::shared_ptr<SearchIndex> m_index;
};

} // namespace

TEST_F(IndexSync, RowIdsFollowThePageOrderAndAreReused)
{
    putPage("a", "a.txt", "alpha");
    m_job.pages.append(SyncJob::Page{"missing", "missing.txt", "text", "sha256:00", 1, QString()});
    putPage("b", "b.txt", "bravo");
    putPage("c", "c.txt", "charlie");
    sync();
    EXPECT_EQ(rows(), QStringList({"a:1", "b:2", "c:3"}));

    // A changed page keeps its row id and its old text is no longer found.
    putPage("b", "b.txt", "delta");
    sync();
    EXPECT_EQ(rows(), QStringList({"a:1", "b:2", "c:3"}));
    EXPECT_EQ(hits("bravo"), QStringList());
    EXPECT_EQ(hits("delta"), QStringList({"b"}));

    // With the highest row gone, the next new page takes its id again.
    removePage("c");
    sync();
    putPage("d", "d.txt", "echo");
    sync();
    EXPECT_EQ(rows(), QStringList({"a:1", "b:2", "d:3"}));
    EXPECT_EQ(hits("charlie"), QStringList());

    // A moved page is indexed again under its new title.
    putPage("a", "sub/renamed.txt", "alpha");
    sync();
    EXPECT_EQ(query("SELECT title FROM indexed_pages WHERE page_id = 'a'"), QStringList({"renamed"}));
    EXPECT_EQ(hits("renamed"), QStringList({"a"}));
}

TEST_F(IndexSync, SnapshotAndOrphansMirrorTheJob)
{
    m_job.files = {{"a.md", 0, 10, 100, "sha256:a"}, {"img.png", 1, 20, 200, "sha256:b"}};
    m_job.orphans = {{"gone", 1234}};
    sync();
    m_job.files = {{"img.png", 1, 21, 201, "sha256:c"}};
    m_job.orphans = {{"other", 99}};
    sync();
    EXPECT_EQ(query("SELECT path || ',' || kind || ',' || size || ',' || modified_us || ',' || hash FROM indexed_files"),
              QStringList({"img.png,1,21,201,sha256:c"}));
    const auto orphans = kit::waitFor(m_index->loadOrphans());
    EXPECT_EQ(orphans.keys(), QStringList({"other"}));
    EXPECT_EQ(orphans.value("other"), Timestamp::fromMillis(99));
}

TEST_F(IndexSync, FileRowsStayExactWhenTheLoadedSnapshotIsCompared)
{
    const auto fileRows = [&] {
        return query("SELECT path || ',' || kind || ',' || size || ',' || modified_us || ',' || hash FROM indexed_files "
                     "ORDER BY path");
    };
    m_job.files = {{"a.md", 0, 10, 100, "sha256:a"}, {"b.md", 0, 20, 200, "sha256:b"}, {"c.png", 1, 30, 300, "sha256:c"}};
    sync();

    // After loading the snapshot, a synchronisation compares with what was loaded: a changed, a removed, a new
    // and an unchanged file.
    EXPECT_EQ(kit::waitFor(m_index->loadSnapshot()).size(), 3);
    m_job.files = {{"a.md", 0, 11, 101, "sha256:a2"}, {"c.png", 1, 30, 300, "sha256:c"}, {"d.md", 0, 40, 400, "sha256:d"}};
    sync();
    EXPECT_EQ(fileRows(), QStringList({"a.md,0,11,101,sha256:a2", "c.png,1,30,300,sha256:c", "d.md,0,40,400,sha256:d"}));

    // A snapshot loaded while a synchronisation reads its pages is older than what that synchronisation writes;
    // the next one must not take it for the rows (a file back at its earlier content is written again).
    putPage("p", "p.txt", "page");
    SyncJob job = m_job;
    job.files = {{"a.md", 0, 12, 102, "sha256:a3"}};
    QSemaphore reading;
    QSemaphore loaded;
    job.readPage = [&](const QString& path) -> std::optional<QByteArray> {
        reading.release();
        loaded.tryAcquire(1, 60000);
        return test::readFile(path);
    };
    auto syncing = m_index->sync([job] { return job; });
    reading.acquire();
    EXPECT_EQ(kit::waitFor(m_index->loadSnapshot()).size(), 3);
    loaded.release();
    kit::waitFor(std::move(syncing));
    EXPECT_EQ(fileRows(), QStringList({"a.md,0,12,102,sha256:a3"}));
    m_job.files = {{"a.md", 0, 11, 101, "sha256:a2"}, {"c.png", 1, 30, 300, "sha256:c"}, {"d.md", 0, 40, 400, "sha256:d"}};
    sync();
    EXPECT_EQ(fileRows(), QStringList({"a.md,0,11,101,sha256:a2", "c.png,1,30,300,sha256:c", "d.md,0,40,400,sha256:d"}));
}

TEST_F(IndexSync, OnlyPagesWhoseRowDiffersAreReadAgain)
{
    // Ids, paths and metadata tags with two-, three- and four-byte characters, composed and decomposed.
    struct Page {
        QString id, path, metaTags;
    };
    const QList<Page> pages = {
        {"ascii", "notes/a.txt", ""},
        {"笔记-1", "笔记/中文 页.txt", "标签\n二"},
        {"😀", "😀/🎉.txt", "😀"},
        {"composed", "café.txt", "ß"},
        {"decomposed", "cafe\u0301.txt", ""},
        {"latin", "\u00e9.txt", ""},
    };
    for (const Page& page : pages)
        putPage(page.id, page.path, page.path.toUtf8(), "text", page.metaTags);
    QStringList reads;
    m_job.readPage = [&](const QString& path) -> std::optional<QByteArray> {
        reads << path.mid(m_job.root.size() + 1);
        return test::readFile(path);
    };
    sync();
    EXPECT_EQ(reads.size(), pages.size());
    const QStringList firstRows = rows();

    reads.clear();
    sync();
    EXPECT_EQ(reads, QStringList());

    // A path one character apart, metadata tags one character apart, new content; each page keeps its row.
    putPage("😀", "😀/🎊.txt", "😀/🎉.txt", "text", "😀");
    putPage("笔记-1", "笔记/中文 页.txt", "笔记/中文 页.txt", "text", "标签\n三");
    putPage("decomposed", "cafe\u0301.txt", "changed");
    // As many units as the stored path has bytes, each unit one of those bytes as Latin-1.
    putPage("latin", "\u00c3\u00a9.txt", "\u00e9.txt");
    sync();
    reads.sort();
    EXPECT_EQ(reads, QStringList({"cafe\u0301.txt", "\u00c3\u00a9.txt", "笔记/中文 页.txt", "😀/🎊.txt"}));
    EXPECT_EQ(rows(), firstRows);
}

TEST_F(IndexSync, AmongThousandsOfRowsOnlyThoseThatDifferAreReadAgain)
{
    // Enough rows to be compared in several parts; the job lists the pages in another order than their rows.
    constexpr int count = 2500;
    for (int i = 0; i < count; ++i) {
        const int n = (i * 7) % count;
        putPage(QStringLiteral("id%1").arg(n), QStringLiteral("p%1.txt").arg(n), QByteArray::number(n));
    }
    sync();
    const QStringList firstRows = rows();
    ASSERT_EQ(firstRows.size(), count);

    QStringList expectedReads;
    for (int n = 5; n < count; n += 600)
        removePage(QStringLiteral("id%1").arg(n));
    for (int n = 0; n < count; n += 450) {
        putPage(QStringLiteral("id%1").arg(n), QStringLiteral("moved/p%1.txt").arg(n), QByteArray::number(n));
        expectedReads << QStringLiteral("moved/p%1.txt").arg(n);
    }
    putPage("new", "new.txt", "new");
    expectedReads << "new.txt";
    QStringList reads;
    m_job.readPage = [&](const QString& path) -> std::optional<QByteArray> {
        reads << path.mid(m_job.root.size() + 1);
        return test::readFile(path);
    };
    sync();
    reads.sort();
    expectedReads.sort();
    EXPECT_EQ(reads, expectedReads);

    // Unchanged and moved pages keep their rows, removed ones lose them, the new one comes last.
    QStringList expected;
    for (const QString& row : firstRows) {
        const int n = row.section(':', 0, 0).mid(2).toInt();
        if (n % 600 != 5)
            expected << row;
    }
    expected << QStringLiteral("new:%1").arg(count + 1);
    EXPECT_EQ(rows(), expected);
    EXPECT_EQ(query("SELECT count(*) FROM fts"), QStringList({QString::number(expected.size())}));
}

TEST_F(IndexSync, OnlyAJobThatDiffersFromTheIndexIsWritten)
{
    putPage("a", "a.txt", "alpha");
    putPage("b", "b.txt", "bravo", "text", "tag");
    m_job.files = {{"a.txt", 0, 5, 1, "sha256:a"}, {"b.txt", 0, 5, 2, "sha256:b"}};
    m_job.orphans = {{"x", 5}, {"y", 7}};
    sync();
    const SyncJob base = m_job;

    // Another connection sees a new data version after every commit of the synchronisations.
    Database other(m_dir.filePath(QStringLiteral("data/index.db")));
    const auto commits = [&](const SyncJob& job, bool loadedSnapshot) {
        if (loadedSnapshot)
            kit::waitFor(m_index->loadSnapshot());
        const qint64 before = other.queryInt("PRAGMA data_version");
        m_job = job;
        sync();
        return other.queryInt("PRAGMA data_version") != before;
    };
    const auto stored = [&] {
        return query("SELECT page_id || ':' || row_id || ':' || meta_tags FROM indexed_pages ORDER BY row_id")
               + query("SELECT path || ',' || kind || ',' || size || ',' || modified_us || ',' || hash "
                       "FROM indexed_files ORDER BY path")
               + query("SELECT page_id || ':' || since_ms FROM orphans ORDER BY rowid");
    };
    struct Case {
        const char* what;
        std::function<void(SyncJob&)> change;
        QStringList orphans; // as stored afterwards, in order
    };
    const QList<Case> cases = {
        {"nothing", [](SyncJob&) {}, {"x:5", "y:7"}},
        {"orphans in another order", [](SyncJob& job) { std::swap(job.orphans[0], job.orphans[1]); }, {"y:7", "x:5"}},
        {"an orphan's time", [](SyncJob& job) { job.orphans[1].sinceMs = 8; }, {"x:5", "y:8"}},
        {"an orphan fewer", [](SyncJob& job) { job.orphans.removeFirst(); }, {"y:7"}},
        {"an orphan more", [](SyncJob& job) { job.orphans.append({"z", 9}); }, {"x:5", "y:7", "z:9"}},
        {"a file's size", [](SyncJob& job) { job.files[1].size = 6; }, {"x:5", "y:7"}},
        {"a file gone", [](SyncJob& job) { job.files.removeFirst(); }, {"x:5", "y:7"}},
        {"a page gone", [](SyncJob& job) { job.pages.removeFirst(); }, {"x:5", "y:7"}},
        {"a page's metadata tags", [](SyncJob& job) { job.pages[1].metaTags = "other"; }, {"x:5", "y:7"}},
    };
    for (const bool loadedSnapshot : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (loadedSnapshot ? ", snapshot loaded" : ""));
            const QStringList before = stored();
            SyncJob job = base;
            c.change(job);
            const bool changed = std::string_view(c.what) != "nothing";
            EXPECT_EQ(commits(job, loadedSnapshot), changed);
            if (!changed) {
                EXPECT_EQ(stored(), before);
            }
            EXPECT_EQ(query("SELECT page_id || ':' || since_ms FROM orphans ORDER BY rowid"), c.orphans);
            EXPECT_EQ(query("SELECT count(*) FROM indexed_files"), QStringList({QString::number(job.files.size())}));
            EXPECT_EQ(query("SELECT count(*) FROM indexed_pages"), QStringList({QString::number(job.pages.size())}));
            // The same job again finds the index in step; going back to the first job writes again.
            EXPECT_FALSE(commits(job, loadedSnapshot));
            EXPECT_EQ(commits(base, loadedSnapshot), changed);
        }
    }
    EXPECT_EQ(query("SELECT meta_tags FROM indexed_pages WHERE page_id = 'b'"), QStringList({"tag"}));
}

TEST_F(IndexSync, FailingBatchLeavesTheIndexUnchanged)
{
    putPage("a", "a.txt", "alpha");
    m_job.files = {{"a.txt", 0, 5, 1, "sha256:a"}};
    sync();
    {
        Database db(m_dir.filePath(QStringLiteral("data/index.db")));
        db.exec("CREATE TRIGGER refuse BEFORE INSERT ON indexed_files WHEN NEW.path = 'boom'"
                " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    putPage("a", "a.txt", "changed");
    putPage("b", "b.txt", "bravo");
    m_job.files.append({"boom", 1, 1, 1, "sha256:b"});
    m_job.orphans = {{"x", 1}};
    EXPECT_THROW(sync(), kit::sql::SqlException);
    EXPECT_EQ(rows(), QStringList({"a:1"}));
    EXPECT_EQ(hits("alpha"), QStringList({"a"}));
    EXPECT_EQ(hits("bravo"), QStringList());
    EXPECT_TRUE(kit::waitFor(m_index->loadOrphans()).isEmpty());

    // The queue goes on after a failure.
    m_job.files.removeLast();
    sync();
    EXPECT_EQ(hits("bravo"), QStringList({"b"}));
}

TEST_F(IndexSync, SyncsRunInOrderAndCaptureAtTheirTurn)
{
    putPage("a", "a.txt", "alpha");
    QStringList log;
    auto first = m_index->sync([&] {
        log << "first";
        return m_job;
    });
    auto second = m_index->sync([&] {
        log << "second";
        putPage("b", "b.txt", "bravo");
        return m_job;
    });
    kit::waitFor(std::move(second));
    kit::waitFor(std::move(first));
    EXPECT_EQ(log, QStringList({"first", "second"}));
    EXPECT_EQ(rows(), QStringList({"a:1", "b:2"}));
    EXPECT_TRUE(m_index->queue().isFinished());
}

TEST_F(IndexSync, QueriesAreAnsweredWhileASyncReadsItsPages)
{
    putPage("a", "a.txt", "alpha");
    sync();

    // The second synchronisation stops inside its first page read until the queries have been answered.
    putPage("b", "b.txt", "bravo #tagged", "markdown");
    EXPECT_TRUE(syncHeldAt(QStringLiteral("/b.txt"), [&] {
        EXPECT_EQ(hits("alpha"), QStringList({"a"}));
        EXPECT_EQ(hits("bravo"), QStringList());
        EXPECT_TRUE(kit::waitFor(m_index->tagCounts()).isEmpty());
    }));
    EXPECT_EQ(hits("bravo"), QStringList({"b"}));
    EXPECT_EQ(kit::waitFor(m_index->tagCounts()), (QMap<QString, int>{{"tagged", 1}}));
}

TEST_F(IndexSync, QueriesSeeTheIndexBeforeTheSyncWhileItWrites)
{
    putPage("a", "a.txt", "alpha");
    sync();

    // Enough pages that the first ones' entries are written before the last one is read; the sync stops there
    // until the queries have been answered.
    putPage("a", "a.txt", "changed");
    for (int i = 0; i < 300; ++i)
        putPage(QStringLiteral("p%1").arg(i), QStringLiteral("p%1.md").arg(i), "bravo #tagged", "markdown");
    EXPECT_TRUE(syncHeldAt(QStringLiteral("/p299.md"), [&] {
        EXPECT_EQ(hits("alpha"), QStringList({"a"}));
        EXPECT_EQ(hits("changed"), QStringList());
        EXPECT_EQ(hits("bravo"), QStringList());
        EXPECT_TRUE(kit::waitFor(m_index->tagCounts()).isEmpty());
    }));
    EXPECT_EQ(hits("alpha"), QStringList());
    EXPECT_EQ(hits("changed"), QStringList({"a"}));
    EXPECT_EQ(hits("bravo", 500).size(), 300);
    EXPECT_EQ(kit::waitFor(m_index->tagCounts()), (QMap<QString, int>{{"tagged", 300}}));
    EXPECT_EQ(rows().size(), 301);
}

TEST_F(IndexSync, ALargeBatchIsWrittenWholeAndInOrder)
{
    // About 40 MB of page text (blanks, quick to index), written a chunk at a time: every page lands, in
    // order, and nothing is left beside the index.
    const QByteArray filler(70000, ' ');
    for (int i = 0; i < 600; ++i) {
        const QByteArray word = "word" + QByteArray::number(i);
        putPage(QString::number(i), QStringLiteral("p%1.txt").arg(i), word + " " + filler + word);
    }
    sync();
    EXPECT_EQ(rows().size(), 600);
    EXPECT_EQ(rows().first(), "0:1");
    EXPECT_EQ(rows().last(), "599:600");
    EXPECT_EQ(hits("word0"), QStringList({"0"}));
    EXPECT_EQ(hits("word599"), QStringList({"599"}));
    EXPECT_EQ(QDir(m_dir.filePath("data")).entryList(QDir::Files | QDir::Hidden).filter(".sync-"), QStringList());
}

TEST_F(IndexSync, AFirstLargeSyncLeavesTheSchemaAndConsistentIndexes)
{
    // A large batch into empty tag and link tables is written without their indexes, which are built again
    // before the commit: a failure keeps them, a success gives the same schema and indexes that match the rows.
    {
        Database db(m_dir.filePath(QStringLiteral("data/index.db")));
        db.exec("CREATE TRIGGER refuse BEFORE INSERT ON indexed_files WHEN NEW.path = 'boom'"
                " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    const auto schema = [&] {
        return query("SELECT type || ' ' || name || ' ' || tbl_name || ' ' || ifnull(sql, '') FROM sqlite_master "
                     "ORDER BY name");
    };
    const auto tagCounts = [&] { return kit::waitFor(m_index->tagCounts()); };
    const QStringList before = schema();
    for (int i = 0; i < 300; ++i) {
        putPage(QStringLiteral("p%1").arg(i), QStringLiteral("p%1.md").arg(i),
                QStringLiteral("#t%1 #all [[p%2]] [[P%2]]").arg(i % 3).arg(i + 1).toUtf8(), "markdown");
    }
    m_job.files = {{"p0.md", 0, 1, 1, "sha256:a"}, {"boom", 1, 1, 1, "sha256:b"}};
    EXPECT_THROW(sync(), kit::sql::SqlException);
    EXPECT_EQ(schema(), before);
    EXPECT_EQ(rows(), QStringList());

    m_job.files.removeLast();
    sync();
    EXPECT_EQ(schema(), before);
    EXPECT_EQ(query("PRAGMA integrity_check"), QStringList({"ok"}));
    EXPECT_EQ(tagCounts(), (QMap<QString, int>{{"all", 300}, {"t0", 100}, {"t1", 100}, {"t2", 100}}));
    EXPECT_EQ(kit::waitFor(m_index->pagesWithTag("t1")).size(), 100);
    EXPECT_EQ(kit::waitFor(m_index->linkCandidates({"p7"})),
              (QList<LinkCandidate>{{"p6", "p7"}, {"p6", "P7"}}));
    EXPECT_EQ(query("SELECT path FROM indexed_files"), QStringList({"p0.md"}));

    // Now that the tables hold rows, a changed page's old tags and links are replaced.
    putPage("p6", "p6.md", "#t9 [[elsewhere]]", "markdown");
    sync();
    EXPECT_EQ(tagCounts(), (QMap<QString, int>{{"all", 299}, {"t0", 99}, {"t1", 100}, {"t2", 100}, {"t9", 1}}));
    EXPECT_EQ(kit::waitFor(m_index->linkCandidates({"p7"})), QList<LinkCandidate>());
    EXPECT_EQ(query("PRAGMA integrity_check"), QStringList({"ok"}));
}

TEST_F(IndexSync, SearchFoldsCaseAndDiacriticsAndSplitsCjk)
{
    putPage("zh", "zh.txt", "我们的世界很大");
    putPage("ja", "ja.txt", "カタカナのテキスト");
    putPage("en", "Café notes.txt", "Résumé of the naïve plan");
    sync();
    EXPECT_EQ(hits("世界"), QStringList({"zh"}));
    EXPECT_EQ(hits("界世"), QStringList());
    EXPECT_EQ(hits("カナ"), QStringList({"ja"}));
    EXPECT_EQ(hits("resume NAIVE"), QStringList({"en"}));
    EXPECT_EQ(hits("cafe"), QStringList({"en"}));   // the title is searched too
    EXPECT_EQ(hits("pla"), QStringList({"en"}));    // last token is a prefix
    EXPECT_EQ(hits("the plan"), QStringList({"en"}));
    EXPECT_EQ(hits("\"OR\" -"), QStringList());

    for (int i = 0; i < 30; ++i)
        putPage(QString("p%1").arg(i), QString("p%1.txt").arg(i), "common word");
    sync();
    EXPECT_EQ(kit::waitFor(m_index->search("common", 24)).size(), 24);
}

TEST_F(IndexSync, AStoppableSearchAnswersThePlainSearchsHitsUntilItIsStopped)
{
    // Every page has ten words; the number of them that are "river" sets a clear order that the row order
    // does not follow. Page "p9" holds no "stone"; "p10", shorter, says "rivers", so "river" stays a prefix.
    const QList<int> rivers = {3, 7, 1, 9, 5, 2, 8, 4, 6, 10};
    for (int i = 0; i < rivers.size(); ++i) {
        const QString id = QString("p%1").arg(i);
        putPage(id, id + ".txt", QByteArray("river ").repeated(rivers[i]) + QByteArray("stone ").repeated(10 - rivers[i]));
    }
    putPage("p10", "p10.txt", QByteArray("rivers ").repeated(5));
    sync();
    const auto going = [] { return std::make_shared<std::atomic<bool>>(false); };
    const auto ids = [](const QList<SearchHit>& hits) {
        QStringList ids;
        for (const SearchHit& hit : hits)
            ids << hit.pageId;
        return ids;
    };
    const QList<std::pair<QString, int>> searches = {{"river", 11}, {"RIV", 11}, {"rivers", 1}, {"stone", 9},
                                                     {"Sto", 9}, {"river ston", 9}, {"p1", 2}, {"none", 0}, {" -", 0}};
    for (const auto& [text, matches] : searches) {
        ASSERT_EQ(kit::waitFor(m_index->search(text, 100)).size(), matches) << qPrintable(text);
        for (const int limit : {3, 24})
            EXPECT_EQ(ids(kit::waitFor(m_index->search(text, limit, going()))), ids(kit::waitFor(m_index->search(text, limit))))
                << qPrintable(text) << ", limit " << limit;
    }
    EXPECT_EQ(ids(kit::waitFor(m_index->search("river", 3, going()))), QStringList({"p9", "p3", "p6"}));

    const auto stopped = std::make_shared<std::atomic<bool>>(true);
    try {
        kit::waitFor(m_index->search("river", 24, stopped));
        ADD_FAILURE() << "a search given up answered";
    } catch (const SqlException& stop) {
        EXPECT_EQ(stop.code(), SQLITE_INTERRUPT);
    }
    EXPECT_EQ(kit::waitFor(m_index->search("river", 1, going())).size(), 1) << "the index goes on";
}

TEST_F(IndexSync, TagsMatchThemselvesAndNestedTagsOnly)
{
    putPage("1", "1.txt", "x", "text", "a\na/b\n \na");
    putPage("2", "2.txt", "x", "text", "A/c");
    putPage("3", "3.txt", "x", "text", "ab\na_b\na%b");
    putPage("4", "4.txt", "x", "text", "a_b/deep\naxb");
    sync();
    const auto tagged = [&](const QString& tag) {
        QStringList ids = kit::waitFor(m_index->pagesWithTag(tag)).values();
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    EXPECT_EQ(tagged("a"), QStringList({"1", "2"})); // "A/c" through LIKE's ASCII case folding
    EXPECT_EQ(tagged("a_b"), QStringList({"3", "4"}));
    EXPECT_EQ(tagged("a%b"), QStringList({"3"}));
    EXPECT_EQ(tagged("b"), QStringList());
    const QMap<QString, int> counts = kit::waitFor(m_index->tagCounts());
    EXPECT_EQ(counts.value("a"), 1);
    EXPECT_EQ(counts.value("a/b"), 1);
    EXPECT_EQ(counts.size(), 8);
    EXPECT_TRUE(kit::waitFor(m_index->linkCandidates({})).isEmpty());
}

TEST_F(IndexSync, MarkdownPagesGiveTagsAndLinksAsWritten)
{
    putPage("m", "notes/Plan.md",
            "---\ntags: [Work, work]\n---\nBody #work and #Work/deep, [[Target]] [[target]] [[Target]] ![[/Target]]\n"
            "`[[code]]` frontword",
            "markdown", "ignored");
    putPage("t", "t.txt", "#inline [[not a link]]", "text", "meta\nmeta");
    putPage("i", "i.md", "An embed written by hand: ![photo](velumo-embed:Photo.png)", "markdown");
    sync();
    EXPECT_EQ(query("SELECT tag FROM page_tags WHERE page_id = 'm' ORDER BY rowid"),
              QStringList({"Work", "work", "Work/deep"}));
    EXPECT_EQ(query("SELECT target || '>' || target_key FROM page_links WHERE page_id = 'm' ORDER BY rowid"),
              QStringList({"Target>target", "target>target", "/Target>target"}));
    EXPECT_EQ(query("SELECT tag FROM page_tags WHERE page_id = 't'"), QStringList({"meta"}));
    EXPECT_EQ(query("SELECT count(*) FROM page_links WHERE page_id = 't'"), QStringList({"0"}));
    EXPECT_EQ(query("SELECT target FROM page_links WHERE page_id = 'i'"), QStringList({"Photo.png"}));
    EXPECT_EQ(hits("tags"), QStringList({"m"})); // the front matter is part of the indexed body
    const QList<LinkCandidate> candidates = kit::waitFor(m_index->linkCandidates({"target", "other"}));
    ASSERT_EQ(candidates.size(), 3);
    EXPECT_EQ(candidates.first(), (LinkCandidate{"m", "Target"}));
}
