/*
 * The decision about translucency is kept in the window itself: it comes from the compositor check
 * and is stored as WA_TranslucentBackground, so later painting follows it even if the compositor
 * has since changed.
 */
#include "kit/windows/compositing.h"

#include "kit/windows/x11_window_state_p.h"

#include <QGuiApplication>
#include <QWidget>

namespace velumo::kit {

bool compositingActive()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
    return x11::compositingManagerRunning();
}

bool makeTranslucentIfComposited(QWidget* window)
{
    if (!compositingActive())
        return false;
    window->setAttribute(Qt::WA_TranslucentBackground);
    return true;
}

bool isTranslucentWindow(const QWidget* widget)
{
    return widget->window()->testAttribute(Qt::WA_TranslucentBackground);
}

} // namespace velumo::kit
