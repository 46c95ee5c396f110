#include "kit/text/text.h"

#include <gtest/gtest.h>

using namespace velumo::kit;

TEST(Text, TrimSets)
{
    const QString padded = QString::fromUtf16(u"\u3000\uFEFF a b\u00A0\t\u2029");
    EXPECT_EQ(trimJs(padded), QStringLiteral("a b"));
    EXPECT_EQ(trimJs(QString::fromUtf16(u"\u0085x\u0085")), QString::fromUtf16(u"\u0085x\u0085"));
    EXPECT_EQ(trimBlank(QString::fromUtf16(u"\u0085x\u0085")), QStringLiteral("x"));
    EXPECT_EQ(trimJs(QStringLiteral(" \n ")), QString());
}

TEST(Text, StrictUtf8)
{
    struct Case {
        QByteArray bytes;
        bool valid;
    };
    const Case cases[] = {
        {"plain", true},
        {"\xE4\xB8\xAD\xF0\x9F\x98\x80", true},
        {"\xC3", false},             // incomplete
        {"\xC0\xAF", false},         // overlong
        {"\xED\xA0\x80", false},     // surrogate
        {"\xF4\x90\x80\x80", false}, // above U+10FFFF
        {"a\xFF", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodeUtf8Strict(c.bytes).has_value(), c.valid) << c.bytes.toHex().constData();
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.bytes.toHex().constData();
    }
    // The valid prefix stops at the first bad sequence, also after a run of ASCII longer than a word.
    EXPECT_EQ(validUtf8Prefix("0123456789abcdef\xC3", 17), 16);
    EXPECT_EQ(validUtf8Prefix("0123456789\xE4\xB8\xAD\xED\xA0\x80xyz", 19), 13);
    EXPECT_EQ(decodeUtf8Strict("\xEF\xBB\xBFhi").value(), QChar(0xFEFF) + QStringLiteral("hi")); // fromUtf16 would drop it
    EXPECT_EQ(decodeUtf8Lenient("a\xFF" "b"), QString::fromUtf16(u"a\uFFFDb"));
    // Every leading mark is kept, not only the first.
    EXPECT_EQ(decodeUtf8Strict("\xEF\xBB\xBF\xEF\xBB\xBFhi").value(), QString(2, QChar(0xFEFF)) + QStringLiteral("hi"));
    EXPECT_EQ(decodeUtf8Strict(QByteArray("a\0b", 3)).value(), QString::fromUtf16(u"a\0b", 3)); // NUL is kept
}

TEST(Text, CutToUtf8BytesKeepsWholeCharactersAndDropsTheBlanksItLeavesAtItsEnd)
{
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, 4 bytes
    const QString lone(QChar(0xD800));                           // an unpaired surrogate
    const struct {
        QString text;
        qsizetype maxBytes;
        QString cut;
    } cases[] = {
        {"abc ", 4, "abc "},                          // fits: kept as it is
        {"abcdef", 4, "abcd"},
        {QString(3, QChar(0x4E2D)), 8, QString(2, QChar(0x4E2D))},
        {"a" + pair + "b", 4, "a"},                   // the pair is not split
        {"a" + pair + "b", 5, "a" + pair},
        {"ab  cd", 4, "ab"},                          // the blanks before the cut go with it
        {QStringLiteral("a\u3000b"), 4, "a"},
        {"a" + lone + "b", 4, "a" + lone},
        {"a" + lone + "b", 3, "a"},
        {"abc", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cutToUtf8Bytes(c.text, c.maxBytes), c.cut) << c.text.toStdString() << " " << c.maxBytes;
}
