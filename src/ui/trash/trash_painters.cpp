/*
 * Draws the shapes the trash looks are made of: dashed borders, grid paper, diagonal stripes and
 * the small style glyphs. A dashed border takes three steps: dashedBorderPath() gives the outline,
 * dashedPath() cuts it into pieces, and paintDashedBorder() strokes them. The painting functions
 * work from (0, 0) to the given size, so the caller moves the origin first, and each restores the
 * painter's state before it returns.
 */
#include "ui/trash/trash_painters.h"

#include "ui/theme/color_math.h"
#include "ui/theme/palette.h"

#include <QLineF>
#include <QPainter>

namespace velumo {

// Insets the path by half the stroke so that the stroke stays inside the size: at width 100 and
// stroke 2 it runs from x = 1 to 99 and covers 0 to 100. The open form goes up the left side, over
// the top and down the right. Its arcs have radius r - h, so the radius must exceed half the
// stroke.
QPainterPath dashedBorderPath(const QSizeF& size, double radius, double strokeWidth, bool openBottom)
{
    const double h = strokeWidth / 2;
    const double r = radius;
    const double w = size.width();
    const double height = size.height();
    QPainterPath path;
    if (openBottom) {
        path.moveTo(h, height);
        path.lineTo(h, r);
        // Quarter circles of radius r whose ends touch (h, r) and (r, h), as the border's corners.
        path.arcTo(QRectF(h, h, 2 * (r - h), 2 * (r - h)), 180, -90);
        path.lineTo(w - r, h);
        path.arcTo(QRectF(w - h - 2 * (r - h), h, 2 * (r - h), 2 * (r - h)), 90, -90);
        path.lineTo(w - h, height);
        return path;
    }
    path.addRoundedRect(QRectF(h, h, w - 2 * h, height - 2 * h), r, r);
    return path;
}

// Cuts by the distance along the whole contour, so the pattern runs on through corners and
// flattened curves. With 4 on and 3 off, segments of 5 and 10 give 0–4 on the first; the second
// starts at 5, inside a gap, and gets 7–11 and 14–15, which are its fractions 0.2–0.6 and 0.9–1.
QPainterPath dashedPath(const QPainterPath& path, double on, double off)
{
    QPainterPath dashes;
    const double period = on + off;
    // A period of zero would divide by zero below, and the loop over the dashes would not advance.
    if (on <= 0 || period <= 0)
        return dashes;
    for (const QPolygonF& contour : path.toSubpathPolygons()) {
        // The distance along the contour where the current segment starts.
        double along = 0;
        for (int i = 1; i < contour.size(); ++i) {
            const QLineF segment(contour.at(i - 1), contour.at(i));
            const double length = segment.length();
            // Repeated points have no length to divide by and add nothing to the distance.
            if (length <= 0)
                continue;
            // Every dash overlapping [along, along + length) contributes its overlap.
            double start = std::floor(along / period) * period;
            for (; start < along + length; start += period) {
                const double from = std::max(start, along);
                const double to = std::min(start + on, along + length);
                // The first period may have begun before this segment, with its dash already over.
                if (to <= from)
                    continue;
                dashes.moveTo(segment.pointAt((from - along) / length));
                dashes.lineTo(segment.pointAt((to - along) / length));
            }
            along += length;
        }
    }
    return dashes;
}

void paintDashedBorder(QPainter& painter, const QSizeF& size, const QColor& color, double radius, double strokeWidth,
                       bool dashed, bool openBottom)
{
    const QPainterPath border = dashedBorderPath(size, radius, strokeWidth, openBottom);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // The pen is solid because the dashes are already separate lines; flat caps keep them at their
    // exact length, where others would eat into the gaps.
    painter.setPen(QPen(color, strokeWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawPath(dashed ? dashedPath(border) : border);
    painter.restore();
}

void paintGridPaper(QPainter& painter, const QSizeF& size, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(color, 1));
    // The half puts each 1-px line on the centre of a pixel. A width of 240 gets 15 lines, from
    // 0.5 to 224.5.
    for (double x = 0.5; x < size.width(); x += 16)
        painter.drawLine(QPointF(x, 0), QPointF(x, size.height()));
    for (double y = 0.5; y < size.height(); y += 16)
        painter.drawLine(QPointF(0, y), QPointF(size.width(), y));
    painter.restore();
}

namespace {

void paintDiagonals(QPainter& painter, const QSizeF& size, const QColor& color, double step)
{
    painter.save();
    painter.setClipRect(QRectF(QPointF(0, 0), size), Qt::IntersectClip);
    painter.setPen(QPen(color, 1));
    const double height = size.height();
    // A line starting at a reaches the bottom at a - height, so the starts must run on to width +
    // height to fill the lower right corner. At 100 by 40 the line from 126 enters the right edge
    // at y = 26. The clip cuts off what lies outside.
    for (double a = 0; a < size.width() + height; a += step)
        painter.drawLine(QPointF(a, 0), QPointF(a - height, height));
    painter.restore();
}

} // namespace

void paintStripes(QPainter& painter, const QSizeF& size, const QColor& color)
{
    paintDiagonals(painter, size, color, 14);
}

void paintStyleGlyph(QPainter& painter, const QSizeF& size, TrashStyle style, const Palette& palette, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outline = QRectF(QPointF(0, 0), size).adjusted(0.5, 0.5, -0.5, -0.5);
    const double w = size.width();
    switch (style) {
    case TrashStyle::dim:
        painter.setPen(QPen(color, 1));
        painter.setBrush(withAlpha(color, 70 / 255.0));
        painter.drawRect(outline);
        painter.fillRect(QRectF(QPointF(3.5, 3.5), QPointF(w - 3.5, 8)), palette.surface);
        break;
    case TrashStyle::dashed:
        paintDashedBorder(painter, size, color, 1.5, 1, true, false);
        painter.setPen(QPen(color, 1));
        painter.drawLine(QPointF(3.5, 4.5), QPointF(w - 3.5, 4.5));
        painter.drawLine(QPointF(3.5, 7.5), QPointF(w - 5.5, 7.5));
        break;
    case TrashStyle::striped:
        // The inner save confines the clip to the stripes; left on, it would cut away the outer
        // half of the outline's stroke. paintDiagonals() intersects its own clip with this one, so
        // both hold.
        painter.save();
        painter.setClipRect(outline);
        paintDiagonals(painter, size, withAlpha(color, 150 / 255.0), 3.5);
        painter.restore();
        painter.setPen(QPen(color, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(outline);
        break;
    }
    painter.restore();
}

} // namespace velumo
