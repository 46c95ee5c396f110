#include "ui/editor/editing_doc.h"

#include "kit/text/text.h"

#include <gtest/gtest.h>

using velumo::countChars;
using velumo::recountChars;
using velumo::decodePageBytes;

TEST(DecodePageBytes, StrictThenLenientWithTheByteOrderMark)
{
    struct Case {
        QByteArray bytes;
        QString text;
        bool valid;
        bool hadBom;
    };
    const Case cases[] = {
        {"a\r\nb", "a\r\nb", true, false},
        {"\xEF\xBB\xBF# T\n", "# T\n", true, true},
        {"\xEF\xBB\xBF", "", true, true},
        // Two bytes of a mark are no mark: an incomplete sequence.
        {"\xEF\xBB", velumo::kit::decodeUtf8Lenient("\xEF\xBB"), false, false},
        {"a\xFF" "b", QStringLiteral(u"a\uFFFDb"), false, false},
        {"\xEF\xBB\xBF" "a\xC0\xAF", QStringLiteral(u"a\uFFFD\uFFFD"), false, true},
        // Only one leading U+FEFF is the mark's.
        {"\xEF\xBB\xBF\xEF\xBB\xBFx", QStringLiteral(u"\uFEFFx"), true, true},
    };
    for (const Case& c : cases) {
        const auto page = decodePageBytes(c.bytes);
        EXPECT_EQ(page.text, c.text) << c.bytes.toHex().constData();
        EXPECT_EQ(page.valid, c.valid) << c.bytes.toHex().constData();
        EXPECT_EQ(page.hadBom, c.hadBom) << c.bytes.toHex().constData();
    }
}

TEST(CountChars, CodePointsWithoutEcmaScriptWhiteSpace)
{
    EXPECT_EQ(countChars(""), 0);
    EXPECT_EQ(countChars(" a\tb\r\nc "), 3);
    EXPECT_EQ(countChars(QStringLiteral(u"中\u3000文\u00A0\uFEFF\u2028")), 2);
    EXPECT_EQ(countChars(QStringLiteral(u"\U0001F600x")), 2); // a surrogate pair counts once
    EXPECT_EQ(countChars(QStringLiteral(u"\u0085")), 1);      // U+0085 is not in the set
}

TEST(CountChars, RecountingTheChangeGivesTheWholeCount)
{
    const QString before = QStringLiteral(u"# 标题\n\nsome text \U0001F600 here\r\n\n") + QString(3000, QLatin1Char('w'));
    const struct {
        int at, removed;
        QString inserted;
    } edits[] = {
        {0, 0, "x"}, {5, 0, " \n\n"}, {3, 1, "题目"}, {12, 4, ""}, {18, 2, "\t"}, {int(before.size()), 0, " y"},
        {100, 2900, "z"}, {0, int(before.size()), ""},
        // Around and inside the surrogate pair of U+1F600 at 16..17: another low surrogate, a pair before
        // it, a letter splitting it into two lone surrogates.
        {17, 1, QString(QChar(0xDE01))}, {16, 0, "\U0001F642"}, {17, 0, "x"},
    };
    for (const auto& edit : edits) {
        const QString after = QString(before).replace(edit.at, edit.removed, edit.inserted);
        EXPECT_EQ(recountChars(before, countChars(before), after), countChars(after)) << after.left(40).toStdString();
    }
}
