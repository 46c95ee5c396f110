/*
 * Fills and outlines a widget's rectangle with colours looked up at paint time: the fill is kept
 * as a pointer to a palette member, so no stored colour can go stale. A radius of zero or less
 * takes the square path without antialiasing.
 */
#include "ui/widgets/rounded_box.h"

#include "ui/theme/box_shadow.h"
#include "ui/theme/palette.h"

#include <QPainter>

namespace velumo {

RoundedBox::RoundedBox(QColor Palette::*fill, qreal radius, QWidget* parent)
    : QWidget(parent), m_fill(fill), m_radius(radius)
{
}

void RoundedBox::setRadius(qreal radius)
{
    // An unchanged radius schedules no repaint.
    if (radius == m_radius)
        return;
    m_radius = radius;
    update();
}

void RoundedBox::paintEvent(QPaintEvent*)
{
    const PalettePtr palette = Palette::of(this);
    QPainter painter(this);
    if (m_radius <= 0) {
        paintOpaqueBox(painter, rect(), (*palette).*m_fill, palette->line);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette->line, 1));
    painter.setBrush((*palette).*m_fill);
    // Half a pixel in, so that the one-pixel outline falls on whole pixels.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
}

} // namespace velumo
