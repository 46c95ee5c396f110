#include "kit/sql/database.h"
#include "kit/sql/db_worker.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velumo::kit::sql;

namespace {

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

TEST(Sql, SupportedSqliteIsCompiledIn)
{
    EXPECT_NO_THROW(requireSupportedSqlite(QStringLiteral("the test")));
}
