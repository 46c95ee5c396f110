#pragma once
// Reads query results straight from a database in tests, and damages one.

#include "kit/sql/database.h"

#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

namespace velumo::test {

// The first column of every row the statement gives, as text.
inline QStringList firstColumn(kit::sql::Database& db, const QString& sql)
{
    kit::sql::Statement select(db, sql);
    QStringList values;
    while (select.step())
        values << select.text(0);
    return values;
}

// Overwrites the root page of `table` with bytes that are no b-tree page.
inline void damageTable(const QString& path, const QString& table)
{
    qint64 root = 0, pageSize = 0;
    {
        kit::sql::Database db(path);
        kit::sql::Statement select(db, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?"));
        root = select.bind(1, table).step() ? select.int64(0) : 0;
        pageSize = db.queryInt(QStringLiteral("PRAGMA page_size"));
    }
    ASSERT_GT(root, 1) << qPrintable(table);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek((root - 1) * pageSize));
    file.write(QByteArray(int(pageSize), '\x5a'));
}

} // namespace velumo::test
