/*
 * Builds themes from palettes and checks what is derived from them. Palette::byId supplies the
 * colours and buildTheme turns them, with the font options, into font families, an ink for the
 * accent, colour roles and corner radii. The last test follows a finished theme into Qt's own
 * forms: a QPalette, a style sheet and a QFont. Expected colours are mostly read from the palette
 * itself, so a changed palette value does not break the tests, while fixed numbers pin values
 * particular to a theme.
 */
#include "ui/theme/app_theme.h"
#include "ui/theme/color_math.h"
#include "ui/theme/theme_style.h"

#include <gtest/gtest.h>

using namespace velumo;

namespace {

// As filled in below, the options are the body font choice, a check telling whether a font is
// ready, and the code font.
Theme themeOf(const char* id, const BuildThemeOptions& options = {})
{
    return buildTheme(Palette::byId(QString::fromLatin1(id)), options);
}

// A readiness check that says yes to every font, so downloadable families can be tested without
// fetching them.
bool allReady(const QString&)
{
    return true;
}

} // namespace

TEST(AppThemeTest, Fonts)
{
    const Theme typo = themeOf("typo");
    EXPECT_EQ(typo.fontFamily, QStringLiteral("velumo-EB Garamond"));
    EXPECT_EQ(typo.fontFallback, QStringList{QStringLiteral("PingFang SC")});
    EXPECT_EQ(typo.bodyFont.bodyFamilies, QStringList{QStringLiteral("velumo-EB Garamond")});
    EXPECT_EQ(typo.bodyFont.headingFamilies, QStringList{QStringLiteral("velumo-Cormorant Garamond")});
    EXPECT_EQ(typo.monoFamily, QStringLiteral("JetBrains Mono"));

    // Downloadable fonts count only once ready.
    for (const char* id : {"washi", "hanji-dark"}) {
        const Theme theme = themeOf(id);
        // Without a readiness check the theme names no family of its own, and text is left to the
        // fallback list.
        EXPECT_FALSE(theme.fontFamily) << id;
        EXPECT_EQ(theme.fontFallback, QStringList{QStringLiteral("PingFang SC")}) << id;
        EXPECT_TRUE(theme.bodyFont.bodyFamilies.isEmpty()) << id;
    }
    const Theme washi = themeOf("washi", {QStringLiteral("theme"), allReady, QStringLiteral("jetbrains-mono")});
    EXPECT_EQ(washi.fontFamily, QStringLiteral("velumo-font-zen-kaku-gothic-new"));
    EXPECT_EQ(washi.bodyFont.headingFamilies, QStringList{QStringLiteral("velumo-font-shippori-mincho")});

    // The "system" choice clears the body and heading families, but the interface keeps the
    // theme's family and the code font is chosen separately.
    const Theme system = themeOf("typo", {QStringLiteral("system"), allReady, QStringLiteral("fira-code")});
    EXPECT_TRUE(system.bodyFont.bodyFamilies.isEmpty());
    EXPECT_TRUE(system.bodyFont.headingFamilies.isEmpty());
    EXPECT_EQ(system.monoFamily, QStringLiteral("velumo-font-fira-code"));
    EXPECT_EQ(system.fontFamily, QStringLiteral("velumo-EB Garamond"));

    // A body font picked by its id is named even with a null readiness check, unlike the fonts a
    // theme brings along. It also removes the theme's heading face, so headings do not stay in
    // Cormorant Garamond above a Lora body.
    const Theme chosen = themeOf("typo", {QStringLiteral("lora"), nullptr, QStringLiteral("jetbrains-mono")});
    EXPECT_EQ(chosen.bodyFont.bodyFamilies, QStringList{QStringLiteral("velumo-font-lora")});
    EXPECT_TRUE(chosen.bodyFont.headingFamilies.isEmpty());
}

TEST(AppThemeTest, OnAccentIsTheInkThatStandsOutMore)
{
    // The ink is either #111111 or white, whichever contrasts more with the accent. A dark theme
    // may take either, so the choice cannot be made from the theme's brightness.
    EXPECT_EQ(themeOf("moye").onAccent, rgb(0x111111));
    EXPECT_EQ(themeOf("paper3d-dark").onAccent, rgb(0x111111));
    // White on E6443A reaches only 4.0:1.
    EXPECT_EQ(themeOf("bauhaus-dark").onAccent, rgb(0x111111));
    EXPECT_EQ(themeOf("xuan").onAccent, QColor(Qt::white));
    EXPECT_EQ(themeOf("bauhaus").onAccent, QColor(Qt::white));
    EXPECT_EQ(themeOf("moye").colorScheme.onPrimary, rgb(0x111111));
    // Walks every palette in the table, so a new accent on which neither ink reaches 4.5:1, the
    // usual minimum for normal text, fails here with its id.
    for (const PalettePtr& palette : Palette::all())
        EXPECT_GE(contrastRatio(buildTheme(palette).onAccent, palette->accent), 4.5) << palette->id.toStdString();
}

TEST(AppThemeTest, Roles)
{
    const PalettePtr xuan = Palette::byId(QStringLiteral("xuan"));
    const Theme theme = buildTheme(xuan);
    EXPECT_EQ(theme.palette, xuan);
    EXPECT_FALSE(theme.dark);
    EXPECT_EQ(theme.colorScheme.primary, xuan->accent);
    EXPECT_EQ(theme.colorScheme.surface, xuan->surface);
    EXPECT_EQ(theme.colorScheme.onSurface, xuan->text);
    EXPECT_EQ(theme.colorScheme.outline, xuan->line);
    EXPECT_EQ(theme.scaffoldBackground, xuan->surface);
    EXPECT_EQ(theme.hoverColor, xuan->hover);
    EXPECT_EQ(theme.focusColor, xuan->hover);
    EXPECT_EQ(theme.highlightColor, xuan->highlight);
    // A fully transparent splash leaves hover and highlight as the visible feedback.
    EXPECT_EQ(theme.splashColor.alpha(), 0);
    EXPECT_EQ(theme.selectionColor, withAlpha(xuan->accent, 0.22));
    // Both radii agree with xuan's corner scale of 0.6: 0.6 x 4 is 2.4 and 0.6 x 8 is 4.8.
    EXPECT_DOUBLE_EQ(theme.buttonRadius, 2.4);
    EXPECT_DOUBLE_EQ(theme.popupMenu.radius, 4.8);
    // An unset border colour means no border at all, which the style sheet writes as "border:
    // none".
    EXPECT_FALSE(theme.popupMenu.borderColor);
    EXPECT_EQ(theme.popupMenu.background, xuan->raised);
    EXPECT_EQ(theme.dialogBackground, xuan->raised);
    EXPECT_EQ(theme.switches.thumbOn, QColor(Qt::white));
    EXPECT_EQ(theme.switches.trackOff, xuan->sunken);

    const Theme bauhaus = themeOf("bauhaus");
    // This theme brings its own border, 2 wide, and square corners.
    EXPECT_EQ(bauhaus.popupMenu.borderColor, rgb(0x161616));
    EXPECT_EQ(bauhaus.popupMenu.borderWidth, 2);
    EXPECT_EQ(bauhaus.buttonRadius, 0);

    const Theme moye = themeOf("moye");
    EXPECT_TRUE(moye.dark);
    // In this dark theme the thumb takes the surface colour instead of the white used in xuan.
    EXPECT_EQ(moye.switches.thumbOn, Palette::byId(QStringLiteral("moye"))->surface);
    EXPECT_EQ(moye.deco.pageTexture, PaperTexture::none);
}

TEST(AppThemeTest, QtForm)
{
    const Theme bauhaus = themeOf("bauhaus");
    const QPalette palette = themePalette(bauhaus);
    EXPECT_EQ(palette.color(QPalette::Window), bauhaus.palette->surface);
    EXPECT_EQ(palette.color(QPalette::Text), bauhaus.palette->text);
    EXPECT_EQ(palette.color(QPalette::Highlight), bauhaus.selectionColor);
    EXPECT_EQ(palette.color(QPalette::Disabled, QPalette::Text), bauhaus.palette->muted);

    const QString sheet = themeStyleSheet(bauhaus);
    // Colours are written as decimal channels with alpha from 0 to 255, so the border #161616
    // becomes rgba(22, 22, 22, 255). The match covers the order of the properties too, so
    // reordering them in the sheet fails the test.
    EXPECT_TRUE(sheet.contains(QStringLiteral("QMenu { background: rgba(251, 250, 249, 255); color: rgba(22, 22, 22, 255); "
                                              "border: 2px solid rgba(22, 22, 22, 255); border-radius: 0px; font-size: 13px;")))
        << sheet.toStdString();
    const Theme xuan = themeOf("xuan");
    EXPECT_TRUE(themeStyleSheet(xuan).contains(QStringLiteral("border: none; border-radius: 4.8px;")));
    // Without a compositor: square, with a line; a theme's own border stays.
    EXPECT_TRUE(themeStyleSheet(xuan, false).contains(QStringLiteral("border: 1px solid ") + cssColor(xuan.palette->line)
                                                      + QStringLiteral("; border-radius: 0px;")));
    EXPECT_TRUE(themeStyleSheet(bauhaus, false).contains(QStringLiteral("border: 2px solid rgba(22, 22, 22, 255); border-radius: 0px;")));

    // The base font shows what themeFont replaces: studio puts its own family first and the
    // fallback after it, while xuan names none and leaves "Base" in place.
    QFont base;
    base.setFamily(QStringLiteral("Base"));
    const QFont font = themeFont(themeOf("studio"), base);
    EXPECT_EQ(font.family(), QStringLiteral("velumo-Inter"));
    EXPECT_EQ(font.families(), QStringList({QStringLiteral("velumo-Inter"), QStringLiteral("PingFang SC")}));
    EXPECT_EQ(themeFont(themeOf("xuan"), base).family(), QStringLiteral("Base"));
}
