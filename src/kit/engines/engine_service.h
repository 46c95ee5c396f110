#pragma once
// The multi-window engine service: starts the main engine in the host's main window and, on request, further
// engines, each in a new top-level window that is hidden at launch, with a window argument.
//
// The service runs the application's entry for every engine it starts, on a later turn of the event loop
// (never inside the starting call). For an engine created later, the host's window-created callback runs
// first, so the host can title and prepare the window before the entry builds anything in it. The new
// engine and its creator are linked: each reaches the other with Engine::messengerTo, and a method channel
// of the same name on both ends is a two-way channel between them. A failure of an entry is logged, never
// thrown into the event loop. One service per process, owned by the host; UI thread only.

#include "kit/engines/engine.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <functional>

namespace velumo::kit {

class EngineService : public QObject {
    Q_OBJECT
public:
    // The application's entry, run once per engine.
    using Entry = std::function<QCoro::Task<>(Engine& engine)>;
    // Called for each engine created after the main one, before its entry runs.
    using WindowCreated = std::function<void(Engine& engine)>;

    explicit EngineService(Entry entry, QObject* parent = nullptr);
    ~EngineService() override;

    void setWindowCreatedCallback(WindowCreated callback) { m_windowCreated = std::move(callback); }

    // Starts the main engine (id 0, argument "") in `window`, which stays the caller's. Call once.
    Engine& startMain(QWidget* window);
    // Starts a new engine with the argument in a new hidden top-level window, linked to `creator`.
    Engine& createEngine(Engine& creator, const QString& argument);

    // The engine with the id, or null.
    Engine* engine(int id) const;
    // The service that started an engine.
    static EngineService* of(const Engine& engine);

private:
    void run(Engine& engine);

    Entry m_entry;
    WindowCreated m_windowCreated;
    int m_nextId = 0;
};

} // namespace velumo::kit
