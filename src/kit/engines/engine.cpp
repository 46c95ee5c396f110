/*
 * Ties an object tree to its engine through a window property holding a guarded pointer, and keeps
 * the messenger pairs to the host and to other engines. The constructor sets the property,
 * Engine::of climbs the parents until it meets an engine or that property, and the destructor
 * clears it for a window that outlives the engine.
 */
#include "kit/engines/engine.h"

#include <QVariant>
#include <QVBoxLayout>
#include <QWidget>

namespace velumo::kit {

namespace {

// The property by which an engine's window (which the engine does not always own) names its engine.
const char* const kEngineProperty = "velumoEngine";

} // namespace

Engine::Engine(int id, QString argument, int creatorId, QWidget* window, bool ownsWindow, QObject* parent)
    : QObject(parent), m_id(id), m_argument(std::move(argument)), m_creatorId(creatorId), m_window(window),
      m_ownsWindow(ownsWindow)
{
    BinaryMessenger::link(m_hostMessenger, m_hostEnd);
    window->setProperty(kEngineProperty, QVariant::fromValue(QPointer<QObject>(this)));
}

Engine::~Engine()
{
    // State objects may refer to the window: they go first.
    m_state.clear();
    if (m_window) {
        m_window->setProperty(kEngineProperty, QVariant());
        if (m_ownsWindow)
            delete m_window.data();
    }
}

QWidget* Engine::window() const
{
    // The cast holds because the constructor, which sets m_window, takes a QWidget.
    return static_cast<QWidget*>(m_window.data());
}

void Engine::setRootView(QWidget* view)
{
    QWidget* host = window();
    if (!host)
        return;
    QLayout* layout = host->layout();
    if (!layout) {
        layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    // takeAt hands over the item but does not delete its widget, so both are deleted here. The
    // layout itself is kept for the new view.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    layout->addWidget(view);
}

BinaryMessenger* Engine::messengerTo(int engineId) const
{
    return m_links.value(engineId).data();
}

void Engine::link(Engine& other)
{
    // Each engine owns its end and files it under the other's id, so messengerTo works from both
    // sides.
    auto* mine = new BinaryMessenger(this);
    auto* theirs = new BinaryMessenger(&other);
    BinaryMessenger::link(*mine, *theirs);
    m_links.insert(other.m_id, mine);
    other.m_links.insert(m_id, theirs);
}

Engine* Engine::of(const QObject* object)
{
    for (const QObject* at = object; at; at = at->parent()) {
        if (auto* engine = qobject_cast<Engine*>(const_cast<QObject*>(at)))
            return engine;
        // A property never set, or cleared, reads as invalid and the climb goes on. A valid one
        // ends it, with null if its engine is already gone.
        const QVariant carried = at->property(kEngineProperty);
        if (carried.isValid())
            return qobject_cast<Engine*>(carried.value<QPointer<QObject>>().data());
    }
    return nullptr;
}

} // namespace velumo::kit
