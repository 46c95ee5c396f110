/*
 * Runs a callback after a widget's next paint: an event filter catches the paint, and a zero timer
 * moves the call to a later event-loop turn.
 */
#include "ui/widgets/after_paint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace velumo {

namespace {

// Owned by the widget, so it goes with it; deletes itself after the call.
class AfterPaint : public QObject {
public:
    AfterPaint(QWidget* widget, std::function<void()> then) : QObject(widget), m_then(std::move(then))
    {
        widget->installEventFilter(this);
        widget->update();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_then) {
            // Taking the filter off at once keeps a second paint before the timer fires from
            // queuing the call again.
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                auto then = std::move(m_then);
                m_then = nullptr;
                then();
                deleteLater();
            });
        }
        return false;
    }

private:
    std::function<void()> m_then;
};

} // namespace

void afterNextPaint(QWidget* widget, std::function<void()> then)
{
    new AfterPaint(widget, std::move(then));
}

} // namespace velumo
