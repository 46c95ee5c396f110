#include "ui/widgets/window_focus.h"

#include <QApplication>
#include <QWidget>

namespace velumo {

bool holdsWindowFocus(const QWidget* widget)
{
    const QWidget* kept = widget ? widget->window()->focusWidget() : nullptr;
    return kept && (kept == widget || widget->isAncestorOf(kept));
}

void takeWindowFocus(QWidget* widget)
{
    if (!widget || QApplication::activePopupWidget())
        return;
    const QWidget* focus = QApplication::focusWidget();
    // Not from a control of the same window that took the focus meanwhile.
    if (!focus || focus->window() != widget->window() || focus->isAncestorOf(widget))
        widget->setFocus(Qt::OtherFocusReason);
}

} // namespace velumo
