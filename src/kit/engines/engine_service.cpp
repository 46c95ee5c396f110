/*
 * Creates engines as its own children and starts their entries from a zero timer. A further engine
 * is linked to its creator, then shown to the window callback, and only then is its entry queued,
 * so the entry finds both done. No separate list is kept: lookup and destruction go through the
 * direct children.
 */
#include "kit/engines/engine_service.h"

#include "kit/async/spawn.h"

#include <QTimer>
#include <algorithm>
#include <QWidget>

namespace velumo::kit {

EngineService::EngineService(Entry entry, QObject* parent) : QObject(parent), m_entry(std::move(entry)) {}

EngineService::~EngineService()
{
    // Later engines first: their windows and links refer to their creators.
    QList<Engine*> engines = findChildren<Engine*>(QString(), Qt::FindDirectChildrenOnly);
    std::sort(engines.begin(), engines.end(), [](Engine* a, Engine* b) { return a->id() > b->id(); });
    for (Engine* engine : engines)
        delete engine;
}

Engine& EngineService::startMain(QWidget* window)
{
    // Ids count up from 0, so the main engine has to be started before any other.
    Q_ASSERT(m_nextId == 0);
    auto* engine = new Engine(m_nextId++, QString(), -1, window, false, this);
    run(*engine);
    return *engine;
}

Engine& EngineService::createEngine(Engine& creator, const QString& argument)
{
    auto* window = new QWidget(nullptr, Qt::Window);
    auto* engine = new Engine(m_nextId++, argument, creator.id(), window, true, this);
    creator.link(*engine);
    if (m_windowCreated)
        m_windowCreated(*engine);
    run(*engine);
    return *engine;
}

Engine* EngineService::engine(int id) const
{
    for (Engine* engine : findChildren<Engine*>(QString(), Qt::FindDirectChildrenOnly))
        if (engine->id() == id)
            return engine;
    return nullptr;
}

EngineService* EngineService::of(const Engine& engine)
{
    return qobject_cast<EngineService*>(engine.parent());
}

void EngineService::run(Engine& engine)
{
    // The engine may be deleted before the timer fires; the pointer is then null and the entry is
    // skipped. With the service as context, the timer does nothing once the service is gone.
    QPointer<Engine> target = &engine;
    QTimer::singleShot(0, this, [this, target] {
        if (!target || !m_entry)
            return;
        spawn(m_entry(*target));
    });
}

} // namespace velumo::kit
