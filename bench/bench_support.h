#pragma once
// Small helpers shared by the benchmarks: lap times and the process's peak memory.

#include <QElapsedTimer>
#include <sys/resource.h>

namespace velumo::bench {

// Seconds since the timer started or last restarted; restarts it.
inline double seconds(QElapsedTimer& timer)
{
    const double s = timer.nsecsElapsed() / 1e9;
    timer.restart();
    return s;
}

// The peak resident memory of the process so far, in MB.
inline long peakRssMb()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace velumo::bench
