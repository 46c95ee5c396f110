#include "library/index/index_db.h"

#include "kit/sql/database.h"

namespace velumo {

using kit::sql::Database;
using kit::sql::SqlException;
using kit::sql::Statement;
using kit::sql::Transaction;

namespace {

const char* const kCreatePageTags =
    "CREATE TABLE IF NOT EXISTS page_tags ("
    " page_id TEXT NOT NULL, tag TEXT NOT NULL, PRIMARY KEY (page_id, tag));";
const char* const kCreatePageLinks =
    "CREATE TABLE IF NOT EXISTS page_links ("
    " page_id TEXT NOT NULL, target TEXT NOT NULL, target_key TEXT NOT NULL);";

void createTables(Database& db)
{
    db.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS indexed_files ("
        " path TEXT NOT NULL PRIMARY KEY, kind INTEGER NOT NULL, size INTEGER NOT NULL,"
        " modified_us INTEGER NOT NULL, hash TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS indexed_pages ("
        " row_id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, page_id TEXT NOT NULL UNIQUE, path TEXT NOT NULL,"
        " title TEXT NOT NULL, format TEXT NOT NULL, hash TEXT NOT NULL, modified_ms INTEGER NOT NULL,"
        " meta_tags TEXT NOT NULL DEFAULT '');"
        "CREATE TABLE IF NOT EXISTS orphans ("
        " page_id TEXT NOT NULL PRIMARY KEY, since_ms INTEGER NOT NULL);"
        "CREATE TABLE IF NOT EXISTS settings ("
        " key TEXT NOT NULL PRIMARY KEY, value TEXT NOT NULL);")
            + QLatin1String(kCreatePageTags) + QLatin1String(kCreatePageLinks));
    db.exec(QStringLiteral("CREATE VIRTUAL TABLE fts USING fts5(title, body, content='', contentless_delete=1, "
                           "tokenize='unicode61 remove_diacritics 2')"));
    Statement(db, QStringLiteral("INSERT INTO settings (key, value) VALUES (?, ?)"))
        .bindAll(QStringLiteral("tokenizer"), QLatin1String(IndexDb::tokenizerVersion))
        .run();
}

void upgradeFromVersion1(Database& db)
{
    db.exec(QStringLiteral("ALTER TABLE indexed_pages ADD COLUMN meta_tags TEXT NOT NULL DEFAULT ''")
            + QLatin1Char(';') + QLatin1String(kCreatePageTags) + QLatin1String(kCreatePageLinks));
}

// FTS5 keeps new full-text entries in memory until they reach this size and then writes them as one segment.
// Its default of 1 MB makes a synchronisation of many pages write many small segments and merge them over and
// over; 32 MB leaves far less merging (a first synchronisation of 100,000 pages took about a third less
// time). The memory is held only while a transaction adds entries.
constexpr qint64 kFtsPendingBytes = 32 * 1024 * 1024;

void setFtsPendingBytes(Database& db)
{
    {
        Statement read(db, QStringLiteral("SELECT v FROM fts_config WHERE k = 'hashsize'"));
        if (read.step() && read.int64(0) == kFtsPendingBytes)
            return;
    }
    Statement(db, QStringLiteral("INSERT INTO fts(fts, rank) VALUES ('hashsize', ?)")).bind(1, kFtsPendingBytes).run();
}

// journal_mode is silently ignored inside a transaction, and a file system that cannot share memory
// answers another mode: both are caught by reading the answer.
void switchToWal(Database& db)
{
    Statement pragma(db, QStringLiteral("PRAGMA journal_mode=WAL"));
    const QString mode = pragma.step() ? pragma.text(0) : QString();
    if (mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        throw SqlException(QStringLiteral("the database %1 cannot use write-ahead logging (journal mode %2)")
                               .arg(db.path(), mode.isEmpty() ? QStringLiteral("unknown") : mode),
                           0);
    // With a write-ahead log, NORMAL never corrupts the file; a crash may only lose the last commits, which
    // the next synchronisation of this cache redoes.
    db.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
}

} // namespace

void IndexDb::migrate(Database& db)
{
    const qint64 version = db.queryInt(QStringLiteral("PRAGMA user_version"));
    switchToWal(db);
    Transaction transaction(db);
    if (version == 0)
        createTables(db);
    else if (version < schemaVersion)
        upgradeFromVersion1(db);
    createTermIndexes(db);
    setFtsPendingBytes(db);
    if (version != schemaVersion)
        db.exec(QStringLiteral("PRAGMA user_version = %1").arg(schemaVersion));
    transaction.commit();
}

void IndexDb::createTermIndexes(Database& db)
{
    // The schema keeps each index as "CREATE INDEX name ON …", without "IF NOT EXISTS".
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS page_tags_tag ON page_tags(tag);"
                           "CREATE INDEX IF NOT EXISTS page_links_key ON page_links(target_key);"
                           "CREATE INDEX IF NOT EXISTS page_links_page ON page_links(page_id);"));
}

void IndexDb::dropTermIndexes(Database& db)
{
    db.exec(QStringLiteral("DROP INDEX page_tags_tag; DROP INDEX page_links_key; DROP INDEX page_links_page;"));
}

void IndexDb::checkTokenizer(Database& db)
{
    Statement read(db, QStringLiteral("SELECT value FROM settings WHERE key = 'tokenizer' LIMIT 1"));
    if (read.step() && read.text(0) == QLatin1String(tokenizerVersion))
        return;
    read.reset();
    Transaction transaction(db);
    db.exec(QStringLiteral("DELETE FROM fts;"
                           "DELETE FROM indexed_pages;"
                           "DELETE FROM page_tags;"
                           "DELETE FROM page_links;"));
    Statement(db, QStringLiteral("INSERT OR REPLACE INTO settings (key, value) VALUES ('tokenizer', ?)"))
        .bind(1, QLatin1String(tokenizerVersion))
        .run();
    transaction.commit();
}

} // namespace velumo
