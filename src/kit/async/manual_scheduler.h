#pragma once
// A scheduler whose time moves only when its owner says so: tests, and the probe's scripted runs.

#include "kit/async/scheduler.h"

#include <QList>
#include <algorithm>

namespace velumo::kit {

class ManualScheduler : public Scheduler {
public:
    qint64 now() const override { return m_now; }

    TimerId start(qint64 delayMs, std::function<void()> callback) override
    {
        m_timers.append({m_now + delayMs, ++m_lastId, std::move(callback)});
        return m_lastId;
    }

    void cancel(TimerId id) override
    {
        m_timers.erase(std::remove_if(m_timers.begin(), m_timers.end(), [id](const Timer& timer) { return timer.id == id; }),
                       m_timers.end());
    }

    // Moves the time to `time`, running the timers due on the way at their own time, earliest first.
    void advanceTo(qint64 time)
    {
        for (;;) {
            const auto next = std::min_element(m_timers.begin(), m_timers.end(), [](const Timer& a, const Timer& b) {
                return a.due != b.due ? a.due < b.due : a.id < b.id;
            });
            if (next == m_timers.end() || next->due > time)
                break;
            const Timer timer = *next;
            m_timers.erase(next);
            m_now = std::max(m_now, timer.due);
            fired.append(m_now);
            timer.callback();
        }
        m_now = std::max(m_now, time);
    }

    void advanceBy(qint64 ms) { advanceTo(m_now + ms); }

    // The times at which timers ran.
    QList<qint64> fired;

private:
    struct Timer {
        qint64 due;
        TimerId id;
        std::function<void()> callback;
    };
    qint64 m_now = 0;
    TimerId m_lastId = 0;
    QList<Timer> m_timers;
};

} // namespace velumo::kit
