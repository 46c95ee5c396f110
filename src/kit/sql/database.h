#pragma once
// The SQLite access layer: one connection (Database), prepared statements with bound parameters only
// (Statement) and all-or-nothing units of work (Transaction, a savepoint when nested).
//
// Threads: a Database and its statements belong to the one thread that uses them (in practice the
// DbWorker that owns the connection); SQLite is built multi-threaded, not serialised, so a connection must
// never be used from two threads at once.
// Failures: every SQLite error becomes an SqlException naming the database file and SQLite's own reason.

#include "kit/error.h"

#include <QString>
#include <QtGlobal>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace velumo::kit::sql {

class SqlException : public Exception {
public:
    SqlException(QString message, int code) : Exception(std::move(message)), m_code(code) {}
    QString typeName() const override { return QStringLiteral("SqlException"); }
    // The extended SQLite result code (SQLITE_FULL, SQLITE_CORRUPT, …); 0 when SQLite reported none.
    int code() const { return m_code; }
    // True for the codes of a damaged or foreign file (SQLITE_CORRUPT, SQLITE_NOTADB).
    bool isDamagedFile() const;
    // True for a failed constraint (SQLITE_CONSTRAINT: UNIQUE, PRIMARY KEY, NOT NULL, …).
    bool isConstraintFailure() const;

private:
    int m_code;
};

// The SQLite compiled into the application must be 3.43 or later (FTS5 contentless_delete) and have FTS5.
// Throws SqlException with a message saying what is missing; `purpose` names what needs it.
void requireSupportedSqlite(const QString& purpose);

class Database {
public:
    // Opens the file, creating it when missing. Throws SqlException.
    explicit Database(const QString& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const QString& path() const { return m_path; }

    // Runs SQL without parameters (one or more statements).
    void exec(const QString& sql);
    // Integer value of the first column of the first row of a statement without parameters.
    qint64 queryInt(const QString& sql);
    // Rows changed by the last INSERT, UPDATE or DELETE.
    qint64 changes() const;
    // True when SQLite's integrity check finds nothing wrong with the file; false when it reports a fault or
    // fails because the file is damaged. Reads the whole file.
    bool isIntact();

    sqlite3* handle() const { return m_db; }
    // Throws SqlException for the result code `code` of an operation described by `what`.
    [[noreturn]] void fail(int code, const QString& what) const;

private:
    friend class Transaction;
    QString m_path;
    sqlite3* m_db = nullptr;
    int m_transactionDepth = 0;
};

// A prepared statement. Parameters are numbered from 1 and always bound, never spliced into the SQL.
class Statement {
public:
    Statement(Database& db, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& other) noexcept;

    Statement& bind(int index, qint64 value);
    Statement& bind(int index, int value) { return bind(index, qint64(value)); }
    Statement& bind(int index, const QString& value);
    // Binds text already encoded as UTF-8, without a conversion.
    Statement& bindUtf8(int index, const QByteArray& text);
    Statement& bindNull(int index);
    // Binds the values to parameters 1, 2, … in order.
    template<typename... Values>
    Statement& bindAll(const Values&... values)
    {
        int index = 0;
        (bind(++index, values), ...);
        return *this;
    }

    // Advances to the next row: true when a row is ready, false when the statement is done.
    bool step();
    // Runs the statement to its end and makes it ready to run again with new parameters.
    void run();
    void reset();

    qint64 int64(int column) const;
    QString text(int column) const;
    // The column's text as SQLite holds it (UTF-8), without a conversion; valid until the next step or reset.
    std::string_view utf8(int column) const;

private:
    Database* m_db;
    sqlite3_stmt* m_statement = nullptr;
};

// Begins a transaction (BEGIN IMMEDIATE), or a savepoint inside one that is already open. Destroying it
// without commit() rolls everything since its beginning back.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    Database& m_db;
    int m_depth;
    bool m_open = true;
};

} // namespace velumo::kit::sql
