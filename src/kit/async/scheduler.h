#pragma once
// The time and the single-shot timers that debounce logic runs on, as one seam: systemScheduler() is the
// monotonic clock with Qt timers on the calling thread's event loop; tests put a manual scheduler in its
// place whose time moves only when they say so.

#include <QtGlobal>
#include <functional>

namespace velumo::kit {

class Scheduler {
public:
    using TimerId = quint64;

    virtual ~Scheduler() = default;

    // Milliseconds on a monotonic clock.
    virtual qint64 now() const = 0;
    // Runs `callback` once, `delayMs` from now, from the event loop (never inside this call; 0 means on
    // the loop's next turn). The callback must not throw.
    virtual TimerId start(qint64 delayMs, std::function<void()> callback) = 0;
    // Cancels a timer that has not run; ids that have run or were cancelled are ignored.
    virtual void cancel(TimerId id) = 0;
};

// The real scheduler of the calling thread.
Scheduler& systemScheduler();

} // namespace velumo::kit
