/*
 * Turns integer ids into operations on the process's QWidget windows. An id is stored as a dynamic
 * property of its widget, and each call that takes one searches the current top-level widgets
 * afresh, so no pointer is held and an id whose window is gone gives false, zero, an empty
 * rectangle or no action. An application-wide event filter supplies the focus-lost signal, while
 * displayAt() works on whatever displays() returns.
 */
#include "kit/windows/window_service.h"

#include "kit/windows/x11_window_state_p.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace velumo::kit {

std::optional<Display> WindowService::displayAt(const QPoint& point) const
{
    const QList<Display> all = displays();
    for (const Display& display : all) {
        const QRect& area = display.workArea;
        // The far edges are left + width because QRect::right() is left + width - 1. With two work
        // areas 1920 wide side by side from 0, x = 1919 is on the first and x = 1920 on the
        // second.
        if (point.x() >= area.left() && point.x() < area.left() + area.width() && point.y() >= area.top()
            && point.y() < area.top() + area.height())
            return display;
    }
    for (const Display& display : all)
        if (display.primary)
            return display;
    if (!all.isEmpty())
        return all.first();
    return std::nullopt;
}

QtWindowService::QtWindowService(QObject* parent) : WindowService(parent)
{
    // The application object must exist before the service is built. A filter on it also sees the
    // events of windows created later.
    qApp->installEventFilter(this);
}

namespace {

const char* const kIdProperty = "velumoWindowId";

bool isListed(const QWidget* widget)
{
    if (!widget->isWindow())
        return false;
    switch (widget->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Tool:
    case Qt::Sheet:
        return true;
    default:
        return false;
    }
}

} // namespace

qint64 QtWindowService::idOf(QWidget* window)
{
    // Native ids change when Qt re-creates a window (new window flags), so each window gets a number of its
    // own, the same for every engine of the process.
    static qint64 next = 1;
    const QVariant id = window->property(kIdProperty);
    if (id.isValid())
        return id.toLongLong();
    // Numbers start at 1 and only go up, and the property goes away with its widget, so a
    // destroyed window's number is not given out again.
    window->setProperty(kIdProperty, next);
    return next++;
}

QWidget* QtWindowService::window(qint64 id)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (isListed(widget) && idOf(widget) == id)
            return widget;
    return nullptr;
}

QList<NativeWindow> QtWindowService::windows() const
{
    QList<NativeWindow> list;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (isListed(widget))
            list.append({idOf(widget), widget->windowTitle()});
    return list;
}

bool QtWindowService::exists(qint64 id) const
{
    return window(id) != nullptr;
}

bool QtWindowService::isVisible(qint64 id) const
{
    QWidget* widget = window(id);
    return widget && widget->isVisible();
}

void QtWindowService::show(qint64 id)
{
    if (QWidget* widget = window(id)) {
        widget->show();
        widget->raise();
        widget->activateWindow();
    }
}

void QtWindowService::hide(qint64 id)
{
    if (QWidget* widget = window(id))
        widget->hide();
}

QRect QtWindowService::bounds(qint64 id) const
{
    QWidget* widget = window(id);
    return widget ? widget->geometry() : QRect();
}

void QtWindowService::setBounds(qint64 id, const QRect& bounds)
{
    if (QWidget* widget = window(id)) {
        // Equal minimum and maximum sizes would clamp setGeometry() to the old size: a window
        // fixed at 300x200 must be fixed anew at 400x300 before it can take bounds of that size.
        if (widget->minimumSize() == widget->maximumSize())
            widget->setFixedSize(bounds.size());
        widget->setGeometry(bounds);
    }
}

double QtWindowService::opacity(qint64 id) const
{
    QWidget* widget = window(id);
    return widget ? widget->windowOpacity() : 0;
}

void QtWindowService::setOpacity(qint64 id, double opacity)
{
    if (QWidget* widget = window(id))
        widget->setWindowOpacity(opacity);
}

void QtWindowService::configurePanel(qint64 id, const PanelWindowOptions& options)
{
    QWidget* widget = window(id);
    if (!widget)
        return;
    const bool wasVisible = widget->isVisible();
    Qt::WindowFlags flags = widget->windowFlags();
    flags.setFlag(Qt::FramelessWindowHint, options.frameless);
    flags.setFlag(Qt::WindowStaysOnTopHint, options.alwaysOnTop || options.overFullScreen);
    // A tool window is left out of the task bar and the task switcher.
    if (options.skipTaskbar || options.nonActivating)
        flags = (flags & ~Qt::WindowType_Mask) | Qt::Tool;
    if (options.fixedSize) {
        flags.setFlag(Qt::WindowMinMaxButtonsHint, false);
        flags.setFlag(Qt::WindowMinimizeButtonHint, false);
        flags.setFlag(Qt::WindowMaximizeButtonHint, false);
    }
    // setWindowFlags() hides the window and may re-create its native one. Hence the visibility
    // read beforehand, the show() below, and the sticky state set last, on the native window that
    // results.
    widget->setWindowFlags(flags);
    if (options.fixedSize)
        widget->setFixedSize(widget->size());
    if (wasVisible)
        widget->show();
    if (options.allWorkspaces)
        x11::setSticky(widget);
}

QList<Display> QtWindowService::displays() const
{
    QList<Display> list;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens())
        list.append({screen->geometry(), screen->availableGeometry(), screen == primary});
    return list;
}

QPoint QtWindowService::cursorPosition() const
{
    return QCursor::pos();
}

bool QtWindowService::eventFilter(QObject* watched, QEvent* event)
{
    // Child widgets get WindowDeactivate along with their window; isListed() drops them, and
    // popups too. The event is not consumed here.
    if (event->type() == QEvent::WindowDeactivate && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (isListed(widget) && widget->isVisible())
            Q_EMIT blurred(idOf(widget));
    }
    return WindowService::eventFilter(watched, event);
}

} // namespace velumo::kit
