#pragma once
// Transient messages ("snack bars"): a SnackBarHost wraps a page (the workspace frame puts one around its
// content) and shows one short message at a time at its bottom centre, for 3 seconds; a new message
// replaces the one shown. showSnackBar finds the nearest host above a widget, or else the one its window
// shows. UI thread only.

#include <QWidget>

namespace velumo {

namespace kit {
class Scheduler;
}

class SnackBarHost : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kShownMs = 3000;

    // Takes ownership of child (the page under the messages).
    explicit SnackBarHost(QWidget* child, QWidget* parent = nullptr);
    ~SnackBarHost() override;

    QWidget* child() const { return m_child; }
    // Shows `text` for kShownMs.
    void showMessage(const QString& text);
    // The message shown now, empty when none.
    QString message() const;
    // The clock that hides messages (kit::systemScheduler() by default).
    void setClock(kit::Scheduler* clock);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QWidget* m_child;
    QWidget* m_bar;
    kit::Scheduler* m_clock;
    quint64 m_timer = 0;
};

// Shows `text` in the nearest SnackBarHost at or above `context`, or else in the shown host of the window
// that `context` belongs to (following popups to their parents); false (nothing shown) when there is none.
bool showSnackBar(const QWidget* context, const QString& text);

} // namespace velumo
