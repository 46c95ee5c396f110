/*
 * Checks how text is prepared for the full-text index: CJK characters are spaced apart, link
 * targets become comparable keys, and typed text becomes a query. The query cases expect the same
 * spacing that segment gives, because a typed word has to be split as the indexed text was.
 */
#include "library/index/index_text.h"

#include <gtest/gtest.h>

using namespace velumo;

TEST(IndexText, SegmentSetsCjkCharactersApart)
{
    // A CJK character gets a space on each side, so two neighbours end up two spaces apart.
    EXPECT_EQ(segment(QStringLiteral("ab汉字c")), QStringLiteral("ab 汉  字 c"));
    // Kana are split one by one, while a run of Hangul stays whole.
    EXPECT_EQ(segment(QStringLiteral("カナ한국")), QStringLiteral(" カ  ナ 한국"));
    EXPECT_EQ(segment(QStringLiteral("𠀀x")), QStringLiteral(" 𠀀 x")); // supplementary ideograph: one character
    EXPECT_EQ(segment(QStringLiteral("  plain ")), QStringLiteral("  plain "));
    // The ends of the ranges, characters outside the basic plane that are not CJK, and lone surrogates.
    const QString lone = QString(QChar(0xD840)) + QStringLiteral("a") + QChar(0xDC00) + QChar(0xD840);
    // U+3040 to U+30FF and U+3400 to U+9FFF are spaced at both ends; U+303F, U+3100, U+33FF and
    // U+A000 just outside are not.
    EXPECT_EQ(segment(QString::fromUtf16(u"\u303F\u3040\u30FF\u3100\u33FF\u3400\u9FFF\uA000\uF900\uFB00")),
              QString::fromUtf16(u"\u303F \u3040  \u30FF \u3100\u33FF \u3400  \u9FFF \uA000 \uF900 \uFB00"));
    EXPECT_EQ(segment(QStringLiteral("😀\U0002FA1F\U0002FA20")), QStringLiteral("😀 \U0002FA1F \U0002FA20"));
    // The last high surrogate stands directly before 字 and must not swallow it as its second half.
    EXPECT_EQ(segment(lone + QStringLiteral("字")), lone + QStringLiteral(" 字 "));
}

TEST(IndexText, LinkKeyTrimsLeadingSlashesAndCase)
{
    EXPECT_EQ(linkKey(QStringLiteral("  //Notes/Plan.MD ")), QStringLiteral("notes/plan.md"));
    // Outer blanks go before the slashes and are not trimmed again, so the inner space stays.
    EXPECT_EQ(linkKey(QStringLiteral("/ A")), QStringLiteral(" a"));
    EXPECT_EQ(linkKey(QStringLiteral(" /// ")), QString());
    EXPECT_EQ(linkKey(QStringLiteral("ÄÖ\u3000")), QStringLiteral("äö"));
}

TEST(IndexText, FtsQueryHoldsOnlyQuotedLetterAndDigitTokens)
{
    // A phrase ending in a CJK character takes no prefix star.
    const struct {
        QString text;
        std::optional<QString> query;
    } cases[] = {
        {QString(), std::nullopt},
        {QStringLiteral(" \t\u3000 "), std::nullopt},
        {QStringLiteral("\"*-( ) ^:"), std::nullopt},
        {QStringLiteral("hello World"), QStringLiteral("\"hello\"* AND \"World\"*")},
        {QStringLiteral("don't e-mail v1.2"), QStringLiteral("\"don t\"* AND \"e mail\"* AND \"v1 2\"*")},
        {QStringLiteral("\"quoted\" OR NEAR"), QStringLiteral("\"quoted\"* AND \"OR\"* AND \"NEAR\"*")},
        {QStringLiteral("世界"), QStringLiteral("\"世 界\"")},
        {QStringLiteral("中文abc"), QStringLiteral("\"中 文 abc\"*")},
        {QStringLiteral("한국어"), QStringLiteral("\"한국어\"*")},
        // U+0085 is trimmed but does not split words.
        {QStringLiteral("\u0085a\u0085b"), QStringLiteral("\"a b\"*")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toFtsQuery(c.text), c.query) << c.text.toStdString();
}
