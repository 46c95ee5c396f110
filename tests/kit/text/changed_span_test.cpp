#include "kit/text/changed_span.h"

#include <gtest/gtest.h>

using velumo::kit::changedSpan;

TEST(ChangedSpan, LeavesOutTheCommonStartAndEndWithoutCuttingASurrogatePair)
{
    const struct {
        QString before;
        QString after;
        qsizetype start, beforeEnd, afterEnd;
    } cases[] = {
        {"abc", "abc", 3, 3, 3},
        {"", "", 0, 0, 0},
        {"abc", "abXc", 2, 2, 3},
        {"abXc", "abc", 2, 3, 2},
        {"aaa", "aaaa", 3, 3, 4}, // the common end never reaches into the common start
        {"abc", "", 0, 3, 0},
        // U+1F600 (D83D DE00) and U+1F601 (D83D DE01) share their high surrogate ...
        {QStringLiteral(u"x\U0001F600y"), QStringLiteral(u"x\U0001F601y"), 1, 3, 3},
        // ... U+1F642 (D83D DE42) and U+2F642 (D87D DE42) their low one.
        {QStringLiteral(u"x\U0001F642y"), QStringLiteral(u"x\U0002F642y"), 1, 3, 3},
        {QStringLiteral(u"中文"), QStringLiteral(u"中国文"), 1, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before.toStdString() + " -> " + c.after.toStdString());
        const auto span = changedSpan(c.before, c.after);
        EXPECT_EQ(span.start, c.start);
        EXPECT_EQ(span.beforeEnd, c.beforeEnd);
        EXPECT_EQ(span.afterEnd, c.afterEnd);
    }
}

TEST(ChangedSpan, FindsOneChangeInALongText)
{
    const QString before = QString(5000, QLatin1Char('a')) + QString(3000, QLatin1Char('b'));
    for (const qsizetype at : {qsizetype(0), qsizetype(1024), qsizetype(4999), qsizetype(5000), qsizetype(7999)}) {
        QString after = before;
        after.insert(int(at), QStringLiteral("Z"));
        const auto span = changedSpan(before, after);
        EXPECT_EQ(span.start, at) << at;
        EXPECT_EQ(span.beforeEnd, at) << at;
        EXPECT_EQ(span.afterEnd, at + 1) << at;
    }
}

// "‸" marks the place in the old text and where it is to stand in the new one.
TEST(ChangedSpan, CarriesAPlaceWithTheTextAroundIt)
{
    const struct {
        QString before;
        QString after;
    } cases[] = {
        // Lines added or removed above the place, or below it.
        {"para one‸\n", "Outside.\n\npara one‸\n"},
        {"Outside.\n\npara one‸\n", "para one‸\n"},
        {"# T\n\npara one‸\n", "# T\n\nOutside.\n\npara one‸\n"},
        {"para one‸\n", "para one‸\n\nadded\n"},
        // Text added right at the place stays after it.
        {"para‸ one\n", "para‸ two one\n"},
        // The text on both sides of the place changed: the end of what took its place.
        {"para o‸ne\n", "para two‸\n"},
        {"para on‸e\n", "para x‸\n"},
        {"‸", "‸new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before.toStdString() + " -> " + c.after.toStdString());
        const QChar mark(0x2038);
        QString before = c.before;
        const qsizetype place = before.indexOf(mark);
        before.remove(place, 1);
        QString after = c.after;
        const qsizetype wanted = after.indexOf(mark);
        after.remove(wanted, 1);
        EXPECT_EQ(velumo::kit::carryOffset(changedSpan(before, after), place), wanted);
    }
}
