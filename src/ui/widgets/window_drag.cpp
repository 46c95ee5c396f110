/*
 * Turns mouse presses and moves inside an area into requests to the platform to drag or zoom the
 * window. An application-wide event filter watches the events before the widgets get them and lets
 * every one through, so controls keep working. A left press records its time and place; a second
 * one soon after asks for a zoom, and moving far enough with the button held asks for a drag.
 */
#include "ui/widgets/window_drag.h"

#include "kit/async/scheduler.h"
#include "platform/platform_services.h"
#include "ui/widgets/engine_services.h"

#include <QApplication>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace velumo {

namespace {

QVBoxLayout* bareLayout(QWidget* widget)
{
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

} // namespace

WindowDragArea::WindowDragArea(QWidget* child, QWidget* parent)
    : QWidget(parent), m_clock(&kit::systemScheduler())
{
    bareLayout(this);
    setChild(child);
    // Presses and drags are watched wherever they land inside the area, also on controls that take them.
    qApp->installEventFilter(this);
}

WindowDragArea::~WindowDragArea()
{
    qApp->removeEventFilter(this);
}

void WindowDragArea::setChild(QWidget* child)
{
    // The area owns its child and deletes the old one, so passing the current child again must do
    // nothing.
    if (child == m_child)
        return;
    delete m_child;
    m_child = child;
    if (child)
        layout()->addWidget(child);
}

void WindowDragArea::setClock(const kit::Scheduler* clock)
{
    m_clock = clock ? clock : &kit::systemScheduler();
}

// Answers whether the press may begin a drag. A press inside a NoWindowDrag is refused before the
// clock is read, so it does not count towards a double press.
bool WindowDragArea::pressed(QWidget* target, QPoint globalPos)
{
    for (QWidget* widget = target; widget && widget != this; widget = widget->parentWidget()) {
        if (qobject_cast<NoWindowDrag*>(widget))
            return false;
    }
    const qint64 now = m_clock->now();
    const std::optional<qint64> previous = std::exchange(m_lastPress, now);
    if (previous && now - *previous < kZoomIntervalMs) {
        // Forgetting the time makes a third quick press the start of a new pair instead of a
        // second zoom.
        m_lastPress.reset();
        platformOf(this).post(QStringLiteral("zoomWindow"));
    }
    m_dragStart = globalPos;
    m_dragSent = false;
    return true;
}

void WindowDragArea::mousePressEvent(QMouseEvent* event)
{
    // Presses on the area's own empty parts arrive here (and through the filter); nothing else to do.
    event->accept();
}

bool WindowDragArea::eventFilter(QObject* watched, QEvent* event)
{
    // The second press of a double click reaches widgets as MouseButtonDblClick only: it is a press here.
    const QEvent::Type type = event->type();
    const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    if (!press && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // The filter sees the events of the whole application; those outside this area are ignored.
    if (!widget || (widget != this && !isAncestorOf(widget)))
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const std::pair<ulong, QPoint> key{mouse->timestamp(), mouse->globalPos()};
    if (press) {
        // Qt offers a press that a widget ignores to its parents in turn, and each delivery passes
        // through here. The same timestamp and position mark a repeat, which would otherwise count
        // as a second press and zoom the window.
        if (mouse->button() != Qt::LeftButton || m_lastEvent == key)
            return false;
        // Recorded for refused presses too, or the repeat sent to a parent above the NoWindowDrag
        // would be accepted.
        m_lastEvent = key;
        if (!pressed(widget, mouse->globalPos()))
            m_dragStart.reset();
        return false;
    }
    if (type == QEvent::MouseButtonRelease) {
        m_dragStart.reset();
        return false;
    }
    // At most one drag request goes out for each press, and only past the platform's drag
    // distance, so a slightly shaky click does not move the window.
    if (m_dragStart && !m_dragSent && (mouse->buttons() & Qt::LeftButton)
        && (mouse->globalPos() - *m_dragStart).manhattanLength() >= QApplication::startDragDistance()) {
        m_dragSent = true;
        platformOf(this).post(QStringLiteral("startWindowDrag"));
    }
    return false;
}

// Serves purely as a marker that pressed looks for among the ancestors of the widget hit.
NoWindowDrag::NoWindowDrag(QWidget* child, QWidget* parent) : QWidget(parent), m_child(child)
{
    bareLayout(this)->addWidget(child);
}

} // namespace velumo
