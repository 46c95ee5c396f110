/*
 * Measures, for every palette, the contrast of the menu bar's text on its resting, hovered and
 * pressed colours, and checks that the style sheet holds the text colour.
 */
#include "ui/theme/theme_style.h"

#include "ui/theme/color_math.h"

#include <gtest/gtest.h>

using namespace velumo;

TEST(ThemeStyle, menuBarTextIsReadableOnItsBandInEveryTheme)
{
    for (const PalettePtr& palette : Palette::all()) {
        const MenuBarColors colors = menuBarColors(*palette);
        EXPECT_EQ(colors.background, palette->titleBar()->paper) << palette->id.toStdString();
        EXPECT_GE(contrastRatio(colors.text, colors.background), 4.5) << palette->id.toStdString();
        // Hover is held to the lower ratio of 3.0.
        EXPECT_GE(contrastRatio(colors.text, colors.hover), 3.0) << palette->id.toStdString();
        EXPECT_GE(contrastRatio(colors.pressedText, colors.pressed), 4.5) << palette->id.toStdString();
        EXPECT_TRUE(menuBarStyleSheet(*palette).contains(QStringLiteral("color: ") + cssColor(colors.text)))
            << palette->id.toStdString();
    }
}
