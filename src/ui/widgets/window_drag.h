#pragma once
// WindowDragArea: a strip (title bar, the welcome page's top strip) by which the user moves the window:
// dragging anywhere inside it asks the host to move the window ("startWindowDrag" on "velumo/platform"),
// and two presses less than 300 ms apart ask it to zoom the window ("zoomWindow"). Its content still
// receives every press and drag. NoWindowDrag marks controls inside the area whose presses count for
// neither (buttons, fields). Both calls are fire and forget. UI thread only.

#include <QWidget>
#include <optional>

namespace velumo {

namespace kit {
class Scheduler;
}

class WindowDragArea : public QWidget {
    Q_OBJECT
public:
    // Two presses closer than this zoom the window.
    static constexpr qint64 kZoomIntervalMs = 300;

    // Takes ownership of child (may be null; see setChild).
    explicit WindowDragArea(QWidget* child = nullptr, QWidget* parent = nullptr);
    ~WindowDragArea() override;

    QWidget* child() const { return m_child; }
    void setChild(QWidget* child);
    // The clock of the press times (kit::systemScheduler() by default); tests give a manual one.
    void setClock(const kit::Scheduler* clock);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // A press inside the area, on `target`; answers whether it counts.
    bool pressed(QWidget* target, QPoint globalPos);

    QWidget* m_child = nullptr;
    const kit::Scheduler* m_clock;
    std::optional<qint64> m_lastPress;
    // The drag of the press being followed: where it started, and whether the host was asked already.
    std::optional<QPoint> m_dragStart;
    bool m_dragSent = false;
    // The last press seen, so that one press propagating through several widgets counts once.
    std::optional<std::pair<ulong, QPoint>> m_lastEvent;
};

// A control inside a WindowDragArea whose presses neither move nor zoom the window.
class NoWindowDrag : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of child.
    explicit NoWindowDrag(QWidget* child, QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }

private:
    QWidget* m_child;
};

} // namespace velumo
