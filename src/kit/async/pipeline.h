#pragma once
// A two-stage pipeline over numbered items: one stage in order on the calling thread, the other on the thread
// pool. It serves work on many small files: one thread reading or writing them one after another is faster
// than many threads at once (concurrent opens contend in the kernel), while decoding, analysing or encoding
// is spread over the pool.

#include <QMutex>
#include <QScopeGuard>
#include <QWaitCondition>
#include <QtConcurrent>
#include <algorithm>
#include <exception>
#include <numeric>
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

// The same three stages for a first stage that should never wait for the others (a thread reading many small
// files): up to `depth` chunks are past the first stage and not yet done, and done(from, to) runs, in order and
// one call at a time, on whichever thread finished the chunk that completes the order (a pool thread, or the
// calling thread). The calling thread waits only when all `depth` chunks are still in flight; it then runs the
// second stage of the oldest chunk itself if the pool has not started it yet, so the pool being slow or full
// never stalls it for long, and a pipeline run from a pool thread cannot wait on itself. Per-item state fits in
// depth * chunk places (item i at i % (depth * chunk)): done() has been called for item i before
// first(i + depth * chunk) runs. After the first failure of any stage no further done() starts; the failure
// passes on once nothing of the pipeline runs any more.
template<typename First, typename Second, typename Done>
void pipelineAhead(int count, int chunk, int depth, First first, Second second, Done done)
{
    const int chunks = (count + chunk - 1) / chunk;
    struct Order {
        QMutex lock;
        QWaitCondition advanced;
        std::vector<char> ready; // per chunk: its second stage has finished
        int doneChunks = 0;
        bool draining = false; // a thread is calling done() for the chunks that are ready in order
        std::exception_ptr failure;
    } order;
    order.ready.assign(size_t(chunks), 0);
    const auto fail = [&order](std::exception_ptr failure) {
        if (!order.failure)
            order.failure = std::move(failure);
    };
    // The second stage of chunk k, then done() for every chunk that is ready in order, unless another thread
    // already does that (it sees this chunk ready before it stops).
    const auto runChunk = [&](int k) {
        const int from = k * chunk;
        const int to = std::min(from + chunk, count);
        std::exception_ptr failure;
        try {
            for (int i = from; i < to; ++i)
                second(i);
        } catch (...) {
            failure = std::current_exception();
        }
        QMutexLocker locker(&order.lock);
        if (failure)
            fail(failure);
        order.ready[size_t(k)] = 1;
        if (order.draining)
            return;
        order.draining = true;
        while (!order.failure && order.doneChunks < chunks && order.ready[size_t(order.doneChunks)]) {
            const int next = order.doneChunks;
            locker.unlock();
            try {
                done(next * chunk, std::min(next * chunk + chunk, count));
                failure = nullptr;
            } catch (...) {
                failure = std::current_exception();
            }
            locker.relock();
            if (failure)
                fail(failure);
            else
                ++order.doneChunks;
            order.advanced.wakeAll();
        }
        order.draining = false;
    };
    std::vector<QFuture<void>> running(static_cast<size_t>(chunks));
    // Waiting for a future whose task has not started runs it on this thread (QFuture takes it from the pool).
    const auto waitForAll = qScopeGuard([&running] {
        for (QFuture<void>& future : running)
            future.waitForFinished();
    });
    for (int k = 0; k < chunks; ++k) {
        if (k >= depth) {
            running[size_t(k - depth)].waitForFinished();
            QMutexLocker locker(&order.lock);
            while (!order.failure && order.doneChunks <= k - depth)
                order.advanced.wait(&order.lock);
            if (order.failure)
                break;
        }
        try {
            for (int i = k * chunk; i < std::min(k * chunk + chunk, count); ++i)
                first(i);
        } catch (...) {
            const QMutexLocker locker(&order.lock);
            fail(std::current_exception());
            break;
        }
        running[size_t(k)] = QtConcurrent::run([&runChunk, k] { runChunk(k); });
    }
    for (QFuture<void>& future : running)
        future.waitForFinished();
    if (order.failure)
        std::rethrow_exception(order.failure);
}

} // namespace velumo::kit
