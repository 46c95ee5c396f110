/*
 * Windows live in a map keyed by id, and the methods that change one first append a line to the
 * call log, then touch the map only if the id is known. A call on an unknown id is therefore
 * recorded but creates no window. Adding a window and blurring it are the test's own actions and
 * stay out of the log.
 */
#include "support/fake_window_service.h"

namespace velumo::test {

qint64 FakeWindowService::addWindow(const QString& title, bool visible)
{
    const qint64 id = m_nextId++;
    m_windows.insert(id, Window{title, visible, {}, 1, std::nullopt});
    return id;
}

// An id that was not added reads as a default, hidden window, so blurring it emits nothing.
void FakeWindowService::blur(qint64 id)
{
    if (isVisible(id))
        Q_EMIT blurred(id);
}

// Hidden windows are listed too, in ascending id order because the map is sorted.
QList<kit::NativeWindow> FakeWindowService::windows() const
{
    QList<kit::NativeWindow> list;
    for (auto it = m_windows.cbegin(); it != m_windows.cend(); ++it)
        list.append({it.key(), it->title});
    return list;
}

void FakeWindowService::show(qint64 id)
{
    m_calls << QStringLiteral("show %1").arg(id);
    if (m_windows.contains(id))
        m_windows[id].visible = true;
}

void FakeWindowService::hide(qint64 id)
{
    m_calls << QStringLiteral("hide %1").arg(id);
    if (m_windows.contains(id))
        m_windows[id].visible = false;
}

void FakeWindowService::setBounds(qint64 id, const QRect& bounds)
{
    m_calls << QStringLiteral("bounds %1 %2,%3 %4x%5").arg(id).arg(bounds.x()).arg(bounds.y()).arg(bounds.width()).arg(bounds.height());
    if (m_windows.contains(id))
        m_windows[id].bounds = bounds;
}

void FakeWindowService::setOpacity(qint64 id, double opacity)
{
    m_calls << QStringLiteral("opacity %1 %2").arg(id).arg(opacity);
    if (m_windows.contains(id))
        m_windows[id].opacity = opacity;
}

void FakeWindowService::configurePanel(qint64 id, const kit::PanelWindowOptions& options)
{
    m_calls << QStringLiteral("configure %1").arg(id);
    if (m_windows.contains(id))
        m_windows[id].panel = options;
}

} // namespace velumo::test
