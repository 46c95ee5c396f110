#pragma once
// A two-stage pipeline over numbered items: one stage in order on the calling thread, the other on the thread
// pool. It serves work on many small files: one thread reading or writing them one after another is faster
// than many threads at once (concurrent opens contend in the kernel), while decoding, analysing or encoding
// is spread over the pool.

#include <QMutex>
#include <QScopeGuard>
#include <QtConcurrent>
#include <algorithm>
#include <exception>
#include <numeric>
#include <utility>
#include <vector>

namespace velumo::kit {

// Runs, for the items 0 … count-1 taken in chunks of `chunk`:
//   - first(i) on the calling thread, one item after another in order;
//   - second(i) on the thread pool, for the items of a chunk once the first stage has done them all;
//   - done(from, to) on the calling thread, in order, once the second stage has done the items from … to-1.
// While the pool works on one chunk, the calling thread finishes the chunk before it and then runs the first
// stage of the next. So done() has been called for item i before first(i + 2 * chunk) runs: per-item state
// can live in 2 * chunk places, item i in place i % (2 * chunk). A failure of any stage waits for the pool and
// passes on; for `second`, the first failure of a chunk, instead of that chunk's `done`.
template<typename First, typename Second, typename Done>
void pipeline(int count, int chunk, First first, Second second, Done done)
{
    std::vector<int> items;
    QFuture<void> running;
    QMutex failureLock;
    std::exception_ptr failure; // of `second` in the running chunk
    const auto waitForPool = qScopeGuard([&running] { running.waitForFinished(); });
    int runningFrom = 0;
    int runningTo = 0;
    for (int from = 0; from < count; from += chunk) {
        const int to = std::min(from + chunk, count);
        for (int i = from; i < to; ++i)
            first(i);
        running.waitForFinished();
        if (failure)
            std::rethrow_exception(failure);
        items.resize(size_t(to - from));
        std::iota(items.begin(), items.end(), from);
        const int finishedFrom = runningFrom;
        const int finishedTo = runningTo;
        running = QtConcurrent::map(items, [&](int i) {
            try {
                second(i);
            } catch (...) {
                const QMutexLocker locker(&failureLock);
                if (!failure)
                    failure = std::current_exception();
            }
        });
        runningFrom = from;
        runningTo = to;
        if (finishedTo > finishedFrom)
            done(finishedFrom, finishedTo);
    }
    running.waitForFinished();
    if (failure)
        std::rethrow_exception(failure);
    if (runningTo > runningFrom)
        done(runningFrom, runningTo);
}

// The three stages over a stream of chunks whose number is not known in advance, with up to `depth` chunks past
// the first stage and not yet done, for a first stage that should seldom wait (a thread reading many small files
// or rows): readChunk(k) runs on the calling thread, in order, and returns false when the stream ended before
// chunk k (nothing is then read into it); second(k) runs on the thread pool for each chunk read; done(k) runs on
// the calling thread, in order, for every chunk the pool has finished whenever the calling thread is between
// chunks, and the calling thread waits only when all `depth` chunks are still in flight (running the oldest
// one's second stage itself if the pool has not started it). Per-chunk state fits in `depth` places (chunk k at
// k % depth): done(k) has been called before readChunk(k + depth) runs. A failure of any stage waits for the
// pool and passes on; for `second`, the failure of a chunk instead of that chunk's `done`.
template<typename ReadChunk, typename Second, typename Done>
void pipelineAheadStream(int depth, ReadChunk readChunk, Second second, Done done)
{
    std::vector<QFuture<void>> running(static_cast<size_t>(depth));
    std::vector<std::exception_ptr> failures(static_cast<size_t>(depth)); // of `second`, per place
    const auto waitForPool = qScopeGuard([&running] {
        for (QFuture<void>& future : running)
            future.waitForFinished();
    });
    int doneChunks = 0;
    // Waiting for a future whose task has not started runs it on this thread (QFuture takes it from the pool).
    const auto finishNext = [&] {
        const int k = doneChunks++;
        const size_t at = size_t(k % depth);
        running[at].waitForFinished();
        if (failures[at])
            std::rethrow_exception(failures[at]);
        done(k);
    };
    int k = 0;
    for (;; ++k) {
        while (doneChunks < k && (doneChunks <= k - depth || running[size_t(doneChunks % depth)].isFinished()))
            finishNext();
        if (!readChunk(k))
            break;
        const size_t at = size_t(k % depth);
        failures[at] = nullptr;
        running[at] = QtConcurrent::run([&second, &failures, k, at] {
            try {
                second(k);
            } catch (...) {
                failures[at] = std::current_exception();
            }
        });
    }
    while (doneChunks < k)
        finishNext();
}

// The same for the items 0 … count-1 in chunks of `chunk`: first(i) on the calling thread, in order; second(i)
// on the thread pool for the items of a chunk once the first stage has done them all; done(from, to) on the
// calling thread as above. Per-item state fits in depth * chunk places (item i at i % (depth * chunk)): done()
// has been called for item i before first(i + depth * chunk) runs.
template<typename First, typename Second, typename Done>
void pipelineAhead(int count, int chunk, int depth, First first, Second second, Done done)
{
    const auto range = [count, chunk](int k) { return std::pair(k * chunk, std::min(k * chunk + chunk, count)); };
    pipelineAheadStream(
        depth,
        [&](int k) {
            const auto [from, to] = range(k);
            for (int i = from; i < to; ++i)
                first(i);
            return from < to;
        },
        [&](int k) {
            const auto [from, to] = range(k);
            for (int i = from; i < to; ++i)
                second(i);
        },
        [&](int k) {
            const auto [from, to] = range(k);
            done(from, to);
        });
}

} // namespace velumo::kit
