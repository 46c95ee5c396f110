/*
 * Checks how source text is styled: the grammar each page format gets, the sizes and line heights
 * of text and line numbers, and the highlight colors built from a palette.
 */
#include "ui/editor/source_text_style.h"

#include "support/qt_print.h"
#include "ui/theme/color_math.h"

#include <QFontInfo>
#include <gtest/gtest.h>

using namespace velumo;

TEST(SourceTextStyle, FormatsChooseTheirGrammar)
{
    // nullopt means no grammar, expected for plain text and for code ids that have none. Some ids
    // borrow another grammar: html gives xml and toml gives ini.
    const std::pair<PageFormat, std::optional<QString>> cases[] = {
        {PageFormat::markdown(), "markdown"},
        {PageFormat::json(), "json"},
        {PageFormat::yaml(), "yaml"},
        {PageFormat::text(), std::nullopt},
        {PageFormat::code("html"), "xml"},
        {PageFormat::code("toml"), "ini"},
        {PageFormat::code("actionscript"), "javascript"},
        {PageFormat::code("python"), "python"},
        {PageFormat::code("applescript"), std::nullopt},
        {PageFormat::code("klingon"), std::nullopt},
    };
    for (const auto& [format, language] : cases)
        EXPECT_EQ(highlightLanguage(format), language) << qPrintable(format.id());
    // Modes are looked up by grammar name, not by format id, so "html" finds none although its
    // format resolves to "xml".
    EXPECT_TRUE(highlightMode("json"));
    EXPECT_FALSE(highlightMode("html"));
}

TEST(SourceTextStyle, SizesAndLineHeights)
{
    EXPECT_DOUBLE_EQ(sourceLineHeight(), 13.5 * 1.85);
    const TextStyle source = sourceTextStyle(Qt::red);
    EXPECT_EQ(source.color, QColor(Qt::red));
    // QFontInfo reports whole pixels, so 13.5 may come back as 13 or 14; the tolerance accepts
    // both.
    EXPECT_NEAR(QFontInfo(source.font).pixelSize(), 13.5, 0.6);
    EXPECT_EQ(source.font.families().value(1), "JetBrains Mono");
    EXPECT_TRUE(source.font.families().contains("Noto Sans CJK SC"));
    const TextStyle numbers = lineNumberStyle(Qt::gray, sourceLineHeight());
    // The numbers take the line height of the text, so their smaller font doesn't shift them
    // against the rows.
    EXPECT_DOUBLE_EQ(numbers.lineHeight, sourceLineHeight());
    EXPECT_NEAR(QFontInfo(numbers.font).pixelSize(), 11.5, 0.6);
}

TEST(SourceTextStyle, HighlightThemeFollowsThePalette)
{
    const Palette& light = *Palette::byId("xuan");
    const auto theme = highlightTheme(light, false);
    EXPECT_EQ(theme.value("string").foreground().color(), rgb(0x5F6B34));
    EXPECT_EQ(theme.value("number").foreground().color(), rgb(0x3D6684));
    EXPECT_EQ(theme.value("comment").foreground().color(), light.muted);
    EXPECT_TRUE(theme.value("comment").fontItalic());
    EXPECT_EQ(theme.value("keyword").fontWeight(), int(QFont::DemiBold));
    EXPECT_EQ(theme.value("section").fontWeight(), int(QFont::Bold));
    EXPECT_EQ(theme.value("link").foreground().color(), light.accent);
    const auto dark = highlightTheme(*Palette::byId("moye"), true);
    EXPECT_EQ(dark.value("string").foreground().color(), rgb(0xADB98A));
    EXPECT_EQ(dark.value("symbol").foreground().color(), rgb(0x93B6CF));
}
