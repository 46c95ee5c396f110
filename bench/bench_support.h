#pragma once
// Small helpers shared by the benchmarks: lap times, timed runs, the process's peak memory, fixture files and a trash
// that is never asked.

#include "platform/system_trash.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <algorithm>
#include <sys/resource.h>

namespace velumo::bench {

// Seconds since the timer started or last restarted; restarts it.
inline double seconds(QElapsedTimer& timer)
{
    const double s = timer.nsecsElapsed() / 1e9;
    timer.restart();
    return s;
}

// Milliseconds since the timer started or last restarted.
inline double ms(const QElapsedTimer& timer)
{
    return timer.nsecsElapsed() / 1e6;
}

// The average and the slowest of `count` timed runs of `step`, in milliseconds; `untimed` runs after each.
struct Laps {
    double average = 0;
    double worst = 0;
};
template <class Step, class Untimed>
Laps timeEach(int count, Step step, Untimed untimed)
{
    Laps laps;
    double total = 0;
    for (int i = 0; i < count; ++i) {
        QElapsedTimer one;
        one.start();
        step();
        const double took = ms(one);
        total += took;
        laps.worst = std::max(laps.worst, took);
        untimed();
    }
    laps.average = count > 0 ? total / count : 0;
    return laps;
}
template <class Step>
Laps timeEach(int count, Step step)
{
    return timeEach(count, step, [] {});
}

// The peak resident memory of the process so far, in MB.
inline long peakRssMb()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Writes a fixture file whole; a benchmark cannot go on without it.
inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// A system trash for controllers in benchmarks that delete nothing.
class NoTrash : public SystemTrash {
public:
    NoTrash() : SystemTrash(nullptr) {}
    QCoro::Task<std::optional<QString>> moveToTrash(const QString&) const override { co_return std::nullopt; }
};

} // namespace velumo::bench
