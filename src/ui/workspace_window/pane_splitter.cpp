/*
 * Turns mouse events on a thin strip into drag reports: a press records the edge and the pointer,
 * moves emit positions worked out from that pair, and release or double click finishes through
 * endDrag().
 */
#include "ui/workspace_window/pane_splitter.h"

#include "ui/workspace_window/pane_layout.h"

#include <QMouseEvent>
#include <cmath>

namespace velumo {

PaneSplitter::PaneSplitter(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::SplitHCursor);
    // Transparent, yet it takes the pointer wherever it lies.
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(kWidth);
}

void PaneSplitter::setEdge(double x)
{
    m_edge = x;
    if (parentWidget())
        setGeometry(int(std::lround(x)) - 4, 0, kWidth, parentWidget()->height());
}

void PaneSplitter::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    // Global x, because setEdge() may move the strip during the drag, which would shift local
    // coordinates.
    m_start = std::make_pair(m_edge, double(event->globalPos().x()));
    m_moved = false;
}

void PaneSplitter::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!m_start || !(event->buttons() & Qt::LeftButton))
        return;
    const double proposed = proposedEdge(m_start->first, m_start->second, event->globalPos().x());
    // Only the first move is filtered; later a return to the starting edge is still reported, so a
    // drag can be taken back.
    if (!m_moved && proposed == m_start->first)
        return;
    m_moved = true;
    Q_EMIT dragged(proposed);
}

void PaneSplitter::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        endDrag();
}

void PaneSplitter::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    endDrag();
    Q_EMIT doubleClicked();
}

void PaneSplitter::endDrag()
{
    // The state is cleared before the signal, so isDragging() is already false in the slots of
    // dragEnded().
    const bool moved = m_start && m_moved;
    m_start.reset();
    m_moved = false;
    if (moved)
        Q_EMIT dragEnded();
}

} // namespace velumo
