#pragma once
// The native window service: the process's top-level windows with integer ids and titles, and what can be
// done to one of them (visibility, bounds, opacity, the panel-style options, a focus-lost event), plus the
// displays with their work areas and the cursor position. Ids are numbers the service gives each window,
// the same for every engine of the process and kept when Qt re-creates the native window. Bounds are in screen coordinates whose y axis grows downwards.
//
// QtWindowService works on the process's QWidget windows; the tests drive a hand-driven one
// (tests/support/fake_window_service.h). UI thread only.

#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <optional>

class QWidget;

namespace velumo::kit {

struct NativeWindow {
    qint64 id = 0;
    QString title;

    bool operator==(const NativeWindow&) const = default;
};

struct Display {
    QRect frame;       // the whole screen
    QRect workArea;    // without the desktop's panels and docks
    bool primary = false;

    bool operator==(const Display&) const = default;
};

// The options of a floating panel window, applied together.
struct PanelWindowOptions {
    bool frameless = true;
    bool alwaysOnTop = true;
    // Shown and used without activating the application. On Linux a window that never takes focus cannot
    // be typed into, so this keeps the window focusable and only keeps it out of the task switcher.
    bool nonActivating = true;
    bool allWorkspaces = true;       // on every virtual desktop
    bool overFullScreen = true;      // above full-screen windows
    bool skipTaskbar = true;
    bool fixedSize = true;           // not resizable, minimisable or maximisable
    bool shadow = true;              // left to the compositor on Linux
};

class WindowService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QList<NativeWindow> windows() const = 0;
    virtual bool exists(qint64 id) const = 0;
    virtual bool isVisible(qint64 id) const = 0;
    virtual void show(qint64 id) = 0;
    virtual void hide(qint64 id) = 0;
    virtual QRect bounds(qint64 id) const = 0;
    virtual void setBounds(qint64 id, const QRect& bounds) = 0;
    virtual double opacity(qint64 id) const = 0;
    virtual void setOpacity(qint64 id, double opacity) = 0;
    virtual void configurePanel(qint64 id, const PanelWindowOptions& options) = 0;

    virtual QList<Display> displays() const = 0;
    virtual QPoint cursorPosition() const = 0;

    // The display whose work area holds the point (left and top edges in, right and bottom out), else the
    // primary display; none when there is no display.
    std::optional<Display> displayAt(const QPoint& point) const;

Q_SIGNALS:
    // The window lost the keyboard focus while visible.
    void blurred(qint64 id);
};

class QtWindowService : public WindowService {
    Q_OBJECT
public:
    explicit QtWindowService(QObject* parent = nullptr);

    // The id of a window (given on first use).
    static qint64 idOf(QWidget* window);
    // The window with the id among the process's windows, or null.
    static QWidget* window(qint64 id);

    QList<NativeWindow> windows() const override;
    bool exists(qint64 id) const override;
    bool isVisible(qint64 id) const override;
    void show(qint64 id) override;
    void hide(qint64 id) override;
    QRect bounds(qint64 id) const override;
    void setBounds(qint64 id, const QRect& bounds) override;
    double opacity(qint64 id) const override;
    void setOpacity(qint64 id, double opacity) override;
    void configurePanel(qint64 id, const PanelWindowOptions& options) override;
    QList<Display> displays() const override;
    QPoint cursorPosition() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace velumo::kit
