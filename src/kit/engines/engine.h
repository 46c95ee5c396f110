#pragma once
// Engines: isolated object trees of the application library, running in one process and one thread.
//
// An engine is what the application's entry runs in: a window argument ("" for the main window, "panel"
// for the quick panel's), a top-level window, its end of the link to the host program (on which the host
// serves "velumo/platform"), links to the engines it created or was created by, and its own state objects.
// Engines share no state: whatever an engine keeps (controller, services, theme and language choices) is
// owned by its Engine object or by its window, and found from any object or widget inside with
// Engine::of. Nothing may be set process-wide for one engine (application palette, font or style sheet,
// the default locale, translators). Engines talk to each other only over named method channels on the
// messengers EngineService links between them. UI thread only.

#include "kit/engines/binary_messenger.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <typeindex>
#include <unordered_map>

class QWidget;

namespace velumo::kit {

class Engine : public QObject {
    Q_OBJECT
public:
    ~Engine() override;

    // The engine's number, unique in the process; the main engine is 0.
    int id() const { return m_id; }
    // The window argument the engine was started with ("" for the main window).
    const QString& argument() const { return m_argument; }
    // The id of the engine that created this one, or -1 for the main engine.
    int creatorId() const { return m_creatorId; }
    // The engine's top-level window; null once it is gone.
    QWidget* window() const;
    // Makes `view` the window's only content, filling it (the engine's root view).
    void setRootView(QWidget* view);

    // The engine's end of its link to the host program, and the host's end of it.
    BinaryMessenger* hostMessenger() { return &m_hostMessenger; }
    BinaryMessenger* hostEnd() { return &m_hostEnd; }
    // This engine's end of its link to another engine (the one it created, or its creator); null when the
    // two are not linked or the other is gone.
    BinaryMessenger* messengerTo(int engineId) const;

    // The engine's state object of type T, made (default-constructed) on first use and destroyed with the
    // engine. This is where a Part's "static" fields live: one per engine, never shared.
    template <class T>
    T& state()
    {
        auto it = m_state.find(std::type_index(typeid(T)));
        if (it == m_state.end())
            it = m_state.emplace(std::type_index(typeid(T)), std::shared_ptr<void>(new T(), [](void* p) {
                     delete static_cast<T*>(p);
                 })).first;
        return *static_cast<T*>(it->second.get());
    }
    // The state object of type T when it was made, else null.
    template <class T>
    T* stateIfAny() const
    {
        const auto it = m_state.find(std::type_index(typeid(T)));
        return it == m_state.end() ? nullptr : static_cast<T*>(it->second.get());
    }

    // The engine an object belongs to: the object itself or its nearest ancestor (QObject parents, and for
    // widgets their parent widgets up to the top-level window) that is or carries an engine. Null outside
    // every engine.
    static Engine* of(const QObject* object);

private:
    friend class EngineService;
    Engine(int id, QString argument, int creatorId, QWidget* window, bool ownsWindow, QObject* parent);
    void link(Engine& other);

    int m_id;
    QString m_argument;
    int m_creatorId;
    QPointer<QObject> m_window;
    bool m_ownsWindow;
    BinaryMessenger m_hostMessenger;
    BinaryMessenger m_hostEnd;
    QHash<int, QPointer<BinaryMessenger>> m_links;
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_state;
};

} // namespace velumo::kit
