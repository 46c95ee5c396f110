/*
 * Checks the names, colours and painting of the source papers without opening a window. Expected
 * colours are mixed from the palette with lerpColor, and painting goes into small images whose
 * pixels are read back.
 */
#include "ui/editor/source_paper.h"

#include "support/qt_print.h"
#include "ui/theme/color_math.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace velumo;

TEST(SourcePaper, NamesAndUnknownSettings)
{
    for (const SourcePaper paper : sourcePapers())
        EXPECT_EQ(sourcePaperOf(sourcePaperName(paper)), paper);
    EXPECT_EQ(sourcePaperOf(""), SourcePaper::tray);
    // Names are matched by case, and one that is not known falls back to tray.
    EXPECT_EQ(sourcePaperOf("Ruled"), SourcePaper::tray);
    EXPECT_EQ(sourcePaperOf("ruled"), SourcePaper::ruled);
}

TEST(SourcePaper, ColoursOfLightAndDarkPalettes)
{
    const Palette& light = *Palette::byId("xuan");
    const PaperColors colors(light, false);
    EXPECT_EQ(colors.ruleLine, lerpColor(light.surface, light.muted, 0.2));
    EXPECT_EQ(colors.tray, lerpColor(light.paper, light.sunken, 0.7));
    EXPECT_EQ(colors.well, lerpColor(light.sunken, light.surface, 0.55));
    EXPECT_EQ(colors.insetShade, argb(0x29463220));
    // An assert, because at(1) below needs a second shadow to exist.
    ASSERT_EQ(colors.sheetShadows.size(), 2);
    EXPECT_EQ(colors.sheetShadows.at(1).blurRadius, 18);

    const Palette& dark = *Palette::byId("moye");
    const PaperColors night(dark, true);
    EXPECT_EQ(night.marginLine, lerpColor(dark.surface, dark.accent, 0.3));
    EXPECT_EQ(night.tray, dark.paper);
    EXPECT_EQ(night.sheetShadows.at(0).color, argb(0x80000000));
}

TEST(SourcePaper, RulesLieOnRowBoundariesAndScrollWithThem)
{
    // The arguments are scroll, pitch and top padding. Boundaries lie at padding - scroll plus or
    // minus whole pitches, and the first one inside the view counts: 32 - 25 = 7, 32 - 10 = 22,
    // and 32 - 40 + 25 = 17.
    EXPECT_DOUBLE_EQ(firstRuleY(0, 25, 32), 7);
    EXPECT_DOUBLE_EQ(firstRuleY(10, 25, 32), 22);
    EXPECT_DOUBLE_EQ(firstRuleY(40, 25, 32), 17);

    QImage image(20, 80, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintRules(painter, QRectF(0, 0, 20, 80), 10, 25, 32, Qt::black);
    painter.end();
    QList<int> ruled;
    for (int y = 0; y < image.height(); ++y) {
        if (image.pixelColor(10, y) == QColor(Qt::black))
            ruled.append(y);
    }
    // From 22 in steps of 25; the next would be 97, below the 80 px image.
    EXPECT_EQ(ruled, QList<int>({22, 47, 72}));
}

TEST(SourcePaper, DashedLineAndGlyphs)
{
    QImage image(3, 14, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintDashedVLine(painter, QRectF(0, 0, 1, 14), Qt::black);
    painter.end();
    QString dashes;
    for (int y = 0; y < 14; ++y)
        dashes += image.pixelColor(0, y) == QColor(Qt::black) ? QLatin1Char('#') : QLatin1Char('.');
    // Three pixels on and three off, with the last dash cut short by the end of the line.
    EXPECT_EQ(dashes, "###...###...##");

    // The well's glyph is filled, the ruled one only stroked.
    for (const auto& [paper, filled] : {std::pair{SourcePaper::ruled, false}, std::pair{SourcePaper::well, true}}) {
        QImage glyph(16, 12, QImage::Format_ARGB32);
        glyph.fill(Qt::transparent);
        QPainter p(&glyph);
        paintPaperGlyph(p, QSizeF(16, 12), paper, Qt::black, Qt::white);
        p.end();
        // The image starts transparent, so alpha alone tells painted from bare: the centre shows
        // the fill, the corner the outline.
        EXPECT_EQ(glyph.pixelColor(8, 5).alpha() > 0, filled) << sourcePaperName(paper).toStdString();
        EXPECT_EQ(glyph.pixelColor(0, 0).alpha(), 255);
    }
}
