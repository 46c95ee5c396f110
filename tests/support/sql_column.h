#pragma once
// Reads query results straight from a database in tests.

#include "kit/sql/database.h"

#include <QStringList>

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

} // namespace velumo::test
