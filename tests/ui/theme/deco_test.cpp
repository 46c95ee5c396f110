/*
 * Checks the decoration that belongs to each palette: paper textures, seals, ruled lines,
 * headings, corner radii and popup shadows. Deco::forPalette looks a row up by the palette's id,
 * so a dark variant shares the row of its base theme and then adjusts it, and an id without a row
 * gets defaults. The later tests take the resulting Deco further, scaling radii with r and
 * combining it with palette colours in popupShadow.
 */
#include "ui/theme/color_math.h"
#include "ui/theme/deco.h"
#include "ui/theme/palette.h"

#include <gtest/gtest.h>

using namespace velumo;

namespace {

Deco decoOf(const char* id)
{
    return Deco::forPalette(*Palette::byId(QString::fromLatin1(id)));
}

// A palette the table does not hold, for base ids without a row.
PalettePtr paletteWithId(const QString& id)
{
    // Works on a copy because palettes from the table are shared; changing the id there would
    // affect every other user of xuan. The remaining colours stay valid, so only the lookup by id
    // differs.
    auto palette = std::make_shared<Palette>(*Palette::byId(QStringLiteral("xuan")));
    palette->id = id;
    return palette;
}

} // namespace

TEST(DecoTest, DarkVariantsKeepOrDropTheirPaper)
{
    const Deco moye = decoOf("moye");
    EXPECT_EQ(moye.pageTexture, PaperTexture::none);
    // The flag and the texture are separate: moye keeps its paper in the dark, yet its page has no
    // texture to keep.
    EXPECT_TRUE(moye.keepPaperInDark);
    EXPECT_EQ(moye.sealGlyph, QStringLiteral("纸"));
    EXPECT_TRUE(moye.framed);
    EXPECT_EQ(decoOf("xuan").pageTexture, PaperTexture::grain);
    EXPECT_FALSE(decoOf("xuan").keepPaperInDark);

    // washi-dark and typo-dark still show their paper, while hanji-dark loses the long fibre that
    // hanji has. Dropping the paper leaves the rest of the row alone, so the radius scale stays
    // 1.6.
    EXPECT_EQ(decoOf("washi-dark").pageTexture, PaperTexture::fiber);
    EXPECT_EQ(decoOf("typo-dark").pageTexture, PaperTexture::laid);
    EXPECT_EQ(decoOf("hanji-dark").pageTexture, PaperTexture::none);
    EXPECT_EQ(decoOf("hanji-dark").radiusScale, 1.6);
    EXPECT_EQ(decoOf("hanji").pageTexture, PaperTexture::longFiber);

    // The dark sidebar of a light theme shares the holder's id and so its row.
    const PalettePtr leather = Palette::byId(QStringLiteral("leather"));
    const Deco sidebar = Deco::forPalette(*leather->sidebar);
    EXPECT_TRUE(sidebar.leather);
    EXPECT_EQ(sidebar.sidebarTexture, PaperTexture::leather);
}

TEST(DecoTest, UnknownBaseGivesTheDefaultRow)
{
    // The id with the dark suffix must end at the same defaults, so removing the suffix does not
    // turn an unknown theme into a known one.
    for (const char* id : {"unknown", "unknown-dark"}) {
        const Deco deco = Deco::forPalette(*paletteWithId(QString::fromLatin1(id)));
        EXPECT_EQ(deco.radiusScale, 1) << id;
        EXPECT_EQ(deco.pageTexture, PaperTexture::none) << id;
        // Unset rather than an empty string: without a glyph there is no seal.
        EXPECT_FALSE(deco.sealGlyph) << id;
        EXPECT_TRUE(deco.titleBarRule) << id;
        EXPECT_EQ(deco.sidePadding, 40) << id;
        EXPECT_EQ(deco.heading.h1Weight, 600) << id;
        EXPECT_FALSE(deco.ruled) << id;
    }
}

TEST(DecoTest, RowsSpotChecks)
{
    const Deco gaozhi = decoOf("gaozhi-dark");
    // The ruling is optional and is dereferenced right below, so the test has to stop here when it
    // is absent.
    ASSERT_TRUE(gaozhi.ruled);
    EXPECT_EQ(gaozhi.ruled->spacing, 26);
    EXPECT_EQ(colorText(gaozhi.ruled->lineLight), QStringLiteral("#4742926b"));
    EXPECT_EQ(colorText(*gaozhi.ruled->gridDark), QStringLiteral("#10dddfd8"));
    // Parts of a ruling are optional as well: gaozhi has a grid but no margin line, whereas legal
    // has a margin line.
    EXPECT_FALSE(gaozhi.ruled->marginLight);
    EXPECT_EQ(gaozhi.pageSelect, SelectStyle::bookmark);
    EXPECT_EQ(gaozhi.heading.h1LetterSpacing, 0.06);

    const Deco legal = decoOf("legal");
    ASSERT_TRUE(legal.ruled);
    EXPECT_EQ(colorText(*legal.ruled->marginDark), QStringLiteral("#b3b5494e"));
    // The left padding is set apart from the side padding, which other rows give as one number for
    // the page.
    EXPECT_EQ(legal.leftPadding, 68.0);
    EXPECT_EQ(legal.sidebarTexture, PaperTexture::cardboard);

    const Deco washi = decoOf("washi");
    EXPECT_TRUE(washi.sealFilled);
    EXPECT_EQ(colorText(*washi.sealColor), QStringLiteral("#c13f29"));
    EXPECT_EQ(washi.folderSelect, SelectStyle::text);

    const Deco typo = decoOf("typo");
    EXPECT_EQ(typo.heading.h1Ornament, QStringLiteral("\u2766"));
    EXPECT_TRUE(typo.heading.h2Italic && typo.heading.h1Centered && typo.heading.dropCap);

    const Deco bauhaus = decoOf("bauhaus");
    EXPECT_EQ(bauhaus.borderWidth, 2);
    EXPECT_TRUE(bauhaus.hardEdges && bauhaus.boldControls);
    EXPECT_EQ(colorText(*bauhaus.heading.h2Band), QStringLiteral("#cc2823"));
    EXPECT_EQ(bauhaus.heading.h2Weight, 500);

    EXPECT_TRUE(decoOf("azulejo").tileBand);
    EXPECT_TRUE(decoOf("paper3d-dark").sheets);
    EXPECT_EQ(decoOf("nordic").sidePadding, 56);
    EXPECT_EQ(decoOf("studio").checkStyle, CheckStyle::round);
    EXPECT_EQ(decoOf("studio").linkStyle, LinkStyle::underline);
    EXPECT_TRUE(decoOf("studio").pillTags);
    EXPECT_FALSE(decoOf("hanji").titleBarRule);

    // The text is the type's name, a dot and the value's name. Anything that compares or stores
    // these strings depends on the exact spelling, so renaming an enumerator changes them.
    EXPECT_EQ(enumText(PaperTexture::longFiber), QStringLiteral("PaperTexture.longFiber"));
    EXPECT_EQ(enumText(SelectStyle::bookmark), QStringLiteral("SelectStyle.bookmark"));
    EXPECT_EQ(enumText(CheckStyle::square), QStringLiteral("CheckStyle.square"));
    EXPECT_EQ(enumText(LinkStyle::wavy), QStringLiteral("LinkStyle.wavy"));
}

TEST(DecoTest, RadiusAndPopupShadow)
{
    // r multiplies a base radius by the theme's scale: 8 x 0.6 is 4.8, 8 x 0 stays square and 8 x
    // 1.6 is 12.8.
    EXPECT_DOUBLE_EQ(decoOf("xuan").r(8), 4.8);
    EXPECT_DOUBLE_EQ(decoOf("bauhaus").r(8), 0);
    EXPECT_DOUBLE_EQ(decoOf("hanji").r(8), 12.8);

    const PalettePtr bauhaus = Palette::byId(QStringLiteral("bauhaus"));
    const PalettePtr bauhausDark = Palette::byId(QStringLiteral("bauhaus-dark"));
    // The hard-edged theme throws an unblurred, opaque shadow 6 to the right and 6 down. Its
    // colour comes from the palette passed in, dark ink in the light variant and the red accent in
    // the dark one, so the palette must belong to the same theme as the Deco.
    EXPECT_EQ(decoOf("bauhaus").popupShadow(*bauhaus), QList<BoxShadow>({{rgb(0x161616), QPointF(6, 6), 0}}));
    EXPECT_EQ(decoOf("bauhaus-dark").popupShadow(*bauhausDark), QList<BoxShadow>({{rgb(0xE6443A), QPointF(6, 6), 0}}));

    const PalettePtr xuan = Palette::byId(QStringLiteral("xuan"));
    const PalettePtr moye = Palette::byId(QStringLiteral("moye"));
    // Other themes get a soft black shadow, 16 down with a blur of 40. Its opacity rises from 0.14
    // to 0.45 on a dark palette, where a faint shadow would hardly show.
    EXPECT_EQ(decoOf("xuan").popupShadow(*xuan), QList<BoxShadow>({{withAlpha(Qt::black, 0.14), QPointF(0, 16), 40}}));
    EXPECT_EQ(decoOf("moye").popupShadow(*moye), QList<BoxShadow>({{withAlpha(Qt::black, 0.45), QPointF(0, 16), 40}}));
}
