#include "ui/widgets/keys.h"

#include <QEvent>
#include <QInputMethodEvent>
#include <QWidget>

namespace velumo {

namespace {

const char* const kComposingProperty = "velumoComposing";

// Records the pre-edit state of one field from the input-method events it receives.
class ComposingTracker : public QObject {
public:
    explicit ComposingTracker(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::InputMethod) {
            const auto* input = static_cast<QInputMethodEvent*>(event);
            // The pre-edit range: from the cursor, as long as the pre-edit text. A commit without new
            // pre-edit text ends the composition.
            watched->setProperty(kComposingProperty, !input->preeditString().isEmpty());
        } else if (event->type() == QEvent::FocusOut) {
            watched->setProperty(kComposingProperty, false);
        }
        return false;
    }
};

} // namespace

QKeySequence primaryKey(Qt::Key key, bool shift)
{
    return QKeySequence(int(Qt::CTRL) | (shift ? int(Qt::SHIFT) : 0) | int(key));
}

QList<QKeySequence> windowKeys()
{
    return {primaryKey(Qt::Key_N), primaryKey(Qt::Key_N, true), primaryKey(Qt::Key_O), primaryKey(Qt::Key_K),
            primaryKey(Qt::Key_E), primaryKey(Qt::Key_G), primaryKey(Qt::Key_G, true), primaryKey(Qt::Key_L, true),
            primaryKey(Qt::Key_P)};
}

QString shortcutLabel(const QKeySequence& sequence)
{
    return sequence.toString(QKeySequence::NativeText);
}

void trackComposing(QWidget* field)
{
    if (field->property(kComposingProperty).isValid())
        return;   // tracked already
    field->installEventFilter(new ComposingTracker(field));
    field->setProperty(kComposingProperty, false);
}

bool isComposing(const QWidget* field)
{
    return field && field->property(kComposingProperty).toBool();
}

} // namespace velumo
