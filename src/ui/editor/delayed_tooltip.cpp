/*
 * Gives a widget a tooltip that appears at the pointer after a delay of its own. setDelayedToolTip
 * attaches a child object that filters the widget's events: entering starts a one-shot timer,
 * leaving, pressing or hiding stops it, and the timeout asks for the text and shows it.
 */
#include "ui/editor/delayed_tooltip.h"

#include <QCursor>
#include <QEvent>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

namespace velumo {

namespace {

const char* const kName = "velumoDelayedToolTip";

class DelayedToolTip : public QObject {
public:
    DelayedToolTip(QWidget* widget, int delayMs, std::function<QString()> text)
        : QObject(widget), m_widget(widget), m_text(std::move(text))
    {
        setObjectName(QString::fromLatin1(kName));
        m_timer.setSingleShot(true);
        m_timer.setInterval(delayMs);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // Asked only now, so the text is current; an empty one shows nothing.
            const QString text = this->text();
            if (!text.isEmpty() && m_widget->underMouse())
                QToolTip::showText(QCursor::pos(), text, m_widget);
        });
        widget->installEventFilter(this);
    }

    QString text() const { return m_text ? m_text() : QString(); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Enter:
            m_timer.start();
            break;
        case QEvent::Leave:
        case QEvent::MouseButtonPress:
        case QEvent::Hide:
            m_timer.stop();
            QToolTip::hideText();
            break;
        case QEvent::ToolTip:
            // Returning true keeps the event from the widget, so Qt's standard tooltip does not
            // appear as well.
            return true; // shown by the timer instead
        default:
            break;
        }
        return false;
    }

private:
    QWidget* m_widget;
    std::function<QString()> m_text;
    QTimer m_timer;
};

} // namespace

void setDelayedToolTip(QWidget* widget, int delayMs, std::function<QString()> text)
{
    // A widget has at most one helper; a second call replaces the first, and deleting null does
    // nothing.
    delete widget->findChild<QObject*>(QString::fromLatin1(kName), Qt::FindDirectChildrenOnly);
    new DelayedToolTip(widget, delayMs, std::move(text));
}

QString delayedToolTipText(const QWidget* widget)
{
    // Only a DelayedToolTip carries this name.
    const QObject* tip = widget->findChild<QObject*>(QString::fromLatin1(kName), Qt::FindDirectChildrenOnly);
    // The class has no Q_OBJECT macro, so qobject_cast cannot be used and the name vouches for the
    // type.
    return tip ? static_cast<const DelayedToolTip*>(tip)->text() : QString();
}

} // namespace velumo
