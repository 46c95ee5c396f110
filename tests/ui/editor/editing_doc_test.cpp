#include "ui/editor/editing_doc.h"

#include "kit/text/text.h"

#include <gtest/gtest.h>

using velumo::countChars;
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
