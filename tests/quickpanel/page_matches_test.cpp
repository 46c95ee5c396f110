/*
 * Checks the search inside a page, from the query to the matches shown in the panel. queryTerms
 * splits the query, findPageMatches gives one PanelMatch per line with a hit, and
 * stripMarkdownLine shows what is left of a line without its markup. A match uses two coordinate
 * systems: line and column point into the stored text, while ranges count within the possibly cut
 * or stripped text that is shown. occurrenceBefore turns a position into a count of earlier hits.
 */
#include "quickpanel/page_matches.h"

#include "support/qt_print.h"
#include "support/utf8.h"

#include <gtest/gtest.h>

using namespace velumo;

namespace {

using Ranges = QList<QPair<int, int>>;

PanelMatch only(const QString& text, const QString& query, bool rendered = false)
{
    const QList<PanelMatch> matches = findPageMatches(text, query, rendered);
    EXPECT_EQ(matches.size(), 1) << text.toStdString();
    // value(0) gives a default match for an empty list, so a failed expectation does not end in an
    // out-of-range access.
    return matches.value(0);
}

} // namespace

TEST(QueryTerms, LowerCasesSplitsAtEveryBlankAndDropsRepeats)
{
    const struct {
        const char* query;
        QStringList terms;
    } cases[] = {
        {"   ", {}},
        {"Foo foo FOO", {"foo"}},
        {"Alpha  beta\talpha", {"alpha", "beta"}},
        {"中文\u3000词\u00a0x", {q("中文"), q("词"), "x"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(queryTerms(q(c.query)), c.terms) << c.query;
}

TEST(PageMatches, RangesMergeOverlappingAndTouchingHits)
{
    // Ranges are pairs of start and exclusive end. In abc, ab covers 0 to 2 and bc 1 to 3, giving
    // 0 to 3; in abcd the hits 0 to 2 and 2 to 4 only touch and still become one.
    const struct {
        const char* line;
        const char* query;
        Ranges ranges;
    } cases[] = {
        {"Foo bar foo", "foo", {{0, 3}, {8, 11}}},
        {"abc", "ab bc", {{0, 3}}},
        {"abcd", "ab cd", {{0, 4}}},
        {"aaaa", "aa", {{0, 4}}},
        // Capital I with a dot above lower-cases to two code units: listed from its start, nothing lit.
        {"\u0130stanbul foo", "foo", {{0, 0}}},
    };
    for (const auto& c : cases) {
        const PanelMatch match = only(q(c.line), q(c.query));
        EXPECT_EQ(match.ranges, c.ranges) << c.line;
        EXPECT_EQ(match.text, q(c.line));
        EXPECT_EQ(match.column, c.ranges.first().first) << c.line;
        EXPECT_EQ(match.length, c.ranges.first().second - c.ranges.first().first) << c.line;
    }
}

TEST(PageMatches, LongLinesAreCutToAWindowAroundTheFirstHit)
{
    const QString ellipsis(QChar(0x2026));
    {
        QString line(500, QLatin1Char('x'));
        line.replace(250, 3, QStringLiteral("foo"));
        const PanelMatch match = only(line, QStringLiteral("foo"));
        // The window starts 30 characters before the hit, at 250 - 30 = 220, and is 200 long; an
        // ellipsis at both ends makes 202.
        EXPECT_EQ(match.text, QString(ellipsis + line.mid(220, 200) + ellipsis));
        EXPECT_EQ(match.text.size(), 202);
        // The hit lies at 250 - 220 = 30 in the window, plus 1 for the leading ellipsis: 31 to 34.
        // The column still counts in the full line.
        EXPECT_EQ(match.ranges, (Ranges{{250 - 219, 253 - 219}}));
        EXPECT_EQ(match.column, 250);
    }
    {
        QString line(300, QLatin1Char('x'));
        line.replace(10, 3, QStringLiteral("foo"));
        const PanelMatch match = only(line, QStringLiteral("foo"));
        // A hit at 10 has fewer than 30 characters before it, so the window starts at 0 without a
        // leading ellipsis and the ranges need no shift.
        EXPECT_EQ(match.text, QString(line.left(200) + ellipsis));
        EXPECT_EQ(match.ranges, (Ranges{{10, 13}}));
    }
    {
        // Exactly 200 characters before trailing blanks: whole, no ellipsis.
        const QString line = QString(QStringLiteral("foo") + QString(197, QLatin1Char('y')) + QStringLiteral("    "));
        EXPECT_EQ(only(line, QStringLiteral("foo")).text, line.left(200));
    }
    {
        // A later hit past the window's end is dropped from the highlights.
        QString line(500, QLatin1Char('x'));
        line.replace(0, 3, QStringLiteral("foo"));
        line.replace(400, 3, QStringLiteral("foo"));
        EXPECT_EQ(only(line, QStringLiteral("foo")).ranges, (Ranges{{0, 3}}));
    }
}

TEST(PageMatches, LinesSplitAtLineFeedsWithoutCarriageReturnsAndStopAt200)
{
    const QList<PanelMatch> crlf = findPageMatches(QStringLiteral("one foo\r\ntwo\r\nfoo three\r\n"), QStringLiteral("foo"), false);
    ASSERT_EQ(crlf.size(), 2);
    EXPECT_EQ(crlf[0].line, 0);
    EXPECT_EQ(crlf[0].text, QStringLiteral("one foo"));
    EXPECT_EQ(crlf[1].line, 2);
    EXPECT_EQ(crlf[1].text, QStringLiteral("foo three"));

    QStringList many;
    for (int i = 0; i < 250; ++i)
        many << QStringLiteral("match %1").arg(i);
    const QList<PanelMatch> capped = findPageMatches(many.join(QLatin1Char('\n')), QStringLiteral("match"), false);
    ASSERT_EQ(capped.size(), 200);
    EXPECT_EQ(capped.last().line, 199);
    EXPECT_TRUE(findPageMatches(QStringLiteral("foo"), QStringLiteral(" \u3000 "), false).isEmpty());
}

TEST(PageMatches, RenderedPagesMatchWhatTheReaderSees)
{
    const QString page = QStringLiteral(
        "---\n"
        "title: foo\n"
        "---\n"
        "## Foo heading\n"
        "```foo\n"
        "raw **foo** code\n"
        "~~~\n"
        "plain **foo**\n"
        "- [x] [[Target|foo alias]]\n");
    const QList<PanelMatch> matches = findPageMatches(page, QStringLiteral("foo"), true);
    ASSERT_EQ(matches.size(), 4);
    // The heading shows without its marker; the jump points into the stored line.
    EXPECT_EQ(matches[0].line, 3);
    EXPECT_EQ(matches[0].text, QStringLiteral("Foo heading"));
    EXPECT_EQ(matches[0].ranges, (Ranges{{0, 3}}));
    EXPECT_EQ(matches[0].column, 3);
    EXPECT_EQ(matches[0].length, 3);
    // Between fences (whichever fence character closes) code is matched raw.
    EXPECT_EQ(matches[1].line, 5);
    EXPECT_EQ(matches[1].text, QStringLiteral("raw **foo** code"));
    EXPECT_EQ(matches[2].text, QStringLiteral("plain foo"));
    // In the stored line, plain and a blank take 0 to 5 and the two asterisks 6 and 7, so foo
    // starts at 8.
    EXPECT_EQ(matches[2].column, 8);
    EXPECT_EQ(matches[3].text, QStringLiteral("foo alias"));

    // Without a closing line there is no front matter: the lone "---" is a thematic break.
    const QList<PanelMatch> open = findPageMatches(QStringLiteral("---\nfoo\n"), QStringLiteral("-"), true);
    EXPECT_TRUE(open.isEmpty());
    EXPECT_EQ(findPageMatches(QStringLiteral("---\nfoo\n"), QStringLiteral("foo"), true).value(0).line, 1);
}

TEST(PageMatches, StripMarkdownLineRemovesMarkup)
{
    // Up to six # make a heading, so seven stay as text. Tags have to go before entities are
    // decoded, or the tag written with entities would vanish too. Three spaced stars lose the
    // first as a list marker, while three joined ones are a thematic break and leave nothing.
    const struct {
        const char* line;
        const char* shown;
    } cases[] = {
        {"   ### Title", "Title"},
        {"####### seven", "####### seven"},
        {"> > quoted", "quoted"},
        {"  12) item", "item"},
        {"* [ ] task", "task"},
        {"see [[Page]] and ![[pic.png|Picture]]", "see Page and Picture"},
        {"a [link](http://x) and ![img](a.png)", "a link and img"},
        {"<b>bold</b> &lt;tag&gt; &amp;&nbsp;x", "bold <tag> & x"},
        {"**strong** __under__ ~~gone~~", "strong under gone"},
        {"an *emph* but 2*3*4 stays", "an emph but 2*3*4 stays"},
        {"use `code` here", "use code here"},
        {"***", ""},
        {"* * *", "* *"},
        {"___", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stripMarkdownLine(q(c.line)), q(c.shown)) << c.line;
}

TEST(PageMatches, MapsCarryTheFieldsAndSkipMalformedRanges)
{
    PanelMatch match{2, 4, 3, QStringLiteral("x foo"), {{2, 5}}};
    EXPECT_EQ(PanelMatch::fromMap(match.toMap()), match);
    QVariantMap sent = match.toMap();
    // A range needs two numbers: the short list and the string are skipped, the good one stays.
    // The missing line is read as 0.
    sent[QStringLiteral("ranges")] = QVariantList{QVariantList{1}, QStringLiteral("x"), QVariantList{0, 1}};
    sent.remove(QStringLiteral("line"));
    const PanelMatch read = PanelMatch::fromMap(sent);
    EXPECT_EQ(read.line, 0);
    EXPECT_EQ(read.ranges, (Ranges{{0, 1}}));
    EXPECT_EQ(PanelMatch::fromMap(QVariant()), PanelMatch());
}

TEST(OccurrenceBefore, CountsCaseInsensitiveOccurrencesFromStartBeforeThePosition)
{
    const QString text = QStringLiteral("a A a\nxa");
    const struct {
        int line;
        int column;
        const char* needle;
        int start;
        int expected;
    } cases[] = {
        {1, 1, "a", 0, 3},
        {1, 1, "a", 3, 1},
        {0, 2, "A", 0, 1},
        {1, 1, "", 0, 0},
        {5, 0, "a", 0, 0},
        {0, 0, "a", -4, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(occurrenceBefore(text, c.line, c.column, q(c.needle), c.start), c.expected)
            << c.line << ":" << c.column << " " << c.needle << " from " << c.start;
    EXPECT_EQ(occurrenceBefore(QStringLiteral("\u0130 a a"), 0, 4, QStringLiteral("a"), 0), 0);
}
