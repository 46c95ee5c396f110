#include "library/index/search_index.h"

#include "library/index/index_db.h"
#include "library/index/index_text.h"

#include "kit/crypto/sha256.h"
#include "kit/fs/fs_error.h"

#include "sqlite3.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

// Futures are named before they are awaited: g++ 12 destroys temporaries of a co_await expression twice.

namespace velumo {

using kit::sql::Database;
using kit::sql::SqlException;
using kit::sql::Statement;

namespace {

// Keys per statement when selecting link rows, well under SQLite's limit on parameters.
constexpr int kKeysPerQuery = 500;
// Virtual machine steps between two looks at a search's stop flag (some microseconds).
constexpr int kStepsBetweenStopChecks = 1000;
// Pages matching a full-text query, best first, at most the limit.
const QLatin1String kSearchSql("SELECT p.page_id, p.path FROM fts JOIN indexed_pages p ON p.row_id = fts.rowid "
                               "WHERE fts MATCH ? ORDER BY fts.rank LIMIT ?");

std::unique_ptr<Database> openDatabase(const QString& path)
{
    auto db = std::make_unique<Database>(path);
    IndexDb::migrate(*db);
    IndexDb::checkTokenizer(*db);
    return db;
}

// Moves a damaged database file, with its write-ahead log and shared-memory files, out of the way.
void moveAside(const QString& path)
{
    const QString broken = path + QStringLiteral(".broken-") + QString::number(QDateTime::currentMSecsSinceEpoch());
    if (!QFile::rename(path, broken))
        throw kit::FileSystemException(QStringLiteral("cannot move the damaged index %1 aside").arg(path), path);
    for (const QLatin1String suffix : {QLatin1String("-wal"), QLatin1String("-shm")}) {
        if (QFileInfo::exists(path + suffix) && !QFile::rename(path + suffix, broken + suffix))
            throw kit::FileSystemException(QStringLiteral("cannot move the damaged index %1 aside").arg(path),
                                           path + suffix);
    }
    qWarning("The index %s was damaged and is rebuilt; the old file is %s", qUtf8Printable(path),
             qUtf8Printable(broken));
}

std::unique_ptr<Database> connectIndex(const QString& path, const std::atomic<bool>& closed)
{
    if (closed)
        throw SqlException(QStringLiteral("the index %1 is closed").arg(path), 0);
    kit::sql::requireSupportedSqlite(QStringLiteral("The index ") + path);
    return openDatabase(path);
}

// Escapes the LIKE wildcards "%" and "_" and the escape character itself.
QString escapeLike(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            result += QLatin1Char('\\');
        result += c;
    }
    return result;
}

// While it lives, the connection's statements end with SQLITE_INTERRUPT at their next steps once `stop` is set.
class StopWhenAsked {
public:
    StopWhenAsked(Database& db, std::atomic<bool>& stop) : m_db(db)
    {
        sqlite3_progress_handler(
            m_db.handle(), kStepsBetweenStopChecks,
            [](void* stop) { return static_cast<std::atomic<bool>*>(stop)->load() ? 1 : 0; }, &stop);
    }
    ~StopWhenAsked() { sqlite3_progress_handler(m_db.handle(), 0, nullptr, nullptr); }
    StopWhenAsked(const StopWhenAsked&) = delete;
    StopWhenAsked& operator=(const StopWhenAsked&) = delete;

private:
    Database& m_db;
};

// The statements run while it lives see one state of the database, whatever a synchronisation commits meanwhile.
class ReadTogether {
public:
    explicit ReadTogether(Database& db) : m_db(db) { m_db.exec(QStringLiteral("BEGIN")); }
    // Ends the read; a read has nothing to roll back, so a failure here leaves nothing undone.
    ~ReadTogether()
    {
        if (sqlite3_exec(m_db.handle(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    ReadTogether(const ReadTogether&) = delete;
    ReadTogether& operator=(const ReadTogether&) = delete;

private:
    Database& m_db;
};

// The query with the prefix mark dropped from every phrase whose last token begins one indexed word only,
// that word put in its place: the same rows and ranks, but FTS5 reads that word's entries as it goes instead of
// first gathering the entries of every word with the prefix, which costs milliseconds for a word found on
// most pages. Only ASCII tokens are looked up (their indexed form is their lower case).
QString narrowPrefixes(Database& db, const QString& query)
{
    db.exec(QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS temp.fts_words USING fts5vocab(main, 'fts', 'row')"));
    Statement words(db, QStringLiteral("SELECT term FROM temp.fts_words WHERE term >= ? AND term < ? LIMIT 2"));
    QStringList phrases = query.split(QStringLiteral(" AND "));
    for (QString& phrase : phrases) {
        if (!phrase.endsWith(QLatin1String("\"*")))
            continue;
        const qsizetype start = std::max(phrase.lastIndexOf(QLatin1Char(' ')), phrase.indexOf(QLatin1Char('"'))) + 1;
        const QString prefix = phrase.mid(start, phrase.size() - 2 - start).toLower();
        if (!std::all_of(prefix.begin(), prefix.end(), [](QChar c) { return c.unicode() < 0x80; }))
            continue;
        QString past = prefix;
        past.back() = QChar(past.back().unicode() + 1);
        words.bindAll(prefix, past);
        QStringList found;
        while (words.step())
            found << words.text(0);
        words.reset();
        if (found.size() == 1)
            phrase = phrase.left(start) + found.first() + QLatin1Char('"');
    }
    return phrases.join(QStringLiteral(" AND "));
}

QFuture<void> finishedFuture()
{
    QFutureInterface<void> done;
    done.reportStarted();
    done.reportFinished();
    return done.future();
}

// Runs one SELECT with its parameters on the worker and gathers its rows: addRow(result, statement) adds
// the statement's current row to the result. The parameters are copied into the job, so they must be values
// (a string-builder expression would keep references to the caller's temporaries).
template<typename Result, typename AddRow, typename... Params>
QCoro::Task<Result> selectRows(kit::sql::DbWorker& worker, QString sql, AddRow addRow, Params... params)
{
    static_assert(((std::is_same_v<Params, QString> || std::is_integral_v<Params>) && ...),
                  "parameters are QString or integer values");
    const auto done = worker.run([sql = std::move(sql), addRow, params...](Database& db) {
        Statement select(db, sql);
        if constexpr (sizeof...(Params) > 0)
            select.bindAll(params...);
        Result result;
        while (select.step())
            addRow(result, select);
        return result;
    });
    co_return co_await done;
}

} // namespace

QString SearchIndex::pathFor(const QString& appDataDir, const QString& libraryId, const QString& root)
{
    const QString digest = kit::sha256Hex(root.toUtf8()).left(12);
    return appDataDir + QStringLiteral("/libraries/") + libraryId + QLatin1Char('-') + digest + QStringLiteral("/index.db");
}

SearchIndex::SearchIndex(QString path)
    : m_path(std::move(path)),
      m_queue(finishedFuture()),
      // The index only caches the library: a file found damaged by any statement is replaced by a new one
      // rather than refused, and the statement runs again there.
      m_worker([path = m_path, closed = &m_closed] { return connectIndex(path, *closed); },
               [this](const SqlException& damage) {
                   qWarning("%s", qUtf8Printable(damage.toString()));
                   moveAside(m_path);
                   m_loadedFiles.reset();
                   announceRebuilt();
               })
{
}

void SearchIndex::setRebuiltHandler(QObject* context, std::function<void()> handler)
{
    std::lock_guard lock(m_rebuiltMutex);
    m_rebuiltContext = context;
    m_rebuiltHandler = std::move(handler);
}

void SearchIndex::announceRebuilt()
{
    std::lock_guard lock(m_rebuiltMutex);
    if (m_rebuiltContext && m_rebuiltHandler)
        QMetaObject::invokeMethod(m_rebuiltContext, m_rebuiltHandler, Qt::QueuedConnection);
}

SearchIndex::~SearchIndex() = default;

QCoro::Task<std::shared_ptr<SearchIndex>> SearchIndex::open(const QString& path)
{
    const QString folder = QFileInfo(path).path();
    if (!QDir().mkpath(folder))
        throw kit::FileSystemException(QStringLiteral("cannot create the index folder %1").arg(folder), folder);
    std::shared_ptr<SearchIndex> index(new SearchIndex(path));
    const QFuture<void> opened = index->m_worker.run([](Database&) {});
    co_await opened;
    co_return index;
}

QCoro::Task<void> SearchIndex::close()
{
    m_closed = true;
    const QFuture<void> closed = m_worker.close();
    co_await closed;
}

QCoro::Task<QList<SearchHit>> SearchIndex::search(const QString& text, int limit)
{
    const std::optional<QString> query = toFtsQuery(text);
    if (!query)
        co_return QList<SearchHit>();
    const auto hits = selectRows<QList<SearchHit>>(
        m_worker, QString(kSearchSql),
        [](QList<SearchHit>& hits, Statement& row) { hits.append(SearchHit{row.text(0), row.text(1)}); }, *query,
        qint64(limit));
    co_return co_await hits;
}

QCoro::Task<QList<SearchHit>> SearchIndex::search(const QString& text, int limit,
                                                  std::shared_ptr<std::atomic<bool>> stop)
{
    const std::optional<QString> query = toFtsQuery(text);
    if (!query)
        co_return QList<SearchHit>();
    const auto hits = m_worker.run([query = *query, limit, stop = std::move(stop)](Database& db) {
        if (*stop)
            throw SqlException(QStringLiteral("the search was given up"), SQLITE_INTERRUPT);
        // The words looked up and the search must see the same index.
        const ReadTogether reading(db);
        const StopWhenAsked stopping(db, *stop);
        Statement select(db, QString(kSearchSql));
        select.bindAll(narrowPrefixes(db, query), qint64(limit));
        QList<SearchHit> hits;
        while (select.step())
            hits.append(SearchHit{select.text(0), select.text(1)});
        return hits;
    });
    co_return co_await hits;
}

QCoro::Task<QSet<QString>> SearchIndex::pagesWithTag(const QString& tag)
{
    return selectRows<QSet<QString>>(
        m_worker, QStringLiteral("SELECT DISTINCT page_id FROM page_tags WHERE tag = ? OR tag LIKE ? ESCAPE '\\'"),
        [](QSet<QString>& ids, Statement& row) { ids.insert(row.text(0)); }, tag,
        QString(escapeLike(tag) + QStringLiteral("/%")));
}

QCoro::Task<QMap<QString, int>> SearchIndex::tagCounts()
{
    return selectRows<QMap<QString, int>>(
        m_worker, QStringLiteral("SELECT tag, count(*) AS c FROM page_tags GROUP BY tag"),
        [](QMap<QString, int>& counts, Statement& row) { counts.insert(row.text(0), int(row.int64(1))); });
}

QCoro::Task<QList<LinkCandidate>> SearchIndex::linkCandidates(const QSet<QString>& keys)
{
    if (keys.isEmpty())
        co_return QList<LinkCandidate>();
    const auto done = m_worker.run([keys = keys.values()](Database& db) {
        // Chunks keep each statement under SQLite's parameter limit; the rows are put back in table order.
        QList<std::pair<qint64, LinkCandidate>> rows;
        for (int start = 0; start < keys.size(); start += kKeysPerQuery) {
            const int count = std::min(kKeysPerQuery, int(keys.size()) - start);
            QString marks = QStringLiteral("?");
            for (int i = 1; i < count; ++i)
                marks += QStringLiteral(",?");
            Statement select(db, QStringLiteral("SELECT rowid, page_id, target FROM page_links WHERE target_key IN (")
                                     + marks + QLatin1Char(')'));
            for (int i = 0; i < count; ++i)
                select.bind(i + 1, keys.at(start + i));
            while (select.step())
                rows.append({select.int64(0), LinkCandidate{select.text(1), select.text(2)}});
        }
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        QList<LinkCandidate> candidates;
        candidates.reserve(rows.size());
        for (const auto& row : rows)
            candidates.append(row.second);
        return candidates;
    });
    co_return co_await done;
}

QCoro::Task<Snapshot> SearchIndex::loadSnapshot()
{
    const auto loaded = m_worker.run([this](Database& db) {
        Statement select(db, QStringLiteral("SELECT path, kind, size, modified_us, hash FROM indexed_files"));
        Snapshot snapshot;
        while (select.step()) {
            const QString path = select.text(0);
            snapshot.insert(path, FileEntry{path, FileKind(select.int64(1)), select.int64(2),
                                            Timestamp::fromMicros(select.int64(3)), select.text(4)});
        }
        m_loadedFiles = snapshot;
        return snapshot;
    });
    co_return co_await loaded;
}

QCoro::Task<OrphanTimes> SearchIndex::loadOrphans()
{
    return selectRows<OrphanTimes>(
        m_worker, QStringLiteral("SELECT page_id, since_ms FROM orphans"),
        [](OrphanTimes& orphans, Statement& row) { orphans.insert(row.text(0), Timestamp::fromMillis(row.int64(1))); });
}

} // namespace velumo
