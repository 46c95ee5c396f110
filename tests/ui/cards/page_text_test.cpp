/*
 * Pins down the texts a page is shown with: title, format name and badge, excerpt, and a time
 * worded relative to a given now. These are checked from tables of plain values, with the language
 * handed in where wording depends on it. The later tests write real files below a temporary folder
 * and read them through excerptOf, whose cache outlives a single test, so they rely on distinct
 * file names and on the order of writes and calls. The time tests share the process's time zone,
 * which one of them replaces and puts back.
 */
#include "ui/cards/page_text.h"

#include "l10n/l.h"
#include "support/test_files.h"
#include "support/utf8.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdlib>
#include <ctime>
#include <sys/stat.h>

namespace velumo {
namespace {

const L& en()
{
    return L::forLanguage(QStringLiteral("en"));
}
const L& zh()
{
    return L::forLanguage(QStringLiteral("zh"));
}

TEST(PageTextTest, TitlesFormatNamesAndBadges)
{
    // Only the last extension goes, so "b.tar.gz" leaves "b.tar". The dot that begins ".env"
    // starts no extension, or the title would be empty.
    const struct {
        const char* path;
        const char* title;
    } titles[] = {{"notes/plan.md", "plan"}, {"a/b.tar.gz", "b.tar"}, {"README", "README"}, {"x/.env", ".env"}, {"中文/页.txt", "页"}};
    for (const auto& row : titles)
        EXPECT_EQ(pageTitle(q(row.path)), q(row.title)) << row.path;

    // The name depends on the language, the badge does not. A code format shows its own identifier
    // untranslated, upper-cased for the badge.
    const struct {
        PageFormat format;
        const char* name;
        const char* zhName;
        const char* badge;
    } formats[] = {{PageFormat::markdown(), "Markdown", "Markdown", "MD"},
                   {PageFormat::text(), "Plain text", "纯文本", "TXT"},
                   {PageFormat::json(), "JSON", "JSON", "JSON"},
                   {PageFormat::yaml(), "YAML", "YAML", "YAML"},
                   {PageFormat::code(QStringLiteral("python")), "python", "python", "PYTHON"}};
    for (const auto& row : formats) {
        EXPECT_EQ(formatName(row.format, en()), q(row.name));
        EXPECT_EQ(formatName(row.format, zh()), q(row.zhName));
        EXPECT_EQ(formatBadge(row.format), q(row.badge));
    }
}

TEST(PageTextTest, ExcerptsOfMarkdown)
{
    const QString longLine = QString(70, QLatin1Char('a'));
    // Each cleaned line is joined to the next by one space, which is why "**", cleaned to nothing,
    // still leaves a space before "next". Collecting ends once the text is longer than 120: two
    // lines of 70 and their space make 141, so the third is not taken. That bound falls between
    // lines and cuts none; the separate cut at 160 shortens a single long line.
    const struct {
        const char* name;
        QString text;
        QString excerpt;
    } cases[] = {
        {"front matter dropped", q("---\ntags: [a]\n---\nBody text"), q("Body text")},
        {"unclosed front matter kept", q("---\nBody\nmore"), q("--- Body more")},
        {"headings, tag lines and blanks skipped", q("# Title\n\n#tag line\nFirst\r\nSecond\rThird"), q("First Second Third")},
        {"task box", q("- [x] done"), q("done")},
        {"ordered item", q("1. step"), q("step")},
        {"paren item unchanged", q("1) step"), q("1) step")},
        {"one quote marker", q("> quoted\n>> twice"), q("quoted > twice")},
        {"wiki link alias dropped", q("See [[Plan|the plan]] now"), q("See Plan now")},
        {"embed keeps its bang", q("![[img.png]]"), q("!img.png")},
        {"emphasis and code marks removed", q("**bold** _it_ `code`"), q("bold it code")},
        {"fence lines skipped, code kept", q("```js\nlet x = 1;\n```\nafter"), q("let x = 1; after")},
        {"line emptied by cleaning still counts", q("**\nnext"), q(" next")},
        {"collection stops past 120", longLine + QLatin1Char('\n') + longLine + QStringLiteral("\nnever"),
         longLine + QLatin1Char(' ') + longLine},
        {"cut at 160", QString(200, QLatin1Char('b')), QString(160, QLatin1Char('b'))},
        {"byte-order mark trimmed", q("\xEF\xBB\xBFHello"), q("Hello")},
    };
    for (const auto& row : cases)
        EXPECT_EQ(excerptFromText(row.text), row.excerpt) << row.name;

    // A surrogate pair straddling the cut is dropped whole rather than halved.
    const QString emoji = QString(159, QLatin1Char('c')) + q("😀") + QStringLiteral("tail");
    // The pair takes UTF-16 units 159 and 160, counted from 0. Keeping 160 units would leave its
    // high half alone, so the excerpt ends at 159.
    EXPECT_EQ(excerptFromText(emoji), QString(159, QLatin1Char('c')));
}

// Local times for the tests; `now` is 2025-03-10 12:00.
QDateTime local(int year, int month, int day, int hour, int minute)
{
    // Read in the process's current zone, so a replaced TZ must be in place before this is called.
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime);
}
Timestamp at(const QDateTime& time)
{
    return Timestamp::fromMillis(time.toMSecsSinceEpoch());
}

TEST(PageTextTest, CardTimes)
{
    const QDateTime now = local(2025, 3, 10, 12, 0);
    // Calendar days decide, not elapsed hours: 23:59 on 9 March is only about 12 hours before now,
    // yet reads "Yesterday", and midnight today still counts as today. Other days show the date,
    // later ones included, and the year is added only when it differs from the year of now.
    const struct {
        QDateTime time;
        const char* english;
        const char* chinese;
    } cases[] = {
        {local(2025, 3, 10, 9, 5), "Today 09:05", "今天 09:05"},
        {local(2025, 3, 10, 0, 0), "Today 00:00", "今天 00:00"},
        {local(2025, 3, 9, 23, 59), "Yesterday", "昨天"},
        {local(2025, 3, 8, 23, 59), "Mar 8", "3月8日"},
        {local(2025, 1, 5, 8, 0), "Jan 5", "1月5日"},
        {local(2024, 12, 31, 23, 0), "Dec 31, 2024", "2024年12月31日"},
        {local(2025, 3, 11, 8, 0), "Mar 11", "3月11日"},
        {local(2026, 1, 2, 8, 0), "Jan 2, 2026", "2026年1月2日"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(formatTime(at(row.time), now, en()), q(row.english)) << row.english;
        EXPECT_EQ(formatTime(at(row.time), now, zh()), q(row.chinese)) << row.english;
    }
}

// The time zone of the process, replaced for one test.
class TimeZone {
public:
    // Both members take the old state before qputenv overwrites it; tzset then makes the C library
    // read the new value.
    explicit TimeZone(const char* zone) : m_old(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        ::tzset();
    }
    ~TimeZone()
    {
        // An unset TZ differs from an empty one, so it is removed again rather than set to empty
        // text.
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        ::tzset();
    }

private:
    QByteArray m_old;
    bool m_had;
};

TEST(PageTextTest, YesterdayAcrossADaylightSavingChange)
{
    // Europe/Berlin moved to summer time on 2025-03-30: its midnight lies 23 hours before the next one.
    const TimeZone berlin("Europe/Berlin");
    // The midnights of 30 and 31 March are 23 hours apart. Dividing that by 24 and rounding down
    // gives 0 days, which would turn 22:00 on the 30th into "Today".
    const QDateTime now = local(2025, 3, 31, 10, 0);
    EXPECT_EQ(formatTime(at(local(2025, 3, 30, 22, 0)), now, en()), QStringLiteral("Yesterday"));
    EXPECT_EQ(formatTime(at(local(2025, 3, 31, 0, 30)), now, en()), QStringLiteral("Today 00:30"));
}

struct ExcerptFiles : ::testing::Test {
    QTemporaryDir dir;
    // Initialised from dir, so it has to stay declared after it.
    QString root = test::canonicalPath(dir);
    QString path(const QString& relative) const { return root + QLatin1Char('/') + relative; }
    // Each test uses its own relative paths: the cache is shared by the whole run.
    QString unique(const char* name) const
    {
        return QStringLiteral("%1-%2").arg(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()),
                                           QString::fromLatin1(name));
    }
};

TEST_F(ExcerptFiles, CachedByPathAndReusedWhileTheHashMatches)
{
    // The hashes here are mere labels: the caller's value is compared with the one stored, and the
    // file's content is not checked against it. Hence the rewritten page still answers its first
    // version under "sha256:1", and is read again only when "sha256:2" is asked for.
    const QString name = unique("page.md");
    test::writeFile(path(name), "# T\nfirst version");
    EXPECT_EQ(excerptOf(root, name, QStringLiteral("sha256:1")), QStringLiteral("first version"));
    test::writeFile(path(name), "second version");
    EXPECT_EQ(excerptOf(root, name, QStringLiteral("sha256:1")), QStringLiteral("first version"));
    EXPECT_EQ(excerptOf(root, name, QStringLiteral("sha256:2")), QStringLiteral("second version"));

    // Another library with a page at the same relative path shares the entry; the hash decides.
    QTemporaryDir other;
    const QString otherRoot = test::canonicalPath(other);
    test::writeFile(otherRoot + QLatin1Char('/') + name, "other library");
    EXPECT_EQ(excerptOf(otherRoot, name, QStringLiteral("sha256:2")), QStringLiteral("second version"));
    // A new hash makes the entry stale, and the file is now read below the other root.
    EXPECT_EQ(excerptOf(otherRoot, name, QStringLiteral("sha256:3")), QStringLiteral("other library"));
}

TEST_F(ExcerptFiles, ReadsOnlyThePrefixAndReplacesBrokenUtf8)
{
    // "中" is three bytes; the 2048-byte prefix cuts the last one in two.
    QByteArray bytes(2046, 'x');
    bytes += "中 and more that is never read";
    const QString name = unique("cut.md");
    test::writeFile(path(name), bytes);
    const QString excerpt = excerptOf(root, name, QStringLiteral("h"));
    // The cut at 160 comes long before byte 2046, so the broken character cannot show here; the
    // short file below makes it visible.
    EXPECT_EQ(excerpt, QString(160, QLatin1Char('x')));
    // A short file shows the cut character as a replacement character.
    const QString shortName = unique("short.md");
    // The first two of the three bytes of "中" give one replacement character, not two.
    test::writeFile(path(shortName), QByteArray("ab\xE4\xB8", 4));
    EXPECT_EQ(excerptOf(root, shortName, QStringLiteral("h")), q("ab\xEF\xBF\xBD"));
    const QString latin = unique("latin.md");
    // A lone 0xE9 announces a longer sequence, but "!" cannot continue it. Only the bad byte is
    // replaced, and the "!" survives.
    test::writeFile(path(latin), "caf\xE9!");
    EXPECT_EQ(excerptOf(root, latin, QStringLiteral("h")), q("caf\xEF\xBF\xBD!"));
}

TEST_F(ExcerptFiles, MissingFifoAndFolderGiveEmptyExcerpts)
{
    // No writer ever opens this FIFO, so a blocking open would hang the test instead of failing
    // it.
    const QString fifo = unique("pipe.md");
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(fifo)).constData(), 0600), 0);
    // Opening a FIFO for reading would wait for a writer; it must not.
    EXPECT_EQ(excerptOf(root, fifo, QStringLiteral("h")), QString());
    const QString folder = unique("folder.md");
    QDir().mkpath(path(folder));
    EXPECT_EQ(excerptOf(root, folder, QStringLiteral("h")), QString());
    EXPECT_EQ(excerptOf(root, unique("missing.md"), QString()), QString());
}

TEST_F(ExcerptFiles, NeverFollowsALink)
{
    QTemporaryDir outside;
    test::writeFile(outside.path() + QStringLiteral("/secret.md"), "secret");
    const QString link = unique("link.md");
    // The target exists, is readable and lies outside the root, so following the link would answer
    // "secret" instead of an empty excerpt.
    ASSERT_TRUE(QFile::link(outside.path() + QStringLiteral("/secret.md"), path(link)));
    EXPECT_EQ(excerptOf(root, link, QStringLiteral("h")), QString());
}

} // namespace
} // namespace velumo
