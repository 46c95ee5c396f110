/*
 * Tests the index file on disk through SearchIndex: its schema, the upgrade from version 1,
 * recovery from damage and the path it is stored under. Where a test changes or inspects the
 * database directly, the index is closed first. In the damage tests a SyncJob stands for the
 * library, naming pages and files under a temporary root, and a synchronisation fills the rebuilt
 * index from it. Rebuilds are counted by a handler, with pending events processed before the count
 * is read.
 */
#include "library/index/search_index.h"
#include "library/index/sync_job.h"

#include "kit/crypto/sha256.h"
#include "kit/sql/database.h"
#include "kit/async/wait_for.h"
#include "support/sql_column.h"
#include "support/test_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velumo;
using kit::sql::Database;
using kit::sql::Statement;
using test::firstColumn;

namespace {

// Opening creates or upgrades the file, and waiting for the close lets a test read the result on a
// connection of its own.
void openAndClose(const QString& path)
{
    auto index = kit::waitFor(SearchIndex::open(path));
    kit::waitFor(index->close());
}

// A version-1 index as the previous release wrote it: no meta_tags, no page_tags or page_links.
void writeVersion1(const QString& path, const std::optional<QString>& tokenizer)
{
    Database db(path);
    // Page p1 and its full-text entry share row number 7. The fts table is contentless: it stores
    // no text to read back, so an entry whose words must be split anew has to be made from the
    // page again.
    db.exec(QStringLiteral(
        "CREATE TABLE indexed_files (path TEXT NOT NULL PRIMARY KEY, kind INTEGER NOT NULL, size INTEGER NOT NULL,"
        " modified_us INTEGER NOT NULL, hash TEXT NOT NULL);"
        "CREATE TABLE indexed_pages (row_id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, page_id TEXT NOT NULL UNIQUE,"
        " path TEXT NOT NULL, title TEXT NOT NULL, format TEXT NOT NULL, hash TEXT NOT NULL,"
        " modified_ms INTEGER NOT NULL);"
        "CREATE TABLE orphans (page_id TEXT NOT NULL PRIMARY KEY, since_ms INTEGER NOT NULL);"
        "CREATE TABLE settings (key TEXT NOT NULL PRIMARY KEY, value TEXT NOT NULL);"
        "CREATE VIRTUAL TABLE fts USING fts5(title, body, content='', contentless_delete=1,"
        " tokenize='unicode61 remove_diacritics 2');"
        "INSERT INTO indexed_files VALUES ('a.md', 0, 5, 1000, 'sha256:aa');"
        "INSERT INTO indexed_pages (row_id, page_id, path, title, format, hash, modified_ms)"
        " VALUES (7, 'p1', 'a.md', 'a', 'markdown', 'sha256:aa', 1);"
        "INSERT INTO fts (rowid, title, body) VALUES (7, 'a', 'hello');"
        "INSERT INTO orphans VALUES ('gone', 42);"
        "PRAGMA user_version = 1;"));
    if (tokenizer)
        Statement(db, QStringLiteral("INSERT INTO settings VALUES ('tokenizer', ?)")).bind(1, *tokenizer).run();
}

// Opens the index at `path`, synchronises it with `job` and closes it.
void syncAndClose(const QString& path, const SyncJob& job)
{
    auto index = kit::waitFor(SearchIndex::open(path));
    kit::waitFor(index->sync([job] { return job; }));
    kit::waitFor(index->close());
}

QStringList hitIds(SearchIndex& index, const QString& text)
{
    QStringList ids;
    for (const SearchHit& hit : kit::waitFor(index.search(text, 10)))
        ids << hit.pageId;
    return ids;
}

} // namespace

TEST(IndexDb, NewDatabaseHasTheWholeSchema)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("libraries/x-0123456789ab/index.db"));
    openAndClose(path);

    Database db(path);
    // The shadow tables that FTS5 keeps for fts and SQLite's own tables are left out.
    EXPECT_EQ(firstColumn(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                        "'fts_%' AND name NOT LIKE 'sqlite_%' ORDER BY name")),
              QStringList({"fts", "indexed_files", "indexed_pages", "orphans", "page_links", "page_tags", "settings"}));
    // Indexes that SQLite makes itself for PRIMARY KEY and UNIQUE have no SQL text, so only those
    // created by a statement are listed.
    EXPECT_EQ(firstColumn(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                                        "ORDER BY name")),
              QStringList({"page_links_key", "page_links_page", "page_tags_tag"}));
    EXPECT_EQ(firstColumn(db, QStringLiteral("SELECT key || '=' || value FROM settings")), QStringList({"tokenizer=3"}));
    EXPECT_EQ(db.queryInt(QStringLiteral("PRAGMA user_version")), 2);
    // Write-ahead logging is stored in the file, so this new connection sees the mode set by the
    // index.
    EXPECT_EQ(firstColumn(db, QStringLiteral("PRAGMA journal_mode")), QStringList({"wal"}));
}

TEST(IndexDb, OpeningKeepsOrWipesThePageIndexByTokenizer)
{
    // Two versions are at work: user_version for the schema and the tokenizer row for how words
    // were split. A change of schema alone keeps the pages, while an old or absent tokenizer drops
    // them, as their entries may not match new searches.
    struct Case {
        const char* name;
        int version;
        std::optional<QString> tokenizer;
        bool pagesKept;
    };
    const Case cases[] = {
        {"version 1, current tokenizer", 1, QStringLiteral("3"), true},
        {"version 1, old tokenizer", 1, QStringLiteral("2"), false},
        {"version 1, no tokenizer row", 1, std::nullopt, false},
        {"current version opened again", 2, QStringLiteral("3"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("index.db"));
        writeVersion1(path, c.tokenizer);
        // The first open upgrades the file to version 2, so that the one below meets a current
        // file.
        if (c.version == 2)
            openAndClose(path);
        openAndClose(path);

        Database db(path);
        EXPECT_EQ(db.queryInt(QStringLiteral("PRAGMA user_version")), 2);
        EXPECT_EQ(firstColumn(db, QStringLiteral("SELECT value FROM settings WHERE key = 'tokenizer'")), QStringList({"3"}));
        // "p1:" shows that the added meta_tags column is empty and not NULL, since joining NULL
        // would make the whole value NULL.
        EXPECT_EQ(firstColumn(db, QStringLiteral("SELECT page_id || ':' || meta_tags FROM indexed_pages")),
                  c.pagesKept ? QStringList({"p1:"}) : QStringList());
        EXPECT_EQ(db.queryInt(QStringLiteral("SELECT count(*) FROM fts WHERE fts MATCH 'hello'")), c.pagesKept ? 1 : 0);
        // File hashes and orphans do not depend on how text is split, so they outlive a wipe of
        // the pages.
        EXPECT_EQ(firstColumn(db, QStringLiteral("SELECT path FROM indexed_files")), QStringList({"a.md"}));
        EXPECT_EQ(firstColumn(db, QStringLiteral("SELECT page_id FROM orphans")), QStringList({"gone"}));
        EXPECT_EQ(db.queryInt(QStringLiteral("SELECT count(*) FROM page_tags")), 0);
        EXPECT_EQ(db.queryInt(QStringLiteral("SELECT count(*) FROM page_links")), 0);
    }
}

TEST(IndexDb, DamagedFileIsMovedAsideAndRebuilt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("index.db"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // These bytes lack the header of an SQLite file, so the file is not a database at all.
    file.write(QByteArray(8192, 'x'));
    file.close();

    auto index = kit::waitFor(SearchIndex::open(path));
    EXPECT_TRUE(kit::waitFor(index->tagCounts()).isEmpty());
    kit::waitFor(index->close());
    const QStringList broken = QDir(dir.path()).entryList({QStringLiteral("index.db.broken-*")});
    ASSERT_EQ(broken.size(), 1);
    QFile kept(dir.filePath(broken.first()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // Moved aside means kept byte for byte under the new name, not emptied.
    EXPECT_EQ(kept.readAll(), QByteArray(8192, 'x'));
}

TEST(IndexDb, DamageFoundByAnyStatementRebuildsTheIndex)
{
    // Each table is read first by another operation: opening the library, a synchronisation, a search.
    const QString tables[] = {"indexed_files", "indexed_pages", "fts_data"};
    for (const QString& table : tables) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("index.db"));
        test::writeFile(dir.filePath("root/a.md"), "hello world");
        SyncJob job;
        job.root = dir.filePath("root");
        job.pages = {{"p1", "a.md", "markdown", "sha256:aa", 1, {}}};
        job.files = {{"a.md", 0, 11, 1000, "sha256:aa"}};
        syncAndClose(path, job);
        test::damageTable(path, table);

        auto index = kit::waitFor(SearchIndex::open(path));
        int rebuilt = 0;
        QObject context;
        index->setRebuiltHandler(&context, [&] { ++rebuilt; });
        // indexed_pages has no branch here: its damage is first met by the synchronisation below.
        // In the other two cases the call that meets the damage answers from the rebuilt, empty
        // index and does not fail.
        if (table == "indexed_files") {
            EXPECT_TRUE(kit::waitFor(index->loadSnapshot()).isEmpty());
        } else if (table == "fts_data") {
            EXPECT_EQ(hitIds(*index, "hello"), QStringList());
        }
        kit::waitFor(index->sync([job] { return job; }));
        EXPECT_EQ(hitIds(*index, "hello"), QStringList({"p1"})) << qPrintable(table);
        EXPECT_EQ(kit::waitFor(index->loadSnapshot()).keys(), QStringList({"a.md"}));
        kit::waitFor(index->close());
        // The handler's call may still be waiting in the event queue of this thread.
        QCoreApplication::processEvents();
        EXPECT_EQ(rebuilt, 1) << qPrintable(table);
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("index.db.broken-*")}).size(), 1) << qPrintable(table);
    }
}

TEST(IndexDb, DamageFoundByTheSynchronisationsWritesRebuildsTheIndex)
{
    // Only the full-text table is damaged and nothing reads it before the synchronisation writes a changed
    // page's entry on its own connection.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("index.db"));
    test::writeFile(dir.filePath("root/a.md"), "hello world");
    SyncJob job;
    job.root = dir.filePath("root");
    job.pages = {{"p1", "a.md", "markdown", "sha256:aa", 1, {}}};
    syncAndClose(path, job);
    test::damageTable(path, QStringLiteral("fts_data"));
    test::writeFile(dir.filePath("root/a.md"), "changed words");
    // A new hash and time mark the page as changed; with the old ones the synchronisation could
    // leave its entry alone and not meet the damage.
    job.pages = {{"p1", "a.md", "markdown", "sha256:bb", 2, {}}};

    auto index = kit::waitFor(SearchIndex::open(path));
    int rebuilt = 0;
    QObject context;
    index->setRebuiltHandler(&context, [&] { ++rebuilt; });
    kit::waitFor(index->sync([job] { return job; }));
    EXPECT_EQ(hitIds(*index, "changed"), QStringList({"p1"}));
    // The rebuilt index holds the present text only; nothing of the old entry comes back.
    EXPECT_EQ(hitIds(*index, "hello"), QStringList());
    kit::waitFor(index->close());
    QCoreApplication::processEvents();
    EXPECT_EQ(rebuilt, 1);
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("index.db.broken-*")}).size(), 1);
}

// Damages the index as a torn write may: the table of pages loses a page's row while the index on page ids
// keeps its entry. The table's root page is taken from a copy of the file in which the row was deleted.
void dropPageRowKeepingItsIndexEntry(const QString& path, const QString& pageId)
{
    const QString copy = path + QStringLiteral(".copy");
    // Only the main file is copied, so the index must be closed before, with its write-ahead log
    // merged into the file.
    ASSERT_TRUE(QFile::copy(path, copy));
    qint64 root = 0, pageSize = 0;
    {
        // The block closes the copy before its bytes are read, which brings the deletion from the
        // log into the file.
        Database db(copy);
        Statement(db, QStringLiteral("DELETE FROM indexed_pages WHERE page_id = ?")).bind(1, pageId).run();
        root = db.queryInt(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'indexed_pages'"));
        pageSize = db.queryInt(QStringLiteral("PRAGMA page_size"));
    }
    QFile from(copy), into(path);
    ASSERT_TRUE(from.open(QIODevice::ReadOnly) && into.open(QIODevice::ReadWrite));
    // SQLite numbers pages from 1: with pages of 4096 bytes, root page 5 starts at (5 - 1) * 4096
    // = 16384.
    ASSERT_TRUE(from.seek((root - 1) * pageSize) && into.seek((root - 1) * pageSize));
    // This swaps the whole table only while its rows fit on the root page, so it suits an index
    // with few rows. The index on page ids lies on pages of its own and keeps the entry of the
    // lost row.
    into.write(from.read(pageSize));
}

// Damage that a statement meets as a failed constraint (the index holds a page the table lost, and the
// synchronisation adds it again) is told from a fault of the job by the integrity check: the damaged file is
// moved aside and rebuilt, while an intact one keeps its rows and the failure passes on.
TEST(IndexDb, DamageMetAsAFailedConstraintRebuildsTheIndex)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("index.db"));
    test::writeFile(dir.filePath("root/a.md"), "alpha");
    test::writeFile(dir.filePath("root/b.md"), "beta");
    SyncJob job;
    job.root = dir.filePath("root");
    job.pages = {{"p1", "a.md", "markdown", "sha256:aa", 1, {}}, {"p2", "b.md", "markdown", "sha256:bb", 1, {}}};
    syncAndClose(path, job);
    dropPageRowKeepingItsIndexEntry(path, "p1");

    auto index = kit::waitFor(SearchIndex::open(path));
    int rebuilt = 0;
    QObject context;
    index->setRebuiltHandler(&context, [&] { ++rebuilt; });
    kit::waitFor(index->sync([job] { return job; }));
    EXPECT_EQ(hitIds(*index, "alpha"), QStringList({"p1"}));
    EXPECT_EQ(hitIds(*index, "beta"), QStringList({"p2"}));

    // Two pages with one id: the constraint fails on an intact file, which is no damage.
    SyncJob twice = job;
    twice.pages.append({"p1", "b.md", "markdown", "sha256:cc", 2, {}});
    EXPECT_TRUE(test::failureOf([&] { kit::waitFor(index->sync([twice] { return twice; })); }).contains("UNIQUE constraint failed"));
    // The failed synchronisation changes nothing: p1 is still found by the text of a.md.
    EXPECT_EQ(hitIds(*index, "alpha"), QStringList({"p1"}));
    kit::waitFor(index->close());
    QCoreApplication::processEvents();
    // Still one: the second failure adds neither a rebuild nor another file moved aside.
    EXPECT_EQ(rebuilt, 1);
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("index.db.broken-*")}).size(), 1);
}

TEST(IndexDb, FailuresNameTheIndexPath)
{
    QTemporaryDir dir;
    // A folder where the database file should be cannot be opened as a database.
    const QString path = dir.filePath(QStringLiteral("index.db"));
    ASSERT_TRUE(QDir().mkpath(path));
    try {
        kit::waitFor(SearchIndex::open(path));
        FAIL() << "no failure";
    } catch (const kit::Exception& error) {
        EXPECT_TRUE(error.message().contains(path)) << error.toString().toStdString();
    }

    auto index = kit::waitFor(SearchIndex::open(dir.filePath(QStringLiteral("other/index.db"))));
    kit::waitFor(index->close());
    // A closed index refuses further calls with an SqlException.
    EXPECT_THROW(kit::waitFor(index->tagCounts()), kit::sql::SqlException);
}

TEST(IndexDb, PathForHashesTheResolvedRootAsUtf8)
{
    // The folder is the library's name and the first 12 hex digits of the SHA-256 of its root: for
    // "abc" that hash begins with ba7816bf8f01.
    EXPECT_EQ(SearchIndex::pathFor(QStringLiteral("/data"), QStringLiteral("lib"), QStringLiteral("abc")),
              QStringLiteral("/data/libraries/lib-ba7816bf8f01/index.db"));
    const QString root = QStringLiteral("/home/笔记");
    // Two libraries of one name in different places must not share an index.
    EXPECT_NE(SearchIndex::pathFor(QStringLiteral("/data"), QStringLiteral("lib"), root),
              SearchIndex::pathFor(QStringLiteral("/data"), QStringLiteral("lib"), QStringLiteral("/home/other")));
    EXPECT_TRUE(SearchIndex::pathFor(QStringLiteral("/data"), QStringLiteral("lib"), root)
                    .contains(kit::sha256Hex(root.toUtf8()).left(12)));
}
