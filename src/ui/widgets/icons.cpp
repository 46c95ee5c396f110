/*
 * Draws each icon from coordinates on a fixed grid, mapped to the largest square centred in the
 * caller's box, so one set of numbers serves every size. paintIcon builds that mapping and the
 * pen, then its switch strokes or fills the shape; the folder shapes come from helpers that
 * receive the mapping as a function. IconView is a thin widget over paintIcon: its setters store a
 * value and ask for a repaint, and the colour is settled only while painting.
 */
#include "ui/widgets/icons.h"

#include "ui/theme/palette.h"

#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace velumo {

namespace {

// The folder's outline on the 24-unit grid: tab at the upper left.
QPainterPath folderPath(const std::function<QPointF(double, double)>& p)
{
    QPainterPath path;
    path.moveTo(p(3, 6.5));
    // The control point is the sharp corner itself, (3, 5), so the curve rounds it over 1.5 grid
    // units; the other rounded corners work the same way.
    path.quadTo(p(3, 5), p(4.5, 5));
    path.lineTo(p(9, 5));
    path.lineTo(p(11, 7));
    path.lineTo(p(19.5, 7));
    path.quadTo(p(21, 7), p(21, 8.5));
    path.lineTo(p(21, 17.5));
    path.quadTo(p(21, 19), p(19.5, 19));
    path.lineTo(p(4.5, 19));
    path.quadTo(p(3, 19), p(3, 17.5));
    path.closeSubpath();
    return path;
}

// The open folder: the back with its tab, and the front flap leaning to the right.
QPainterPath folderOpenPath(const std::function<QPointF(double, double)>& p)
{
    QPainterPath path;
    path.moveTo(p(3, 19));
    path.lineTo(p(3, 6.5));
    path.quadTo(p(3, 5), p(4.5, 5));
    path.lineTo(p(9, 5));
    path.lineTo(p(11, 7));
    path.lineTo(p(18, 7));
    path.lineTo(p(18, 10));
    // This starts a second subpath, so closeSubpath below joins only the flap back to (3, 19). The
    // back stays an open line that ends at (18, 10), just above the flap.
    path.moveTo(p(3, 19));
    path.lineTo(p(6.5, 10.5));
    path.lineTo(p(22, 10.5));
    path.lineTo(p(18.5, 19));
    path.closeSubpath();
    return path;
}

// The silhouette of the open folder as one closed contour. Filling folderOpenPath instead would
// leave a hole: its back and flap overlap, and QPainterPath's default odd-even rule leaves doubly
// covered areas empty. The upper left corner is cut straight from (3, 6.5) to (4.5, 5), which
// stays inside the outline's curve.
QPainterPath folderOpenFillPath(const std::function<QPointF(double, double)>& p)
{
    QPainterPath path;
    path.moveTo(p(3, 19));
    path.lineTo(p(3, 6.5));
    path.lineTo(p(4.5, 5));
    path.lineTo(p(9, 5));
    path.lineTo(p(11, 7));
    path.lineTo(p(18, 7));
    path.lineTo(p(18, 10.5));
    path.lineTo(p(22, 10.5));
    path.lineTo(p(18.5, 19));
    path.closeSubpath();
    return path;
}

} // namespace

// The caller's pen, brush and render hints are kept: save and restore enclose the whole switch, so
// a case must leave it with break, not return, and may change the painter freely.
void paintIcon(QPainter& painter, Icon icon, const QRectF& box, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The smaller side sets the scale and the rest is split evenly: a box of 30 by 20 at (0, 0)
    // gives s = 20 and o = (5, 0), so grid point (12, 12) lands on (15, 10), the box's centre.
    const double s = std::min(box.width(), box.height());
    const QPointF o(box.center().x() - s / 2, box.center().y() - s / 2);
    // Coordinates on a 24-unit grid, as line icons are usually drawn.
    const std::function<QPointF(double, double)> p = [&](double x, double y) { return o + QPointF(x * s / 24, y * s / 24); };
    // The workspace screens' icons (from chevronRight on) draw a slightly thinner line.
    const bool thin = icon >= Icon::chevronRight;
    // The width grows with the icon but has a floor, so small icons keep a visible line: at s = 24
    // it is 2 px, or about 1.85 when thin, and below about 14 px the floors of 1.2 and 1.1 apply.
    // Since `thin` compares enum values, an icon's place in the enum decides its line.
    QPen pen(color, thin ? std::max(1.1, s / 13) : std::max(1.2, s / 12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (icon) {
    case Icon::dropDown: {
        QPainterPath path;
        path.moveTo(p(7, 10));
        path.lineTo(p(17, 10));
        path.lineTo(p(12, 15));
        path.closeSubpath();
        // Without a pen the shape ends exactly at its path; a stroke would widen it by half the
        // line width.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(path);
        break;
    }
    case Icon::check: {
        QPainterPath path;
        path.moveTo(p(5, 12.5));
        path.lineTo(p(10, 17.5));
        path.lineTo(p(19, 7));
        painter.drawPath(path);
        break;
    }
    case Icon::boxedPlus:
    case Icon::boxedMinus: {
        pen.setWidthF(std::max(1.0, s / 14));
        // The painter holds its own copy of the pen, so the changed width takes effect only once
        // it is set again.
        painter.setPen(pen);
        painter.drawRoundedRect(QRectF(p(3, 3), p(21, 21)), s / 8, s / 8);
        painter.drawLine(p(8, 12), p(16, 12));
        if (icon == Icon::boxedPlus)
            painter.drawLine(p(12, 8), p(12, 16));
        break;
    }
    case Icon::folderOpen: {
        QPainterPath path;
        path.moveTo(p(3, 18));
        path.lineTo(p(3, 6));
        path.lineTo(p(9, 6));
        path.lineTo(p(11, 8));
        path.lineTo(p(19, 8));
        path.lineTo(p(19, 11));
        path.moveTo(p(3, 18));
        path.lineTo(p(6.5, 11));
        path.lineTo(p(22, 11));
        path.lineTo(p(18.5, 18));
        path.closeSubpath();
        painter.drawPath(path);
        break;
    }
    case Icon::close:
        painter.drawLine(p(6.5, 6.5), p(17.5, 17.5));
        painter.drawLine(p(17.5, 6.5), p(6.5, 17.5));
        break;
    case Icon::chevronRight: {
        QPainterPath path;
        path.moveTo(p(9.5, 6.5));
        path.lineTo(p(15, 12));
        path.lineTo(p(9.5, 17.5));
        painter.drawPath(path);
        break;
    }
    case Icon::folder:
        painter.drawPath(folderPath(p));
        break;
    case Icon::folderOpenRounded:
        painter.drawPath(folderOpenPath(p));
        break;
    case Icon::folderFill:
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        // This is the same path as the outlined folder, so a fill painted first in the same box
        // lies exactly under the outline.
        painter.drawPath(folderPath(p));
        break;
    case Icon::folderOpenRoundedFill:
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(folderOpenFillPath(p));
        break;
    case Icon::trash: {
        painter.drawLine(p(4, 6.5), p(20, 6.5));
        QPainterPath lid;
        lid.moveTo(p(9, 6.5));
        lid.lineTo(p(9, 4.5));
        lid.lineTo(p(15, 4.5));
        lid.lineTo(p(15, 6.5));
        painter.drawPath(lid);
        QPainterPath can;
        can.moveTo(p(6, 6.5));
        can.lineTo(p(7, 19.5));
        can.quadTo(p(7.2, 20.5), p(8.3, 20.5));
        can.lineTo(p(15.7, 20.5));
        can.quadTo(p(16.8, 20.5), p(17, 19.5));
        can.lineTo(p(18, 6.5));
        painter.drawPath(can);
        painter.drawLine(p(10, 10), p(10, 17));
        painter.drawLine(p(14, 10), p(14, 17));
        break;
    }
    case Icon::plus:
        painter.drawLine(p(12, 5), p(12, 19));
        painter.drawLine(p(5, 12), p(19, 12));
        break;
    case Icon::share: {
        QPainterPath box;
        box.moveTo(p(8, 10));
        box.lineTo(p(6, 10));
        box.lineTo(p(6, 20.5));
        box.lineTo(p(18, 20.5));
        box.lineTo(p(18, 10));
        box.lineTo(p(16, 10));
        painter.drawPath(box);
        painter.drawLine(p(12, 3.5), p(12, 15));
        QPainterPath arrow;
        arrow.moveTo(p(8.5, 7));
        arrow.lineTo(p(12, 3.5));
        arrow.lineTo(p(15.5, 7));
        painter.drawPath(arrow);
        break;
    }
    case Icon::lockClosed:
    case Icon::lockOpen: {
        painter.drawRoundedRect(QRectF(p(5, 10.5), p(19, 20.5)), s / 12, s / 12);
        QPainterPath shackle;
        shackle.moveTo(p(8, 10.5));
        shackle.lineTo(p(8, 7.5));
        // Both control points are at y = 2.5, but the curve itself rises only to y = 3.75, halfway
        // between the legs.
        shackle.cubicTo(p(8, 2.5), p(16, 2.5), p(16, 7.5));
        if (icon == Icon::lockClosed)
            shackle.lineTo(p(16, 10.5));
        // The open lock differs only in its right leg, which stops at y = 7.5, 3 units above the
        // body; the closed one runs down to the body's top edge at 10.5.
        painter.drawPath(shackle);
        break;
    }
    case Icon::openInNew: {
        QPainterPath box;
        box.moveTo(p(11, 5));
        box.lineTo(p(6, 5));
        box.quadTo(p(5, 5), p(5, 6));
        box.lineTo(p(5, 18));
        box.quadTo(p(5, 19), p(6, 19));
        box.lineTo(p(18, 19));
        box.quadTo(p(19, 19), p(19, 18));
        box.lineTo(p(19, 13));
        painter.drawPath(box);
        painter.drawLine(p(12, 12), p(19, 5));
        QPainterPath head;
        head.moveTo(p(14, 5));
        head.lineTo(p(19, 5));
        head.lineTo(p(19, 10));
        painter.drawPath(head);
        break;
    }
    }
    painter.restore();
}

// m_color starts out invalid, which paintEvent reads as "use the muted colour".
IconView::IconView(Icon icon, int size, QWidget* parent) : QWidget(parent), m_icon(icon)
{
    setFixedSize(size, size);
}

void IconView::setIcon(Icon icon)
{
    if (icon == m_icon)
        return;
    m_icon = icon;
    update();
}

void IconView::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void IconView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The palette is looked up at each paint and not stored, so after a palette change a repaint
    // is enough to show the new muted colour.
    paintIcon(painter, m_icon, QRectF(rect()), m_color.isValid() ? m_color : Palette::of(this)->muted);
}

} // namespace velumo
