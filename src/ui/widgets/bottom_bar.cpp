/*
 * Lays one child out in a strip of fixed height and paints the rule along its top edge.
 */
#include "ui/widgets/bottom_bar.h"

#include "ui/theme/palette.h"

#include <QHBoxLayout>
#include <QPainter>
#include <cmath>

namespace velumo {

BottomBar::BottomBar(QWidget* child, double horizontalPadding, QWidget* parent) : QWidget(parent), m_child(child)
{
    setFixedHeight(30);
    const int padding = int(std::lround(horizontalPadding));
    auto* layout = new QHBoxLayout(this);
    // The top margin of 1 keeps the child below the painted rule, leaving it 29 px.
    layout->setContentsMargins(padding, 1, padding, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
}

void BottomBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width(), 1), Palette::of(this)->line);
}

} // namespace velumo
