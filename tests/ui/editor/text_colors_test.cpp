/*
 * Checks text colors from stored hex to screen: presets are swapped for the palette's shades,
 * other hex values are shown as written, and typed text is brought into one stored form.
 */
#include "ui/editor/text_colors.h"

#include "l10n/l.h"
#include "support/qt_print.h"
#include "ui/theme/color_math.h"

#include <gtest/gtest.h>

using namespace velumo;

TEST(TextColors, PresetsAreStoredFixedAndShownThroughTheTheme)
{
    // Presets and palette colors are matched by index, so both lists must keep the same order; the
    // loop below covers all twelve in two palettes.
    ASSERT_EQ(textColorPresets().size(), 12);
    EXPECT_EQ(textColorPresets().first().hex, "#ba3728");
    EXPECT_EQ(textColorPresets().last().name, "gray");
    for (const QString& id : {QStringLiteral("xuan"), QStringLiteral("moye")}) {
        const PalettePtr palette = Palette::byId(id);
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(displayColor(textColorPresets().at(i).hex, *palette), palette->textColors.at(i));
    }
    const Palette& palette = *Palette::byId("xuan");
    EXPECT_EQ(displayColor("#BA3728", palette), palette.textColors.at(0));

    // Three digits are doubled, so #abc is AABBCC; eight digits start with alpha. Color names and
    // other lengths give no color.
    const std::pair<const char*, std::optional<QColor>> cases[] = {
        {"#abc", rgb(0xAABBCC)},
        {"#A1B2C3", rgb(0xA1B2C3)},
        {"#80ff0000", argb(0x80FF0000)},
        {"red", std::nullopt},
        {"#abcd", std::nullopt},
        {"#ggg", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [stored, shown] : cases)
        EXPECT_EQ(displayColor(stored, palette), shown) << stored;
}

TEST(TextColors, HexTexts)
{
    // Typed text may have blanks around it and lack the "#"; the result is lower case with six
    // digits.
    const std::pair<const char*, std::optional<QString>> cases[] = {
        {" ABC ", "#aabbcc"}, {"a1b2c3", "#a1b2c3"}, {"#A1B2C3", "#a1b2c3"}, {"#abcd", std::nullopt},
        {"xyz", std::nullopt}, {"", std::nullopt},        {"#abc\n", "#aabbcc"}, {"##abc", std::nullopt},
    };
    for (const auto& [text, parsed] : cases)
        EXPECT_EQ(parseHexColor(text), parsed) << text;
    EXPECT_EQ(hexOf(rgb(0x00FF0A)), "#00ff0a");
    // Alpha is dropped: 10 goes, 203040 stays.
    EXPECT_EQ(hexOf(argb(0x10203040)), "#203040");
}

TEST(TextColors, NamesInBothLanguages)
{
    const L& en = lookupL(QLocale(QLocale::English));
    const L& zh = lookupL(QLocale(QLocale::Chinese));
    EXPECT_EQ(colorName(en, "red"), "Vermilion");
    EXPECT_EQ(colorName(zh, "red"), QString::fromUtf8("朱砂"));
    EXPECT_EQ(colorName(en, "blue"), "Indigo");
    // Unknown names fall back to gray.
    EXPECT_EQ(colorName(en, "mauve"), "Gray");
    EXPECT_EQ(colorName(zh, "mauve"), QString::fromUtf8("灰"));
}
