#pragma once
// StallMonitor: how long the UI thread stays away from its event loop while a benchmark drives an action.
//
// A watchdog thread posts a probe event to the UI thread, waits until the UI thread has received it, sleeps
// for a millisecond and posts the next. A probe waits in the queue for as long as the UI thread is busy
// elsewhere (inside one event handler, a chain of posted events, a synchronous call of the benchmark
// itself), just as a key press or a repaint would; its wait is the stall it saw. `worst()` is the longest
// wait since the last `reset()`. The figure is at most about a millisecond short (a stall that begins while
// the watchdog sleeps); an idle loop shows well under a millisecond.
//
// Probes are ordinary posted events of normal priority, delivered by whatever event loop runs on the UI
// thread: exec(), processEvents() in the benchmark's own waits, nested loops of dialogs. While no loop runs
// (the benchmark is computing), no probe is delivered, and that time counts as a stall too.
//
// To find where a stall comes from: with VELUMO_STALL_STACKS=MS in the environment, the UI thread's stack is
// written to stderr every MS milliseconds while a stall lasts longer than MS (raw frames; pipe the output
// through c++filt).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <execinfo.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace velumo::bench {

class StallMonitor : public QObject {
public:
    StallMonitor()
    {
        m_clock.start();
        m_stacksMs = qEnvironmentVariableIntValue("VELUMO_STALL_STACKS");
        if (m_stacksMs > 0) {
            void* frames[1];
            ::backtrace(frames, 1); // loads what backtrace needs before it runs in the signal handler
            std::signal(SIGUSR2, [](int) {
                void* frames[48];
                ::backtrace_symbols_fd(frames, ::backtrace(frames, 48), STDERR_FILENO);
                ::write(STDERR_FILENO, "-- stall stack\n", 15);
            });
        }
        m_uiThread = ::pthread_self();
        m_watchdog = std::thread([this] { watch(); });
    }
    ~StallMonitor() override
    {
        m_stop = true;
        m_watchdog.join();
        QCoreApplication::removePostedEvents(this, kProbe);
    }
    StallMonitor(const StallMonitor&) = delete;
    StallMonitor& operator=(const StallMonitor&) = delete;

    // Starts a new measurement: forgets the stalls seen so far (a probe already waiting counts from now).
    void reset()
    {
        m_worst = 0;
        m_resetAt = m_clock.nsecsElapsed();
    }
    // The longest stall since the last reset, in milliseconds, the one still running included.
    double worst() const
    {
        const qint64 waiting = m_posted.load();
        double running = 0;
        if (waiting >= 0)
            running = double(m_clock.nsecsElapsed() - std::max(waiting, m_resetAt)) / 1e6;
        return std::max(m_worst, running);
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != kProbe)
            return QObject::event(event);
        const qint64 posted = m_posted.load();
        m_worst = std::max(m_worst, double(m_clock.nsecsElapsed() - std::max(posted, m_resetAt)) / 1e6);
        m_posted = -1;
        return true;
    }

private:
    static constexpr QEvent::Type kProbe = QEvent::Type(QEvent::User + 746);

    void watch()
    {
        qint64 sampled = 0;
        while (!m_stop) {
            const qint64 posted = m_posted.load();
            if (posted < 0) {
                m_posted = m_clock.nsecsElapsed();
                QCoreApplication::postEvent(this, new QEvent(kProbe));
            } else if (m_stacksMs > 0) {
                const qint64 now = m_clock.nsecsElapsed();
                if (now - std::max(posted, sampled) > m_stacksMs * 1'000'000LL) {
                    sampled = now;
                    ::pthread_kill(m_uiThread, SIGUSR2);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    QElapsedTimer m_clock;
    // When the waiting probe was posted (ns on m_clock), -1 while none waits.
    std::atomic<qint64> m_posted{-1};
    // Read and written on the UI thread only.
    double m_worst = 0;
    qint64 m_resetAt = 0;
    std::atomic<bool> m_stop{false};
    int m_stacksMs = 0;
    pthread_t m_uiThread;
    std::thread m_watchdog;
};

} // namespace velumo::bench
