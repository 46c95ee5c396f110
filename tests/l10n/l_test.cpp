/*
 * Checks the English and Chinese text tables, entry by entry and through their typed methods, and
 * then how a table is chosen from a locale, a setting or a widget. kRows includes the definitions
 * of the texts as plain data, which lets the audit name each entry and look it up again through
 * textByName. Tables are compared by address, so choosing a language must give the same object
 * each time.
 */
#include "l10n/l.h"

#include "l10n/text_by_name.h"
#include "support/qt_print.h"

#include <QRegularExpression>
#include <QSet>
#include <QWidget>
#include <gtest/gtest.h>

using namespace velumo;

namespace {

const L& en()
{
    return lookupL(QLocale(QStringLiteral("en")));
}

const L& zh()
{
    return lookupL(QLocale(QStringLiteral("zh")));
}

// The table's source lines, read the way the tables read them.
struct Row {
    const char* member;
    const char* english;
    const char* englishOther;
    const char* chinese;
};

// Each macro turns an entry into one row, with #member giving the name as a string. Parameter
// types are dropped, and only L_COUNT has a second English form. The macros are undefined again so
// that a later include can define its own.
const Row kRows[] = {
#define L_TEXT(member, en, zh) {#member, en, nullptr, zh},
#define L_ARGS(member, parameters, names, en, zh) {#member, en, nullptr, zh},
#define L_COUNT(member, one, other, zh) {#member, one, other, zh},
#include "l10n/texts.def"
#undef L_TEXT
#undef L_ARGS
#undef L_COUNT
};

// Counts different placeholders, not uses: a text with %1 twice and %2 once gives 2, the number of
// arguments it needs.
int placeholderCount(const QString& text)
{
    static const QRegularExpression placeholder(QStringLiteral("%[1-9]"));
    QSet<QString> seen;
    for (auto it = placeholder.globalMatch(text); it.hasNext();)
        seen.insert(it.next().captured());
    return seen.size();
}

} // namespace

TEST(TextTables, AuditEveryEntryInBothLanguages)
{
    static const QRegularExpression han(QStringLiteral("[\\x{4E00}-\\x{9FFF}]"));
    // The language names, the product and font names and the application's name read the same in both tables, and
    // so do the theme names that are not translated (some of them in Chinese, Japanese or Korean in both).
    const QStringList sameInBoth = {QStringLiteral("languageChinese"), QStringLiteral("languageEnglish"),
                                    QStringLiteral("importSourceName"), QStringLiteral("importTargetName"),
                                    QStringLiteral("appName"), QStringLiteral("jetBrainsMono")};
    QSet<QString> members;
    for (const Row& row : kRows) {
        const QString member = QString::fromLatin1(row.member);
        SCOPED_TRACE(row.member);
        EXPECT_FALSE(members.contains(member));
        members.insert(member);
        const QString english = QString::fromUtf8(row.english);
        const QString chinese = QString::fromUtf8(row.chinese);
        EXPECT_FALSE(english.trimmed().isEmpty());
        EXPECT_FALSE(chinese.trimmed().isEmpty());
        const bool untranslatedThemeName = member.startsWith(QLatin1String("themeName")) && english == chinese;
        if (!sameInBoth.contains(member) && !untranslatedThemeName) {
            EXPECT_FALSE(han.match(english).hasMatch()) << english.toStdString();
            EXPECT_NE(english, chinese);
        }

        // Every member answers in both tables, with every placeholder filled.
        const int count = placeholderCount(english);
        // The arguments are numbers, "7", "8" and so on, because a count refuses other text. How
        // many there are comes from the English text, so a placeholder that only the Chinese text
        // has does not go unnoticed.
        QStringList arguments;
        for (int i = 0; i < count; ++i)
            arguments << QString::number(i + 7);
        for (const L* table : {&en(), &zh()}) {
            const QString text = textByName(*table, member, arguments);
            EXPECT_FALSE(text.isEmpty());
            EXPECT_EQ(placeholderCount(text), 0) << text.toStdString();
        }
    }
    EXPECT_TRUE(members.contains(QStringLiteral("remove")));
    EXPECT_EQ(en().remove(), "Remove");
    EXPECT_EQ(zh().remove(), "移除");
}

TEST(TextTables, ArgumentsAndCounts)
{
    // English names the links first and Chinese the pages, so the placeholders are numbered and
    // each language orders them as it needs.
    EXPECT_EQ(en().linksUpdated(3, 5), "Updated 5 links in 3 pages");
    EXPECT_EQ(zh().linksUpdated(3, 5), "已更新 3 个页中的 5 个链接");
    EXPECT_EQ(en().createLibraryHere("Notes %2"), "Create “Notes %2” Here");
    EXPECT_EQ(zh().deletePageMessage("a.md"), "“a.md”将移到回收站，可在那里放回原处。");
    EXPECT_EQ(en().movePagesToTrash(1), "Move 1 Pages to Trash");

    // Only 1 takes the singular; 0, 2 and -1 take the plural.
    const std::tuple<qint64, const char*, const char*> counts[] = {
        {0, "0 pages", "0 页"}, {1, "1 page", "1 页"}, {2, "2 pages", "2 页"}, {-1, "-1 pages", "-1 页"}};
    for (const auto& [count, english, chinese] : counts) {
        EXPECT_EQ(en().pageCount(count), english);
        EXPECT_EQ(zh().pageCount(count), chinese);
    }
}

TEST(TextTables, Dates)
{
    EXPECT_EQ(en().monthDay("12", 31), "Dec 31");
    EXPECT_EQ(zh().monthDay("12", 31), "12月31日");
    // A month is matched as text: "12" has a name, while "13" and "03" have none and are put in as
    // given.
    EXPECT_EQ(en().monthDay("13", 1), "13 1");
    EXPECT_EQ(en().monthDay("03", 7), "03 7");
    EXPECT_EQ(en().yearMonthDay(2024, "1", 5), "Jan 5, 2024");
    EXPECT_EQ(zh().yearMonthDay(2024, "1", 5), "2024年1月5日");
    EXPECT_EQ(textByName(zh(), "yearMonthDay", {"2024", "3", "7"}), "2024年3月7日");
}

TEST(TextTables, ChoosingTheTable)
{
    EXPECT_EQ(en().localeName(), "en");
    EXPECT_EQ(zh().localeName(), "zh");
    EXPECT_TRUE(zh().isChinese());
    EXPECT_EQ(&lookupL(QLocale(QStringLiteral("zh_TW"))), &zh());
    EXPECT_EQ(&lookupL(QLocale(QStringLiteral("en_GB"))), &en());
    try {
        lookupL(QLocale(QStringLiteral("de_DE")));
        ADD_FAILURE() << "de_DE has no table";
    } catch (const UnsupportedLocale& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("de_DE")));
    }

    // Unlike lookupL, forLanguage falls back to English when the platform's language has no table.
    // The platform string counts only under "system": "zh" stays Chinese on en_US.
    const std::tuple<const char*, const char*, bool> choices[] = {
        {"system", "zh-Hant_TW", true}, {"system", "zh_CN.UTF-8", true}, {"system", "ja_JP", false},
        {"system", "fr_FR", false},     {"system", "C", false},          {"system", "", false},
        {"zh", "en_US", true},          {"en", "zh_CN", false},
    };
    for (const auto& [setting, platform, chinese] : choices) {
        EXPECT_EQ(L::forLanguage(QString::fromLatin1(setting), QString::fromLatin1(platform)).isChinese(), chinese)
            << setting << " " << platform;
    }

    QWidget window;
    QWidget child(&window);
    window.setLocale(QLocale(QStringLiteral("zh")));
    // The child has no locale of its own and takes the window's, and L::of reads it anew on each
    // call, so a changed language shows at once.
    EXPECT_EQ(&L::of(child), &zh());
    window.setLocale(QLocale(QStringLiteral("en")));
    EXPECT_EQ(&L::of(child), &en());

    // Qt gives a dialog (a window of its own) the default locale, not its parent window's.
    window.setLocale(QLocale(QStringLiteral("zh")));
    QWidget dialog(&child, Qt::Dialog);
    QWidget inDialog(&dialog);
    EXPECT_EQ(&L::of(inDialog), &zh());
}

TEST(TextTables, LookupByNameRejectsUnknownMembersAndBadArguments)
{
    EXPECT_THROW(textByName(en(), "noSuchText", {}), TextLookupError);
    EXPECT_THROW(textByName(en(), "remove", {"x"}), TextLookupError);
    EXPECT_THROW(textByName(en(), "pageCount", {"many"}), TextLookupError);
    // The text "1" is turned into a number first, which is how it picks the singular.
    EXPECT_EQ(textByName(en(), "pageCount", {"1"}), "1 page");
}
