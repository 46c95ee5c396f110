/*
 * Paints a palette fill and an optional right-hand line behind a single child, which a layout
 * without margins stretches over the whole box.
 */
#include "ui/workspace_window/pane_box_p.h"

#include "ui/theme/palette.h"

#include <QPainter>
#include <QVBoxLayout>

namespace velumo {

PaneBox::PaneBox(std::function<QColor(const Palette&)> fill, QWidget* child, QWidget* parent)
    : QWidget(parent), m_fill(std::move(fill))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(child);
}

void PaneBox::setBorder(double width)
{
    m_border = width;
    update();
}

void PaneBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Palette& palette = *Palette::of(this);
    painter.fillRect(rect(), m_fill(palette));
    // The line lies inside the box, over the fill: at width 200 and border 1 it starts at x 199.
    if (m_border > 0)
        painter.fillRect(QRectF(width() - m_border, 0, m_border, height()), palette.line);
}

} // namespace velumo
