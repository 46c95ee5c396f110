/*
 * Provides one-shot timers in two forms: a thin wrapper around QTimer, and timers that merely
 * record a due time for a clock moved by hand. The manual ones register with their source, and
 * advance() picks the earliest due one, sets the clock to its time and calls it, until none is due
 * within the span.
 */
#include "kit/async/timers.h"

#include <QTimer>
#include <algorithm>

namespace velumo::kit {

namespace {

class QtTimer : public Timer {
public:
    explicit QtTimer(std::function<void()> callback)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, std::move(callback));
    }
    void start(std::chrono::milliseconds delay) override { m_timer.start(delay); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

class QtTimerSource : public TimerSource {
public:
    std::unique_ptr<Timer> create(std::function<void()> callback) override
    {
        return std::make_unique<QtTimer>(std::move(callback));
    }
};

} // namespace

TimerSource& systemTimers()
{
    static QtTimerSource source;
    return source;
}

class ManualTimers::ManualTimer : public Timer {
public:
    ManualTimer(ManualTimers& source, std::function<void()> callback)
        : m_source(source), m_callback(std::move(callback))
    {
        m_source.m_timers.push_back(this);
    }
    // Unregisters the timer, so that advance() does not meet a dangling pointer after a callback
    // has destroyed one.
    ~ManualTimer() override { std::erase(m_source.m_timers, this); }

    void start(std::chrono::milliseconds delay) override
    {
        m_active = true;
        m_due = m_source.m_now + delay.count();
        // A restart takes a new serial as well, so among equal due times the timer started last
        // fires last.
        m_serial = ++m_source.m_serial;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

    ManualTimers& m_source;
    std::function<void()> m_callback;
    bool m_active = false;
    qint64 m_due = 0;
    quint64 m_serial = 0;
};

ManualTimers::ManualTimers() = default;
ManualTimers::~ManualTimers() = default;

std::unique_ptr<Timer> ManualTimers::create(std::function<void()> callback)
{
    return std::make_unique<ManualTimer>(*this, std::move(callback));
}

int ManualTimers::pending() const
{
    return static_cast<int>(std::count_if(m_timers.begin(), m_timers.end(), [](auto* t) { return t->m_active; }));
}

void ManualTimers::advance(std::chrono::milliseconds by)
{
    const qint64 end = m_now + by.count();
    for (;;) {
        // Callbacks may start, stop or destroy timers, so the next one is looked up afresh each round.
        ManualTimer* next = nullptr;
        for (ManualTimer* timer : m_timers) {
            if (timer->m_active && timer->m_due <= end
                && (!next || timer->m_due < next->m_due
                    || (timer->m_due == next->m_due && timer->m_serial < next->m_serial)))
                next = timer;
        }
        if (!next)
            break;
        // A timer started with a negative delay is due before now; the maximum keeps the clock
        // from running backwards.
        m_now = std::max(m_now, next->m_due);
        // Cleared before the call, so that a callback can start its own timer again. With a 100 ms
        // timer that does so, advance(250) from 0 fires at 100 and 200, and the one due at 300
        // stays pending.
        next->m_active = false;
        // A copy: the callback may destroy its own timer.
        const std::function<void()> callback = next->m_callback;
        callback();
    }
    m_now = end;
}

} // namespace velumo::kit
