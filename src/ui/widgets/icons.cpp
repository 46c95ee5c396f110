#include "ui/widgets/icons.h"

#include "ui/theme/palette.h"

#include <QPainter>
#include <QPainterPath>

namespace velumo {

void paintIcon(QPainter& painter, Icon icon, const QRectF& box, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = std::min(box.width(), box.height());
    const QPointF o(box.center().x() - s / 2, box.center().y() - s / 2);
    // Coordinates on a 24-unit grid, as line icons are usually drawn.
    const auto p = [&](double x, double y) { return o + QPointF(x * s / 24, y * s / 24); };
    QPen pen(color, std::max(1.2, s / 12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (icon) {
    case Icon::dropDown: {
        QPainterPath path;
        path.moveTo(p(7, 10));
        path.lineTo(p(17, 10));
        path.lineTo(p(12, 15));
        path.closeSubpath();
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
    }
    painter.restore();
}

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
    m_color = color;
    update();
}

void IconView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintIcon(painter, m_icon, QRectF(rect()), m_color.isValid() ? m_color : Palette::of(this)->muted);
}

} // namespace velumo
