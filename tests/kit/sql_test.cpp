/*
 * Runs the SQLite wrapper on files in temporary directories that go away with the test. The first
 * tests use a Database directly: a Statement binds and steps, and a Transaction rolls back at the
 * end of its scope unless commit() was called. The later ones queue jobs on a DbWorker, which
 * opens its Database through a factory and hands back results or exceptions in a QFuture. A second
 * callback is told of a damaged file before the job runs again.
 */
#include "kit/sql/database.h"
#include "kit/sql/db_worker.h"
#include "support/test_files.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velumo::kit::sql;

namespace {

// Reads on the caller's connection, so it also sees rows of a transaction that is still open.
qint64 count(Database& db)
{
    return db.queryInt(QStringLiteral("SELECT count(*) FROM t"));
}

} // namespace

TEST(Sql, BoundParametersRoundTripText)
{
    QTemporaryDir dir;
    Database db(dir.filePath(QStringLiteral("a.db")));
    db.exec(QStringLiteral("CREATE TABLE t(k INTEGER, v TEXT)"));
    // A quote in a bound value is data, never SQL.
    const QString value = QStringLiteral("it's 汉字 ✓'); DROP TABLE t; --");
    // 2^40 does not fit in 32 bits, so a key narrowed to int on the way in or out would fail the
    // comparison below.
    Statement(db, QStringLiteral("INSERT INTO t VALUES (?, ?)")).bindAll(qint64(1) << 40, value).run();
    Statement select(db, QStringLiteral("SELECT k, v FROM t"));
    ASSERT_TRUE(select.step());
    EXPECT_EQ(select.int64(0), qint64(1) << 40);
    EXPECT_EQ(select.text(1), value);
    EXPECT_FALSE(select.step());
}

TEST(Sql, NestedTransactionsUseSavepoints)
{
    QTemporaryDir dir;
    Database db(dir.filePath(QStringLiteral("a.db")));
    db.exec(QStringLiteral("CREATE TABLE t(k INTEGER)"));
    Statement insert(db, QStringLiteral("INSERT INTO t VALUES (?)"));
    {
        Transaction outer(db);
        // The same prepared insert is bound and run again after commits and rollbacks, so run()
        // has to leave it ready for the next bind.
        insert.bind(1, 1).run();
        {
            Transaction inner(db);
            insert.bind(1, 2).run();
        } // rolled back to the savepoint
        {
            Transaction inner(db);
            insert.bind(1, 3).run();
            inner.commit();
        }
        // Rows 1 and 3 remain; the inner rollback took only row 2 and left the outer transaction
        // open.
        EXPECT_EQ(count(db), 2);
        outer.commit();
    }
    EXPECT_EQ(count(db), 2);
    {
        Transaction failed(db);
        insert.bind(1, 4).run();
    }
    EXPECT_EQ(count(db), 2);
    try {
        db.exec(QStringLiteral("INSERT INTO missing VALUES (1)"));
        FAIL() << "no failure";
    } catch (const SqlException& error) {
        EXPECT_TRUE(error.message().contains(db.path())) << error.toString().toStdString();
    }
}

TEST(Sql, WorkerRunsJobsInOrderAndCarriesFailures)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.db"));
    DbWorker worker([path] { return std::make_unique<Database>(path); });
    worker.run([](Database& db) { db.exec(QStringLiteral("CREATE TABLE t(k INTEGER)")); });
    // The throw unwinds the transaction before the failure reaches the future, so the job queued
    // next counts 0 rows, not 1.
    QFuture<qint64> failed = worker.run([](Database& db) -> qint64 {
        Transaction transaction(db);
        db.exec(QStringLiteral("INSERT INTO t VALUES (1)"));
        throw SqlException(QStringLiteral("stop"), 0);
    });
    QFuture<qint64> counted = worker.run([](Database& db) { return count(db); });

    const auto awaited = [&]() -> QCoro::Task<qint64> { co_return co_await counted; };
    EXPECT_EQ(QCoro::waitFor(awaited()), 0);
    try {
        failed.result();
        FAIL() << "no failure";
    } catch (const SqlException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("stop"));
    }
}

TEST(Sql, WorkerReplacesADamagedFileOnceAndRunsTheJobAgain)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.db"));
    // These bytes lack the header that SQLite expects, so it reports that the file is not a
    // database.
    velumo::test::writeFile(path, QByteArray(8192, 'x'));
    int discarded = 0;
    DbWorker worker([path] { return std::make_unique<Database>(path); },
                    [&](const SqlException& damage) {
                        EXPECT_TRUE(damage.isDamagedFile());
                        ++discarded;
                        // Moving the file away frees the path, so the factory's next call creates
                        // an empty database there.
                        QFile::rename(path, path + QStringLiteral(".broken"));
                    });
    int attempts = 0;
    QFuture<qint64> created = worker.run([&](Database& db) {
        ++attempts;
        db.exec(QStringLiteral("CREATE TABLE t(k INTEGER); INSERT INTO t VALUES (1)"));
        return count(db);
    });
    // result() blocks until the second attempt is done, so both counters are final when read.
    EXPECT_EQ(created.result(), 1);
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(discarded, 1);

    // Damage that the new file shows too, and any other failure, pass on.
    const int corrupt = 11; // SQLITE_CORRUPT
    // The discard count starts at 1. Code 11 raises it to 2, and the rerun's failure is passed on
    // without another discard. 11 | 256 = 267 is an extended code whose low byte is still 11, so
    // it raises the count to 3. Code 1 is no damage and leaves it at 3.
    const std::pair<int, int> cases[] = {{corrupt, 2}, {corrupt | (1 << 8), 3}, {1, 3}};
    for (const auto& [code, discardsAfter] : cases) {
        QFuture<void> failing = worker.run([code = code](Database&) { throw SqlException(QStringLiteral("bad"), code); });
        EXPECT_THROW(failing.waitForFinished(), SqlException) << code;
        EXPECT_EQ(discarded, discardsAfter) << code;
    }
    EXPECT_EQ(worker.run([](Database& db) { return db.queryInt(QStringLiteral("SELECT 7")); }).result(), 7);
}

TEST(Sql, SupportedSqliteIsCompiledIn)
{
    EXPECT_NO_THROW(requireSupportedSqlite(QStringLiteral("the test")));
}
