/*
 * Fixes how a stored style name and a palette turn into the colours, outlines and margins of the
 * trash, without a window or a painter. A name gives a style, and the style with a palette gives
 * the backgrounds, cards, sheets and read-only bar. A palette with a grid overrides the style,
 * while some others replace just the paper colours.
 */
#include "ui/trash/trash_look.h"

#include "l10n/l.h"
#include "ui/theme/color_math.h"
#include "ui/theme/palette.h"

#include <gtest/gtest.h>

namespace velumo {
namespace {

TEST(TrashLook, StoredNamesAndLabels)
{
    // The last three cases show the fallback: an empty name, one with a capital letter and an
    // unknown one give dim, so names are matched exactly.
    const struct {
        const char* name;
        TrashStyle style;
    } cases[] = {{"dim", TrashStyle::dim},          {"dashed", TrashStyle::dashed}, {"striped", TrashStyle::striped},
                 {"", TrashStyle::dim},             {"Dashed", TrashStyle::dim},    {"grid", TrashStyle::dim}};
    for (const auto& c : cases)
        EXPECT_EQ(trashStyleOf(QString::fromLatin1(c.name)), c.style) << c.name;
    // The name written for a style has to read back as that style, otherwise a saved choice would
    // turn into another one.
    for (const TrashStyle style : trashStyles())
        EXPECT_EQ(trashStyleOf(trashStyleName(style)), style);
    EXPECT_EQ(trashStyleLabel(TrashStyle::dashed, L::forLanguage(QStringLiteral("en"))), QStringLiteral("Dashed tray"));
    EXPECT_EQ(trashStyleLabel(TrashStyle::striped, L::forLanguage(QStringLiteral("zh"))), QStringLiteral("斜纹底"));
}

TEST(TrashLook, OnlyTheGridThemeHasTheGridAndItReplacesEveryStyle)
{
    const PalettePtr light = Palette::byId(QStringLiteral("bauhaus"));
    const PalettePtr dark = Palette::byId(QStringLiteral("bauhaus-dark"));
    const PalettePtr other = Palette::byId(QStringLiteral("xuan"));
    // Asserted and not just expected, because both grids are dereferenced below.
    ASSERT_TRUE(trashGridOf(*light) && trashGridOf(*dark));
    EXPECT_FALSE(trashGridOf(*other));
    EXPECT_EQ(trashGridOf(*light)->accent, rgb(0x2350B0));
    EXPECT_EQ(trashGridOf(*dark)->paper, rgb(0x141414));

    // The expected values are the same literals for each style, so a style that still had an
    // influence on the grid look would fail here.
    for (const TrashStyle style : trashStyles()) {
        const TrashBackground list = trashBackground(style, *light);
        EXPECT_EQ(list.fill, rgb(0xEDEBE6));
        EXPECT_EQ(list.grid, rgb(0xE0DDD6));
        // With true the background is the one behind the preview, which has no grid lines.
        EXPECT_EQ(trashBackground(style, *light, true).grid, std::nullopt);
        EXPECT_FALSE(trashSheet(style, *light));
        // The two flags are hovered and selected, in this order.
        const TrashCardLook idle = trashCardLook(style, *light, false, false);
        EXPECT_EQ(idle.radius, 0);
        EXPECT_EQ(idle.bar, rgb(0x2350B0));
        // Qt's order is left, top, right, bottom: 12 at the sides, nothing above and 8 below.
        EXPECT_EQ(idle.margins, QMargins(12, 0, 12, 8));
    }
    // A selected card of the light grid takes the selection ink (or the text colour) for its bar.
    EXPECT_EQ(trashCardLook(TrashStyle::dim, *light, false, true).bar, light->selInk.value_or(light->text));
    EXPECT_EQ(trashCardLook(TrashStyle::dim, *dark, false, true).bar, rgb(0x5B8BEF));
}

TEST(TrashLook, StylesOfOtherThemes)
{
    const Palette& p = *Palette::byId(QStringLiteral("xuan"));
    // Backgrounds of the list and behind the preview.
    EXPECT_EQ(trashBackground(TrashStyle::dim, p).fill, p.sunken);
    // The dim style uses two colours, sunken for the list and paper behind the preview.
    EXPECT_EQ(trashBackground(TrashStyle::dim, p, true).fill, p.paper);
    EXPECT_EQ(trashBackground(TrashStyle::dashed, p).fill, p.paper);
    const TrashBackground striped = trashBackground(TrashStyle::striped, p, true);
    EXPECT_EQ(striped.fill, p.surface);
    EXPECT_EQ(striped.stripes, withAlpha(p.text, 0.05));

    // Cards: idle, hovered and selected.
    EXPECT_EQ(trashCardLook(TrashStyle::dim, p, false, false).fill.alpha(), 0);
    EXPECT_EQ(trashCardLook(TrashStyle::dim, p, true, false).fill, withAlpha(p.surface, 0.55));
    const TrashCardLook dashedIdle = trashCardLook(TrashStyle::dashed, p, false, false);
    EXPECT_TRUE(dashedIdle.dashedOutline);
    EXPECT_EQ(dashedIdle.outline, withAlpha(p.muted, 0.4));
    // With both flags set, selection wins over hover: the outline turns solid and takes the
    // accent.
    const TrashCardLook dashedSelected = trashCardLook(TrashStyle::dashed, p, true, true);
    EXPECT_FALSE(dashedSelected.dashedOutline);
    EXPECT_EQ(dashedSelected.outline, p.accent);
    EXPECT_EQ(dashedSelected.fill, p.surface);
    EXPECT_EQ(trashCardLook(TrashStyle::striped, p, true, false).fill, withAlpha(p.highlight, 0.5));

    // Sheets: none for dim, a dashed tray and a solid one.
    EXPECT_FALSE(trashSheet(TrashStyle::dim, p));
    // A sheet is optional, and the dashed and striped styles have one, so it is dereferenced
    // directly here.
    EXPECT_TRUE(trashSheet(TrashStyle::dashed, p)->dashed);
    EXPECT_FALSE(trashSheet(TrashStyle::striped, p)->dashed);
    EXPECT_EQ(trashSheet(TrashStyle::striped, p)->strokeWidth, 2);

    // The read-only bar speaks in the accent only when striped.
    EXPECT_EQ(trashReadOnlyBarLook(TrashStyle::striped, p).message, p.accent);
    EXPECT_EQ(trashReadOnlyBarLook(TrashStyle::dim, p).message, p.muted);
    EXPECT_EQ(trashReadOnlyBarLook(TrashStyle::dashed, p).fill, p.paper);
}

// Where the paper and the sunken colour are the cover around the pages, the muted texts of the trash stand
// on the page's darker shade instead.
TEST(TrashLook, CoverPapersGiveWayToThePageShade)
{
    // In xuan the dim style has sunken for the list and paper behind the preview; in these
    // palettes both give way to codeBg, as do the dashed list and the dim read-only bar.
    for (const char* id : {"azulejo", "legal", "leather"}) {
        const Palette& p = *Palette::byId(QString::fromLatin1(id));
        EXPECT_EQ(trashBackground(TrashStyle::dim, p).fill, p.codeBg) << id;
        EXPECT_EQ(trashBackground(TrashStyle::dim, p, true).fill, p.codeBg) << id;
        EXPECT_EQ(trashBackground(TrashStyle::dashed, p).fill, p.codeBg) << id;
        EXPECT_EQ(trashReadOnlyBarLook(TrashStyle::dim, p).fill, p.codeBg) << id;
    }
}

} // namespace
} // namespace velumo
