/*
 * Draws the paper ornaments directly with QPainter from sizes and colours given by the caller. The
 * painters are independent of one another; those that change pen, brush, clip or font wrap the
 * work in save and restore, so they can be called in any order on one painter. Coordinates are
 * often shifted by half a pen width to place strokes exactly.
 */
#include "ui/theme/decoration_painters.h"

#include "ui/theme/blur_p.h"
#include "ui/theme/color_math.h"
#include "ui/theme/palette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace velumo {

void paintTileBand(QPainter& painter, double width, bool dark)
{
    const QColor tile = dark ? rgb(0x6C8FD6) : rgb(0x1F4FA8);
    const QRectF band(0, 0, width, 16);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(band, dark ? rgb(0x1B2433) : rgb(0xF8F4EC));
    painter.setClipRect(band, Qt::IntersectClip);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tile);
    // The last square may overrun and is cut by the clip: at width 40 squares start at 0, 16 and
    // 32, and the third loses its right half.
    for (int x = 0; x < width; x += 16) {
        painter.drawEllipse(QPointF(x + 8, 8), 2.5, 2.5);
        // Discs on the square's corners; the clip and the neighbouring squares leave quarter discs.
        for (const QPointF corner : {QPointF(x, 0), QPointF(x + 16, 0), QPointF(x, 16), QPointF(x + 16, 16)})
            painter.drawEllipse(corner, 5, 5);
    }
    // The rule lies at 16 to 18, outside the band, so the band's clip would hide it.
    painter.setClipping(false);
    painter.fillRect(QRectF(0, 16, width, 2), tile);
    painter.restore();
}

void paintFrame(QPainter& painter, const QSizeF& size, const QColor& color)
{
    const double w = size.width();
    const double h = size.height();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1));
    painter.setBrush(Qt::NoBrush);
    // Both values end in .5 to centre the 1-pixel pen: the left lines cover 16 to 17 and 18 to 19,
    // with a one-pixel gap between them.
    for (double d : {0.5, 2.5}) {
        // Runs up the left side, across and down the right; a polyline is not closed, which leaves
        // the bottom open.
        const QPointF points[] = {{16 + d, h}, {16 + d, 12 + d}, {w - 16 - d, 12 + d}, {w - 16 - d, h}};
        painter.drawPolyline(points, 4);
    }
    painter.restore();
}

void paintStitches(QPainter& painter, const QSizeF& size, const QColor& color)
{
    constexpr double kInset = 6;
    constexpr double kDash = 4;
    constexpr double kPeriod = 7;
    const double w = size.width();
    const double h = size.height();
    // Listed clockwise, so each corner and the next one bound a side, and the modulo joins the
    // last to the first.
    const QPointF corners[] = {{kInset, kInset}, {w - kInset, kInset}, {w - kInset, h - kInset}, {kInset, h - kInset}};
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 1.5);
    // Qt's default square cap would add 0.75 at each end, stretching a 4-long dash to 5.5 and
    // shrinking the gap from 3 to 1.5.
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    for (int side = 0; side < 4; ++side) {
        const QPointF from = corners[side];
        const QPointF to = corners[(side + 1) % 4];
        const QLineF line(from, to);
        const double length = line.length();
        // Every side starts a new dash at its corner and cuts the last one short: length 30 starts
        // dashes at 0, 7, 14, 21 and 28, the last only 2 long. A side of length 0 skips the loop,
        // so nothing divides by zero.
        for (double at = 0; at < length; at += kPeriod)
            painter.drawLine(line.pointAt(at / length), line.pointAt(std::min(at + kDash, length) / length));
    }
    painter.restore();
}

void paintCurl(QPainter& painter, double side, const Palette& palette)
{
    const double s = side;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.paper2);
    painter.drawPolygon(QPolygonF({QPointF(s, 0), QPointF(s, s), QPointF(0, s)}));

    QPainterPath flap;
    // The fold is the diagonal from bottom left to top right; the point (4, 4) is the tip of the
    // corner turned back over the sheet.
    flap.addPolygon(QPolygonF({QPointF(0, s), QPointF(s, 0), QPointF(4, 4)}));
    flap.closeSubpath();
    // A low elevation: a small, soft shadow dropped slightly below the flap.
    paintBlurredPath(painter, flap.translated(0, 1.5), withAlpha(Qt::black, 0.28), 1.5);
    const QRectF bounds = flap.boundingRect();
    // The gradient spans the whole square and the fold crosses it halfway, so the flap shows only
    // the half nearer to the surface colour.
    QLinearGradient shade(bounds.bottomRight(), bounds.topLeft());
    shade.setColorAt(0, lerpColor(palette.surface, palette.paper2, 0.5));
    shade.setColorAt(1, palette.surface);
    painter.fillPath(flap, shade);
    painter.restore();
}

void paintBindingShadow(QPainter& painter, const QRectF& rect, bool dark)
{
    const QColor brown = rgb(0x2A1A0E);
    QLinearGradient fade(rect.topLeft(), rect.topRight());
    fade.setColorAt(0, withAlpha(brown, dark ? 0.5 : 0.28));
    // The same brown at alpha 0, so only the opacity changes across the fade.
    fade.setColorAt(1, withAlpha(brown, 0));
    painter.fillRect(rect, fade);
}

void paintTitleSeal(QPainter& painter, const QRectF& rect, const QString& glyph, bool filled, const QColor& color)
{
    constexpr double kRadius = 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (filled) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRoundedRect(rect, kRadius, kRadius);
    } else {
        painter.setPen(QPen(color, 1.5));
        painter.setBrush(Qt::NoBrush);
        // The border is drawn inside the box.
        painter.drawRoundedRect(rect.adjusted(0.75, 0.75, -0.75, -0.75), kRadius, kRadius);
    }
    QFont font = painter.font();
    font.setPixelSize(10);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    // Text is drawn with the pen, and the filled case has set none; without this line its glyph
    // would not appear.
    painter.setPen(filled ? rgb(0xF8F5EE) : color);
    painter.drawText(rect, Qt::AlignCenter, glyph);
    painter.restore();
}

} // namespace velumo
