/*
 * Turns SQLite's C calls into objects that free their handles and throw on errors. Database opens
 * the connection and runs plain SQL; a Statement borrows it to prepare, bind and step, and reports
 * its errors through Database::fail. A Transaction uses the connection's depth counter to choose
 * between BEGIN and a savepoint, so nested ones have to end innermost first. The Database has to
 * outlive the statements and transactions made on it.
 */
#include "kit/sql/database.h"

#include "sqlite3.h"

namespace velumo::kit::sql {

namespace {

// SQLite numbers its versions major * 1000000 + minor * 1000 + patch, so 3.43.0 is 3043000.
constexpr int kMinimumVersion = 3043000;

QString savepointName(int depth)
{
    return QStringLiteral("nested_%1").arg(depth);
}

} // namespace

bool SqlException::isDamagedFile() const
{
    // Extended codes keep the primary code in the low byte: SQLITE_CORRUPT_INDEX is 779, and 779 &
    // 0xff gives 11, SQLITE_CORRUPT.
    const int primary = m_code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool SqlException::isConstraintFailure() const
{
    return (m_code & 0xff) == SQLITE_CONSTRAINT;
}

void requireSupportedSqlite(const QString& purpose)
{
    const bool fts5 = sqlite3_compileoption_used("ENABLE_FTS5") != 0;
    if (sqlite3_libversion_number() >= kMinimumVersion && fts5)
        return;
    throw SqlException(QStringLiteral("%1 needs SQLite 3.43 or later with FTS5, but this build has SQLite %2%3")
                           .arg(purpose, QString::fromLatin1(sqlite3_libversion()),
                                fts5 ? QString() : QStringLiteral(" without FTS5")),
                       0);
}

Database::Database(const QString& path) : m_path(path)
{
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    const int code = sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr);
    if (code != SQLITE_OK) {
        // The handle is null when SQLite could not allocate it; the reason then comes from the
        // code alone.
        const QString reason = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromLatin1(sqlite3_errstr(code));
        // A failed open can still leave a handle to free, and the destructor does not run after a
        // constructor throws.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw SqlException(QStringLiteral("cannot open the database %1: %2").arg(path, reason), code);
    }
    sqlite3_extended_result_codes(m_db, 1);
}

Database::~Database()
{
    sqlite3_close_v2(m_db);
}

void Database::fail(int code, const QString& what) const
{
    throw SqlException(QStringLiteral("%1 failed on the database %2: %3")
                           .arg(what, m_path, QString::fromUtf8(sqlite3_errmsg(m_db))),
                       code);
}

void Database::exec(const QString& sql)
{
    // Stops at the first statement that fails; those before it keep their effect unless a
    // surrounding transaction is rolled back.
    const int code = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    if (code != SQLITE_OK)
        fail(code, sql.left(60));
}

qint64 Database::queryInt(const QString& sql)
{
    Statement statement(*this, sql);
    // No row and a NULL column both answer 0.
    return statement.step() ? statement.int64(0) : 0;
}

qint64 Database::changes() const
{
    return sqlite3_changes64(m_db);
}

bool Database::isIntact()
{
    try {
        Statement check(*this, QStringLiteral("PRAGMA integrity_check(1)"));
        return check.step() && check.text(0) == QLatin1String("ok");
    } catch (const SqlException& error) {
        if (error.isDamagedFile())
            return false;
        // Other failures, such as a locked database, say nothing about the file's condition.
        throw;
    }
}

Statement::Statement(Database& db, const QString& sql) : m_db(&db)
{
    const QByteArray text = sql.toUtf8();
    const int code = sqlite3_prepare_v3(db.handle(), text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT,
                                        &m_statement, nullptr);
    if (code != SQLITE_OK)
        db.fail(code, QStringLiteral("preparing ") + sql.left(60));
}

Statement::~Statement()
{
    sqlite3_finalize(m_statement);
}

Statement::Statement(Statement&& other) noexcept : m_db(other.m_db), m_statement(other.m_statement)
{
    // Finalizing null does nothing, so the moved-from statement's destructor leaves the handle to
    // its new owner.
    other.m_statement = nullptr;
}

Statement& Statement::bind(int index, qint64 value)
{
    const int code = sqlite3_bind_int64(m_statement, index, value);
    if (code != SQLITE_OK)
        m_db->fail(code, QStringLiteral("binding a parameter"));
    return *this;
}

Statement& Statement::bind(int index, const QString& value)
{
    const QByteArray text = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call; `text` is gone by the time the
    // statement steps.
    const int code = sqlite3_bind_text64(m_statement, index, text.constData(), sqlite3_uint64(text.size()),
                                         SQLITE_TRANSIENT, SQLITE_UTF8);
    if (code != SQLITE_OK)
        m_db->fail(code, QStringLiteral("binding a parameter"));
    return *this;
}

Statement& Statement::bindUtf8(int index, const QByteArray& text)
{
    const int code = sqlite3_bind_text64(m_statement, index, text.constData(), sqlite3_uint64(text.size()),
                                         SQLITE_TRANSIENT, SQLITE_UTF8);
    if (code != SQLITE_OK)
        m_db->fail(code, QStringLiteral("binding a parameter"));
    return *this;
}

Statement& Statement::bindNull(int index)
{
    const int code = sqlite3_bind_null(m_statement, index);
    if (code != SQLITE_OK)
        m_db->fail(code, QStringLiteral("binding a parameter"));
    return *this;
}

bool Statement::step()
{
    const int code = sqlite3_step(m_statement);
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    // Ends the failed run; reset returns that run's error again, so the message fail() reads still
    // describes it.
    sqlite3_reset(m_statement);
    m_db->fail(code, QString::fromUtf8(sqlite3_sql(m_statement)).left(60));
}

void Statement::run()
{
    while (step()) {
    }
    reset();
}

void Statement::reset()
{
    // A reset alone keeps the bound values; clearing them makes a parameter that is not bound
    // again NULL instead of a leftover.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

qint64 Statement::int64(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

QString Statement::text(int column) const
{
    // Fetched before the size: this call may convert the value to UTF-8, and the size has to be
    // that of the converted text.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    return QString::fromUtf8(data, sqlite3_column_bytes(m_statement, column));
}

std::string_view Statement::utf8(int column) const
{
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    const int size = sqlite3_column_bytes(m_statement, column);
    return data ? std::string_view(data, size_t(size)) : std::string_view();
}

Transaction::Transaction(Database& db) : m_db(db), m_depth(db.m_transactionDepth)
{
    // Depth 0 begins the real transaction; depth 1 opens the savepoint nested_1. The counter rises
    // after exec(), so a failed begin leaves it unchanged.
    m_db.exec(m_depth == 0 ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("SAVEPOINT ") + savepointName(m_depth));
    ++m_db.m_transactionDepth;
}

Transaction::~Transaction()
{
    if (!m_open)
        return;
    // Rolling back cannot be reported from a destructor; SQLite rolls back a failed COMMIT's work itself.
    const QByteArray sql = m_depth == 0
        ? QByteArrayLiteral("ROLLBACK")
        : (QStringLiteral("ROLLBACK TO ") + savepointName(m_depth) + QStringLiteral("; RELEASE ")
           + savepointName(m_depth))
              .toUtf8();
    // Called directly because Database::exec throws. ROLLBACK TO undoes the work but keeps the
    // savepoint, hence the RELEASE after it.
    sqlite3_exec(m_db.handle(), sql.constData(), nullptr, nullptr, nullptr);
    --m_db.m_transactionDepth;
}

void Transaction::commit()
{
    // When this throws, m_open stays true, and the destructor rolls back and lowers the depth.
    m_db.exec(m_depth == 0 ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE ") + savepointName(m_depth));
    m_open = false;
    --m_db.m_transactionDepth;
}

} // namespace velumo::kit::sql
