/*
 * Pins the colour arithmetic and the folder colours built on it to exact values. The arithmetic
 * covers luminance, contrast, HSL conversion and hex text; folderColor takes a palette and a
 * colour name and answers with a shade that stands out on that palette's surface. If tests from
 * both groups fail together, start with the arithmetic, since the folder checks are measured with
 * it. Palettes come by id from the shared table, so an edit to a theme's surface can move an
 * expected hex value here.
 */
#include "l10n/l.h"
#include "ui/theme/color_math.h"
#include "ui/theme/folder_color.h"
#include "ui/theme/palette.h"

#include <gtest/gtest.h>

using namespace velumo;

TEST(ColorMathTest, LuminanceAndContrast)
{
    EXPECT_NEAR(relativeLuminance(rgb(0xEA8470)), 0.352, 0.001);
    EXPECT_NEAR(relativeLuminance(rgb(0xE6443A)), 0.213, 0.001);
    EXPECT_NEAR(relativeLuminance(rgb(0x866B52)), 0.16, 0.005);
    EXPECT_DOUBLE_EQ(relativeLuminance(Qt::white), 1.0);
    EXPECT_DOUBLE_EQ(relativeLuminance(Qt::black), 0.0);
    // The ratio is (lighter + 0.05) / (darker + 0.05), so black and white give 1.05 / 0.05 = 21 in
    // either argument order, and equal colours give 1.
    EXPECT_DOUBLE_EQ(contrastRatio(Qt::black, Qt::white), 21.0);
    EXPECT_DOUBLE_EQ(contrastRatio(Qt::white, Qt::black), 21.0);
    EXPECT_DOUBLE_EQ(contrastRatio(rgb(0x123456), rgb(0x123456)), 1.0);
}

TEST(ColorMathTest, HslRoundTripsEveryTableColour)
{
    for (const PalettePtr& palette : Palette::all()) {
        for (const Palette::ColorField& field : Palette::colorFields()) {
            const QColor color = (*palette).*(field.member);
            // The comparison is exact: the HSL form has to keep enough precision for each channel
            // to round back to the value it came from.
            EXPECT_EQ(HslColor::fromColor(color).toColor(), color) << palette->id.toStdString() << " " << field.name;
        }
    }
    const HslColor red = HslColor::fromColor(rgb(0xFF0000));
    EXPECT_DOUBLE_EQ(red.hue, 0);
    EXPECT_DOUBLE_EQ(red.saturation, 1);
    EXPECT_DOUBLE_EQ(red.lightness, 0.5);
    EXPECT_DOUBLE_EQ(HslColor::fromColor(rgb(0x0000FF)).hue, 240);
    // Hue 120 at lightness 0.25 puts 0.5 into green and 0 into red and blue; 0.5 × 255 = 127.5
    // rounds up to 128, and so does the alpha.
    EXPECT_EQ((HslColor{120, 1, 0.25, 0.5}).toColor(), QColor(0, 128, 0, 128));
}

TEST(ColorMathTest, ColorText)
{
    EXPECT_EQ(colorText(rgb(0x0B0B0B)), QStringLiteral("#0b0b0b"));
    EXPECT_EQ(colorText(argb(0x4742926B)), QStringLiteral("#4742926b"));
    // Alpha leads the hex text and is left out for opaque colours: 0.22 × 255 = 56.1, rounded to
    // 56 = 0x38.
    EXPECT_EQ(colorText(withAlpha(rgb(0xB63325), 0.22)), QStringLiteral("#38b63325"));
}

TEST(FolderColorTest, ContrastSearch)
{
    const PalettePtr bauhaus = Palette::byId(QStringLiteral("bauhaus"));
    // C99A00 darkened three steps of 0.02 lightness reaches contrast 3 with F7F5F1.
    const QColor yellow = folderColor(*bauhaus, QStringLiteral("yellow"));
    EXPECT_EQ(colorText(yellow), QStringLiteral("#aa8300"));
    EXPECT_GE(contrastRatio(yellow, bauhaus->surface), 3.0);
    // Only lightness moves in the search, but rounding to whole channels shifts the hue slightly,
    // from about 45.97 to 46.24 degrees, hence the tolerance.
    EXPECT_NEAR(HslColor::fromColor(yellow).hue, HslColor::fromColor(rgb(0xC99A00)).hue, 0.5);

    // Already contrasting colours stay as they are.
    EXPECT_EQ(colorText(folderColor(*bauhaus, QStringLiteral("blue"))), QStringLiteral("#1f4fa8"));
    EXPECT_EQ(colorText(folderColor(*Palette::byId(QStringLiteral("moye")), QStringLiteral("red"))), QStringLiteral("#e7766a"));
}

TEST(FolderColorTest, TableBySurfaceNotByKind)
{
    // The light "legal" theme's sidebar is dark (866B52): the dark table, lightened.
    const PalettePtr sidebar = Palette::byId(QStringLiteral("legal"))->sidebar;
    const std::pair<const char*, const char*> cases[] = {
        {"red", "#f4bfb9"},  {"orange", "#f2c191"}, {"yellow", "#e4c963"}, {"green", "#afd6ab"},
        {"blue", "#b0ceeb"}, {"purple", "#dac7eb"}, {"pink", "#f5b9db"},
    };
    for (const auto& [name, expected] : cases) {
        // The sidebar palette is passed, not the theme that holds it, because the choice of table
        // and the contrast search depend on the surface of the palette given.
        const QColor color = folderColor(*sidebar, QString::fromLatin1(name));
        EXPECT_EQ(colorText(color), QString::fromLatin1(expected)) << name;
        EXPECT_GE(contrastRatio(color, sidebar->surface), 3.0) << name;
    }
    // Theme rows: bauhaus-dark uses the bauhaus dark row, studio the studio light row, hanji-dark the default.
    EXPECT_EQ(colorText(folderColor(*Palette::byId(QStringLiteral("bauhaus-dark")), QStringLiteral("green"))),
              QStringLiteral("#3fae6a"));
    EXPECT_EQ(colorText(folderColor(*Palette::byId(QStringLiteral("studio")), QStringLiteral("blue"))),
              QStringLiteral("#0066d5"));
    EXPECT_EQ(colorText(folderColor(*Palette::byId(QStringLiteral("hanji-dark")), QStringLiteral("blue"))),
              QStringLiteral("#6fa6db"));
}

TEST(FolderColorTest, UnknownNameUsesMuted)
{
    const PalettePtr xuan = Palette::byId(QStringLiteral("xuan"));
    EXPECT_EQ(folderColor(*xuan, QStringLiteral("gray")), xuan->muted);
    EXPECT_EQ(folderColor(*xuan, QString()), xuan->muted);
}

TEST(FolderColorTest, Names)
{
    EXPECT_EQ(folderColorName(L::forLanguage(QStringLiteral("en")), QStringLiteral("red")), QStringLiteral("Red"));
    EXPECT_EQ(folderColorName(L::forLanguage(QStringLiteral("zh")), QStringLiteral("green")), QStringLiteral("绿"));
    // The label of an unknown name falls back to pink, while its colour falls back to muted as
    // tested above.
    EXPECT_EQ(folderColorName(L::forLanguage(QStringLiteral("en")), QStringLiteral("gray")), QStringLiteral("Pink"));
    EXPECT_EQ(folderColorName(L::forLanguage(QStringLiteral("zh")), QStringLiteral("gray")), QStringLiteral("粉"));
    EXPECT_EQ(folderColorNames().size(), 7);
}
