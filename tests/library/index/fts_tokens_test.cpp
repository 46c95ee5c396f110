/*
 * Checks that text split ahead of time and replayed into the full-text index gives the same
 * entries as text split during the insert. Two databases get the same rows: one is plain, the
 * other has the tokenizer installed, which is told before each insert which prepared tokens to
 * expect. The replayed count shows that the tokens were used, and comparing the full entry lists
 * shows that they were right.
 */
#include "library/index/fts_tokens.h"

#include "library/index/index_db.h"
#include "kit/sql/database.h"
#include "support/sql_column.h"

#include <QTemporaryDir>
#include <QtConcurrent>
#include <gtest/gtest.h>
#include <numeric>

using namespace velumo;
using kit::sql::Database;
using kit::sql::Statement;

namespace {

QList<QByteArray> tokenizerArguments()
{
    return {std::begin(IndexDb::tokenizerArguments), std::end(IndexDb::tokenizerArguments)};
}

// Every entry of the full-text index: term, row, column and position.
QStringList entries(Database& db)
{
    // Kept in temp, so the compared database itself gains no table.
    db.exec(QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS temp.entries USING fts5vocab(main, fts, instance)"));
    return test::firstColumn(db, QStringLiteral("SELECT term || ' ' || doc || ' ' || col || ' ' || offset "
                                                "FROM temp.entries ORDER BY term, doc, col, offset"));
}

} // namespace

TEST(FtsTokens, PreparedTokensGiveTheEntriesOfTheTextsOwnSplitting)
{
    const QList<QByteArray> texts = {
        "Hello, World! HELLO hello",
        "naïve café Ünïcödé ſtraße Æsir ﬁne Ωmega",
        " 中  文  标  签 mixed中 ",
        "",
        "🙂 emoji x🙂y \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD",
        QByteArray("before\0after nul", 16),
        "snake_case dotted.word 4.5 1,000 -- ' \" #tag [[link]]",
        QByteArray(3000, 'w') + " long",
        "tab\tnew\nline\r\nend",
    };
    QTemporaryDir dir;
    Database plain(dir.filePath(QStringLiteral("plain.db")));
    IndexDb::migrate(plain);
    FtsTokenizer tokenizer(tokenizerArguments());
    Database replaying(dir.filePath(QStringLiteral("replaying.db")));
    // Installed before the schema creates the fts table, because FTS5 looks tokenizers up on the
    // connection.
    tokenizer.install(replaying);
    IndexDb::migrate(replaying);

    // Prepared on the pool, as a synchronisation does; row i has text i as its title and the next one as its body.
    std::vector<FtsTokens> tokens(size_t(texts.size()));
    std::vector<int> places(tokens.size());
    std::iota(places.begin(), places.end(), 0);
    // Each call writes only its own element of a vector that already has its full size, so no lock
    // is needed, and blockingMap returns when all are done.
    QtConcurrent::blockingMap(places, [&](int i) { tokens[size_t(i)] = tokenizer.tokenize(texts.at(i)); });
    const auto prepared = [&](int i) -> const FtsTokens& { return tokens[size_t(i)]; };
    const auto insert = [](Database& db, int row, const QByteArray& title, const QByteArray& body) {
        Statement(db, QStringLiteral("INSERT INTO fts (rowid, title, body) VALUES (?, ?, ?)"))
            .bind(1, row)
            .bindUtf8(2, title)
            .bindUtf8(3, body)
            .run();
    };
    for (int i = 0; i < texts.size(); ++i) {
        // The last row wraps round to text 0 for its body, so each text is used once in each
        // column: 2 x 9 = 18 replays.
        const int next = (i + 1) % int(texts.size());
        EXPECT_TRUE(prepared(i).isPrepared()) << i;
        insert(plain, i + 1, texts.at(i), texts.at(next));
        tokenizer.expect(&prepared(i), &prepared(next));
        insert(replaying, i + 1, texts.at(i), texts.at(next));
    }
    EXPECT_EQ(tokenizer.replayed(), 2 * texts.size());

    // Tokens of another text, or none expected: the text is split as it is.
    const QByteArray other = "other words";
    insert(plain, 100, other, texts.first());
    // Row 100 promises the tokens of text 1 but inserts other words, so they must not be used; the
    // count stays at 18.
    tokenizer.expect(&prepared(1), nullptr);
    insert(replaying, 100, other, texts.first());
    tokenizer.expect(nullptr, nullptr);
    insert(plain, 101, texts.at(1), texts.at(2));
    insert(replaying, 101, texts.at(1), texts.at(2));
    EXPECT_EQ(tokenizer.replayed(), 2 * texts.size());

    EXPECT_GE(entries(plain).size(), 90);
    EXPECT_EQ(entries(replaying), entries(plain));
    const QString match = QStringLiteral("SELECT rowid FROM fts WHERE fts MATCH 'naive AND cafe' ORDER BY rowid");
    EXPECT_EQ(test::firstColumn(replaying, match), test::firstColumn(plain, match));
}
