/*
 * Checks the drawing helpers of the trash in two ways: dashes and borders are measured as paths,
 * while grid, stripes and glyphs are painted into small images and read back pixel by pixel. In
 * the pixel tests an inner scope ends the painter before the image is read.
 */
#include "ui/trash/trash_painters.h"

#include "ui/theme/palette.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace velumo {
namespace {

// The dashes of one contour, as (start, end) distances along it.
QList<std::pair<double, double>> dashesAlong(const QPainterPath& dashes, const QPointF& origin)
{
    // The distance is the straight one from the origin, which equals the distance along the
    // contour only on a straight line that starts there. The corner case below is therefore
    // checked by other means.
    QList<std::pair<double, double>> spans;
    for (const QPolygonF& dash : dashes.toSubpathPolygons())
        spans << std::pair{QLineF(origin, dash.first()).length(), QLineF(origin, dash.last()).length()};
    return spans;
}

TEST(TrashPainters, DashesAreFourOnThreeOffAndTheLastIsCut)
{
    struct Case {
        double length;
        QList<std::pair<double, double>> dashes;
    };
    // Dashes start every 7 px, at 0, 7 and 14. A length of 18 just completes the third one, and a
    // length of 6 stops between 4 and 7, which leaves a single dash.
    const QList<Case> cases{
        {18, {{0, 4}, {7, 11}, {14, 18}}},
        {16, {{0, 4}, {7, 11}, {14, 16}}},   // the last dash cut at the end
        {6, {{0, 4}}},                       // ends inside a gap
    };
    for (const Case& c : cases) {
        QPainterPath line;
        line.moveTo(0, 0);
        line.lineTo(c.length, 0);
        const auto spans = dashesAlong(dashedPath(line), QPointF(0, 0));
        // The loop indexes both lists with one counter, so their sizes must agree first.
        ASSERT_EQ(spans.size(), c.dashes.size()) << c.length;
        for (qsizetype i = 0; i < spans.size(); ++i) {
            EXPECT_NEAR(spans[i].first, c.dashes[i].first, 1e-9) << c.length;
            EXPECT_NEAR(spans[i].second, c.dashes[i].second, 1e-9) << c.length;
        }
    }
    // The pattern runs on around a corner: a dash that starts on one edge ends on the next.
    QPainterPath corner;
    // The edges are 9 and 10 long, 19 together, which holds three whole dashes of 4 and so a drawn
    // length of 12.
    corner.moveTo(0, 0);
    corner.lineTo(9, 0);
    corner.lineTo(9, 10);
    const QPainterPath dashes = dashedPath(corner);
    // [0, 4], [7, 11] (from x = 7 to the corner and 2 px down), [14, 18].
    EXPECT_NEAR(dashes.length(), 12, 1e-9);
    // The part below the corner is a subpath of its own: 2 px of the dash are used between x = 7
    // and 9, and the remaining 2 reach y = 2.
    EXPECT_TRUE(dashes.toSubpathPolygons().contains(QPolygonF(QVector<QPointF>{QPointF(9, 0), QPointF(9, 2)})));
}

TEST(TrashPainters, OpenBorderRunsFromBottomLeftOverTheTopToBottomRight)
{
    // The path is inset by half the stroke of 2, so x runs from 1 to 99 and the top lies at 1, but
    // the open ends reach down to the full height of 50.
    const QPainterPath open = dashedBorderPath(QSizeF(100, 50), 10, 2, true);
    EXPECT_EQ(open.elementAt(0), QPointF(1, 50));
    EXPECT_EQ(QPointF(open.currentPosition()), QPointF(99, 50));
    // Only the two ends touch the bottom edge.
    EXPECT_NEAR(open.boundingRect().top(), 1, 1e-9);
    // Each comparison adds 0 or 1, and control points of curves count as elements too.
    int atBottom = 0;
    for (int i = 0; i < open.elementCount(); ++i)
        atBottom += open.elementAt(i).y == 50;
    EXPECT_EQ(atBottom, 2);

    // A closed border is inset on all four sides: half of 1 is 0.5, which leaves 99 by 49.
    const QPainterPath closed = dashedBorderPath(QSizeF(100, 50), 8, 1, false);
    EXPECT_EQ(closed.boundingRect(), QRectF(0.5, 0.5, 99, 49));
}

TEST(TrashPainters, GridLinesEverySixteenPixels)
{
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        paintGridPaper(painter, QSizeF(40, 40), Qt::black);
    }
    // The other coordinate is 5, which is on no line, so the pixel can be black only through the
    // line under test.
    for (const int at : {0, 16, 32}) {
        EXPECT_EQ(image.pixelColor(at, 5), QColor(Qt::black)) << at;
        EXPECT_EQ(image.pixelColor(5, at), QColor(Qt::black)) << at;
    }
    EXPECT_EQ(image.pixelColor(8, 8), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(17, 20), QColor(Qt::white));
}

TEST(TrashPainters, StripesStayInsideTheirBox)
{
    QImage image(60, 60, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // The box now covers pixels 10 to 39 on both axes, with a white margin on every side where
        // a stray stripe would show.
        painter.translate(10, 10);
        paintStripes(painter, QSizeF(30, 30), Qt::black);
    }
    int inside = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) {
            // A lightness of 200 or more counts as blank, so a very pale edge pixel is not
            // reported.
            const bool dark = image.pixelColor(x, y).lightness() < 200;
            const bool within = x >= 10 && x < 40 && y >= 10 && y < 40;
            if (dark && !within)
                FAIL() << "stripe outside its box at " << x << "," << y;
            inside += dark && within;
        }
    // Without a minimum the test would also pass if nothing were painted.
    EXPECT_GT(inside, 30);
}

TEST(TrashPainters, EveryStyleGlyphDrawsInItsColour)
{
    const Palette& palette = *Palette::byId(QStringLiteral("xuan"));
    for (const TrashStyle style : trashStyles()) {
        QImage image(16, 12, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            paintStyleGlyph(painter, QSizeF(16, 12), style, palette, Qt::red);
        }
        int red = 0;
        // The image starts transparent, so a pixel counts only where the glyph put down a fairly
        // opaque red; more than 20 of the 192 pixels must do so.
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x)
                red += image.pixelColor(x, y).red() > 120 && image.pixelColor(x, y).alpha() > 100;
        EXPECT_GT(red, 20) << trashStyleName(style).toStdString();
    }
}

} // namespace
} // namespace velumo
