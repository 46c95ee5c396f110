#include "kit/async/scheduler.h"

#include <QElapsedTimer>
#include <QHash>
#include <QTimer>
#include <climits>

namespace velumo::kit {

namespace {

class SystemScheduler : public Scheduler {
public:
    SystemScheduler() { m_clock.start(); }

    qint64 now() const override { return m_clock.elapsed(); }

    TimerId start(qint64 delayMs, std::function<void()> callback) override
    {
        const TimerId id = ++m_lastId;
        // Owned by m_timers until it fires or is cancelled.
        auto* timer = new QTimer;
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, [this, id, callback = std::move(callback)] {
            // Deleting the QTimer inside its own signal is not allowed: keep it alive until later.
            if (const auto fired = m_timers.take(id))
                fired->deleteLater();
            callback();
        });
        timer->start(static_cast<int>(qBound<qint64>(0, delayMs, INT_MAX)));
        m_timers.insert(id, timer);
        return id;
    }

    void cancel(TimerId id) override
    {
        if (QTimer* timer = m_timers.take(id)) {
            timer->stop();
            timer->deleteLater();
        }
    }

private:
    QElapsedTimer m_clock;
    TimerId m_lastId = 0;
    QHash<TimerId, QTimer*> m_timers;
};

} // namespace

Scheduler& systemScheduler()
{
    // One per thread: its timers run on the thread's own event loop.
    thread_local SystemScheduler scheduler;
    return scheduler;
}

} // namespace velumo::kit
