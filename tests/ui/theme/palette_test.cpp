/*
 * Audits the table of built-in themes and the palettes derived from it. The table tests walk the
 * whole list for pairing, opacity, nesting and agreement with the theme ids of the domain layer.
 * The others cover the derived palettes: one for the title bar, one for selected rows and the
 * blend of two themes. Palettes are handled through shared pointers, and comparing two of them
 * asks whether they are the same record, not whether their colours match; several tests rely on
 * this to tell a palette returned as it is from a copy.
 */
#include "domain/theme_ids.h"
#include "ui/theme/color_math.h"
#include "ui/theme/palette.h"

#include <QSet>
#include <cmath>
#include <gtest/gtest.h>

using namespace velumo;

namespace {

// Shortens the many colour checks below; opaque colours give "#rrggbb" in lower case.
QString hex(const QColor& color)
{
    return colorText(color);
}

} // namespace

// The audit of the table: 26 distinct ids, 13 light and 13 dark, mutual pairs of opposite kinds, 12 opaque
// text colours each, and nested palettes that share their holder's id, pair and text colours.
TEST(PaletteTest, TableIsComplete)
{
    const auto& all = Palette::all();
    // A wrong count ends the test here, before the loops run over an incomplete table.
    ASSERT_EQ(all.size(), 26);
    QSet<QString> ids;
    int dark = 0;
    for (const PalettePtr& palette : all) {
        SCOPED_TRACE(palette->id.toStdString());
        ids.insert(palette->id);
        dark += palette->isDark ? 1 : 0;
        const PalettePtr pair = Palette::byId(palette->pairId);
        // byId answers an unknown id with xuan, so a mistyped pair id would still yield a palette.
        // Comparing the ids exposes that.
        EXPECT_EQ(pair->id, palette->pairId);
        EXPECT_EQ(pair->pairId, palette->id);
        EXPECT_NE(pair->isDark, palette->isDark);
        ASSERT_EQ(palette->textColors.size(), 12);
        for (const QColor& color : palette->textColors)
            EXPECT_EQ(color.alpha(), 255);
        for (const Palette::ColorField& field : Palette::colorFields()) {
            // Validity needs its own check: a default-constructed QColor is invalid but still
            // reports an alpha of 255.
            EXPECT_TRUE(((*palette).*(field.member)).isValid()) << field.name;
            EXPECT_EQ(((*palette).*(field.member)).alpha(), 255) << field.name;
        }
        EXPECT_EQ(palette->selInk.has_value(), palette->id == QLatin1String("bauhaus-dark"));
        for (const PalettePtr& nested : {palette->sidebar, palette->titleBarPalette}) {
            if (!nested)
                continue;
            EXPECT_EQ(nested->id, palette->id);
            EXPECT_EQ(nested->pairId, palette->pairId);
            EXPECT_EQ(nested->textColors, palette->textColors);
            // Nesting is one level deep: a sidebar or title bar palette holds no further palettes
            // and no selection ink.
            EXPECT_FALSE(nested->sidebar || nested->titleBarPalette || nested->selInk);
        }
    }
    // A set drops duplicates, so a size of 26 proves that the ids are distinct.
    EXPECT_EQ(ids.size(), 26);
    EXPECT_EQ(dark, 13);
    // The palettes follow the theme id table, which the settings check themes against.
    ASSERT_EQ(themeIdTable().size(), all.size());
    for (int i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all.at(i)->id, themeIdTable().at(i).id);
        EXPECT_EQ(all.at(i)->isDark, themeIdTable().at(i).isDark);
    }
    // The loop over the fields above sees just what this list names. When a colour is added to
    // Palette, add it to the list and raise this count.
    EXPECT_EQ(Palette::colorFields().size(), 15);
}

TEST(PaletteTest, TableValuesSpotChecks)
{
    const PalettePtr xuan = Palette::byId(QStringLiteral("xuan"));
    EXPECT_EQ(Palette::all().constFirst()->id, QStringLiteral("xuan"));
    EXPECT_EQ(Palette::all().constLast()->id, QStringLiteral("paper3d-dark"));
    EXPECT_EQ(hex(xuan->accent), QStringLiteral("#b63325"));
    EXPECT_EQ(hex(xuan->textColors.at(0)), QStringLiteral("#a64538"));
    EXPECT_EQ(hex(Palette::byId(QStringLiteral("legal-dark"))->textColors.at(10)), QStringLiteral("#ec8cba"));
    EXPECT_EQ(hex(Palette::byId(QStringLiteral("moye"))->textColors.at(0)), QStringLiteral("#f58c7c"));
    EXPECT_EQ(hex(Palette::byId(QStringLiteral("legal"))->textColors.at(0)), QStringLiteral("#a24235"));
    EXPECT_EQ(hex(*Palette::byId(QStringLiteral("bauhaus-dark"))->selInk), QStringLiteral("#0b0b0b"));

    const PalettePtr leather = Palette::byId(QStringLiteral("leather"));
    // The members are optional, so they are checked before being dereferenced. Leather is a light
    // theme with a dark sidebar, which shows that a nested palette may differ in kind from its
    // holder.
    ASSERT_TRUE(leather->sidebar && leather->titleBarPalette);
    EXPECT_TRUE(leather->sidebar->isDark);
    EXPECT_FALSE(leather->isDark);
    EXPECT_EQ(hex(leather->sidebar->text), QStringLiteral("#dbb970"));
    EXPECT_EQ(hex(leather->titleBarPalette->surface), QStringLiteral("#3d2416"));

    int nested = 0;
    for (const PalettePtr& palette : Palette::all())
        nested += (palette->sidebar ? 1 : 0) + (palette->titleBarPalette ? 1 : 0);
    EXPECT_EQ(nested, 11);
}

TEST(PaletteTest, ByIdFallsBackToXuan)
{
    // Ids match by exact case, and an unknown id that ends in "-dark" also leads to the light
    // xuan. The fallback is the table's own record, not a copy.
    for (const QString& id : {QString(), QStringLiteral("system"), QStringLiteral("XUAN"), QStringLiteral("nope-dark")})
        EXPECT_EQ(Palette::byId(id), Palette::byId(QStringLiteral("xuan"))) << id.toStdString();
    EXPECT_EQ(Palette::byId(QStringLiteral("moye"))->id, QStringLiteral("moye"));
}

TEST(PaletteTest, TitleBar)
{
    const PalettePtr xuan = Palette::byId(QStringLiteral("xuan"));
    // titleBar has three outcomes: the palette itself when nothing differs, the nested title bar
    // palette if there is one, or a copy with another paper colour.
    EXPECT_EQ(xuan->titleBar(), xuan);

    const PalettePtr paper3d = Palette::byId(QStringLiteral("paper3d"));
    const PalettePtr bar = paper3d->titleBar();
    EXPECT_NE(bar, paper3d);
    EXPECT_EQ(hex(bar->paper), QStringLiteral("#d4d0cb"));
    EXPECT_EQ(bar->surface, paper3d->surface);
    EXPECT_EQ(bar->id, paper3d->id);

    for (const char* id : {"bauhaus", "legal", "leather"}) {
        const PalettePtr palette = Palette::byId(QString::fromLatin1(id));
        EXPECT_EQ(palette->titleBar(), palette->titleBarPalette) << id;
    }
    // A copy drops the nested palettes.
    const PalettePtr azulejo = Palette::byId(QStringLiteral("azulejo"));
    // Makes sure there is a sidebar to lose; otherwise the last check would prove nothing.
    ASSERT_TRUE(azulejo->sidebar);
    EXPECT_EQ(colorText(azulejo->titleBar()->paper), QStringLiteral("#fcfaf6"));
    EXPECT_FALSE(azulejo->titleBar()->sidebar);
}

// The paper is a page tone under muted text in every theme but the four whose paper is the cover around the
// pages; there muted text stands on the page's darker shade.
TEST(PaletteTest, GroundForMuted)
{
    // Legal and leather are listed without their dark partners, whose paper is used as it is.
    const QStringList covers = {QStringLiteral("azulejo"), QStringLiteral("azulejo-dark"), QStringLiteral("legal"),
                                QStringLiteral("leather")};
    for (const PalettePtr& palette : Palette::all()) {
        const QColor ground = palette->groundForMuted(palette->paper);
        EXPECT_EQ(ground, covers.contains(palette->id) ? palette->codeBg : palette->paper) << palette->id.toStdString();
        // A ratio of 4.5 is the WCAG AA minimum for body text. It holds for the ground the method
        // picks, so muted text should be drawn on that one.
        EXPECT_GE(contrastRatio(palette->muted, ground), 4.5) << palette->id.toStdString();
    }
}

TEST(PaletteTest, OnSel)
{
    for (const PalettePtr& palette : Palette::all()) {
        if (palette->id != QLatin1String("bauhaus-dark")) {
            // Without selection ink the same record comes back, so nothing is allocated or changed
            // for these themes.
            EXPECT_EQ(palette->onSel(), palette) << palette->id.toStdString();
        }
    }
    const PalettePtr dark = Palette::byId(QStringLiteral("bauhaus-dark"));
    const PalettePtr selected = dark->onSel();
    EXPECT_NE(selected, dark);
    // Selected rows put near-black ink on their ground, so the derived palette counts as light
    // although its id still names the dark theme.
    EXPECT_FALSE(selected->isDark);
    EXPECT_EQ(selected->id, dark->id);
    EXPECT_EQ(selected->pairId, dark->pairId);
    for (const QColor& ink : {selected->text, selected->textSecondary, selected->muted, selected->accent})
        EXPECT_EQ(hex(ink), QStringLiteral("#0b0b0b"));
    EXPECT_EQ(selected->highlight, dark->highlight);
    EXPECT_EQ(selected->textColors, dark->textColors);
    EXPECT_FALSE(selected->selInk || selected->sidebar || selected->titleBarPalette);
    // The derived palette has no selection ink of its own, so asking again returns the same record
    // and nested selections do not stack.
    EXPECT_EQ(selected->onSel(), selected);
}

TEST(PaletteTest, Lerp)
{
    const PalettePtr xuan = Palette::byId(QStringLiteral("xuan"));
    const PalettePtr bauhausDark = Palette::byId(QStringLiteral("bauhaus-dark"));
    const PalettePtr leather = Palette::byId(QStringLiteral("leather"));

    // With no target there is nothing to blend, so the palette stays as it is whatever the
    // position.
    EXPECT_EQ(xuan->lerp(nullptr, 0.7), xuan);

    const PalettePtr half = xuan->lerp(bauhausDark, 0.5);
    // Values that cannot be blended, such as the id, the kind, the selection ink and the nested
    // palettes, switch as a whole at 0.5. The colours at that moment are still halfway.
    EXPECT_EQ(half->id, QStringLiteral("bauhaus-dark"));
    EXPECT_TRUE(half->isDark);
    EXPECT_TRUE(half->selInk.has_value());
    const PalettePtr before = xuan->lerp(bauhausDark, 0.49);
    EXPECT_EQ(before->id, QStringLiteral("xuan"));
    EXPECT_FALSE(before->isDark);
    EXPECT_FALSE(before->selInk.has_value());

    EXPECT_EQ(xuan->lerp(leather, 0.5)->sidebar, leather->sidebar);
    EXPECT_EQ(leather->lerp(xuan, 0.49)->titleBarPalette, leather->titleBarPalette);
    // NaN fails every comparison, so it does not count as being below 0.5 and the target's values
    // are taken.
    EXPECT_EQ(xuan->lerp(leather, std::nan(""))->id, QStringLiteral("leather"));

    // Colours blend channel by channel: F9F5EE and 0F0F0F at 0.5.
    EXPECT_EQ(hex(half->surface), hex(lerpColor(xuan->surface, bauhausDark->surface, 0.5)));
    // (249 + 15) / 2 = 132 = 0x84, (245 + 15) / 2 = 130 = 0x82, and (238 + 15) / 2 = 126.5,
    // rounded up to 127 = 0x7F.
    EXPECT_EQ(half->surface, QColor(0x84, 0x82, 0x7F));
    EXPECT_EQ(xuan->lerp(bauhausDark, 0)->accent, xuan->accent);
    EXPECT_EQ(xuan->lerp(bauhausDark, 1)->accent, bauhausDark->accent);
    EXPECT_EQ(half->textColors.at(3), lerpColor(xuan->textColors.at(3), bauhausDark->textColors.at(3), 0.5));
}
