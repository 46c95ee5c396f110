#include "ui/theme/paint_overlay_p.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

namespace velumo {

PaintOverlay::PaintOverlay(QWidget* parent, Paint paint, Place place)
    : QWidget(parent), m_paint(std::move(paint)), m_place(std::move(place))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    parent->installEventFilter(this);
    follow();
}

void PaintOverlay::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Painters that tile (textures) draw only what the update needs.
    painter.setClipRegion(event->region());
    m_paint(painter, size());
}

bool PaintOverlay::eventFilter(QObject* watched, QEvent* event)
{
    // Stay on top of children added later and follow the parent's size.
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded))
        follow();
    return false;
}

void PaintOverlay::follow()
{
    const QSize parentSize = parentWidget()->size();
    setGeometry(m_place ? m_place(parentSize) : QRect(QPoint(0, 0), parentSize));
    raise();
}

} // namespace velumo
