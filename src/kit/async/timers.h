#pragma once
// One-shot timers behind a seam, so that code with delays (autosave, debounces) runs on the event loop in
// the program and on a hand-driven clock in tests and in the probe.
//
// A Timer calls its callback once per start, after the delay, on the thread that owns it; starting it
// again replaces the pending call, stopping it drops it. Destroying a Timer stops it. The callback must not
// throw: nothing catches it on the way back to the event loop. Single-threaded.

#include <QtGlobal>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace velumo::kit {

class Timer {
public:
    virtual ~Timer() = default;
    virtual void start(std::chrono::milliseconds delay) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

// Makes timers. The source must outlive the timers it made.
class TimerSource {
public:
    virtual ~TimerSource() = default;
    virtual std::unique_ptr<Timer> create(std::function<void()> callback) = 0;
};

// Timers of the Qt event loop (single-shot QTimer).
TimerSource& systemTimers();

// Timers on a clock that moves only when advance() is called. Timers fire in the order of their due time
// (the order of starting for equal times), each seeing now() at its due time.
class ManualTimers : public TimerSource {
public:
    ManualTimers();
    ~ManualTimers() override;

    std::unique_ptr<Timer> create(std::function<void()> callback) override;

    // Milliseconds since the source was made.
    qint64 now() const { return m_now; }
    // Moves the clock forward, firing every timer that falls due on the way.
    void advance(std::chrono::milliseconds by);
    // Number of timers waiting to fire.
    int pending() const;

private:
    class ManualTimer;
    friend class ManualTimer;

    qint64 m_now = 0;
    quint64 m_serial = 0;
    std::vector<ManualTimer*> m_timers;
};

} // namespace velumo::kit
