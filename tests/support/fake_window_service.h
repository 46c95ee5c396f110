#pragma once
// A window service driven by hand, for tests: windows, displays and the cursor are what the test sets;
// every call is recorded.

#include "kit/windows/window_service.h"

#include <QMap>
#include <QStringList>

namespace velumo::test {

class FakeWindowService : public kit::WindowService {
    Q_OBJECT
public:
    struct Window {
        QString title;
        bool visible = false;
        QRect bounds;
        double opacity = 1;
        std::optional<kit::PanelWindowOptions> panel;
    };

    using WindowService::WindowService;

    // Adds a window and answers its id (1, 2, …).
    qint64 addWindow(const QString& title, bool visible = false);
    void removeWindow(qint64 id) { m_windows.remove(id); }
    Window& at(qint64 id) { return m_windows[id]; }
    void setDisplays(QList<kit::Display> displays) { m_displays = std::move(displays); }
    void setCursor(const QPoint& point) { m_cursor = point; }
    // Reports that the window lost the focus (only while visible, as the real service does).
    void blur(qint64 id);
    // "show 2", "bounds 2 10,20 680x540", … in call order.
    const QStringList& calls() const { return m_calls; }

    QList<kit::NativeWindow> windows() const override;
    bool exists(qint64 id) const override { return m_windows.contains(id); }
    bool isVisible(qint64 id) const override { return m_windows.value(id).visible; }
    void show(qint64 id) override;
    void hide(qint64 id) override;
    QRect bounds(qint64 id) const override { return m_windows.value(id).bounds; }
    void setBounds(qint64 id, const QRect& bounds) override;
    double opacity(qint64 id) const override { return m_windows.value(id).opacity; }
    void setOpacity(qint64 id, double opacity) override;
    void configurePanel(qint64 id, const kit::PanelWindowOptions& options) override;
    QList<kit::Display> displays() const override { return m_displays; }
    QPoint cursorPosition() const override { return m_cursor; }

private:
    QMap<qint64, Window> m_windows;
    QList<kit::Display> m_displays;
    QPoint m_cursor;
    qint64 m_nextId = 1;
    QStringList m_calls;
};

} // namespace velumo::test
