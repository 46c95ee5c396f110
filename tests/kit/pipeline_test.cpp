/*
 * Runs three-stage pipelines over numbered items and checks order, threads, reuse of places and
 * failures. The first and done stages must run on the calling thread, in order, while second may
 * run on pool threads in any order. Items share a ring of places, i % places, so done has to free
 * a place before first fills it again. FailingStages supplies the stages for the failure tests of
 * both pipeline and pipelineAhead; the stream variant takes its length from a read that returns
 * false.
 */
#include "kit/async/pipeline.h"

#include <QMutex>
#include <QThread>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace velumo;

namespace {

// What the calling thread saw, in order: "f3" for first(3), "d2-4" for done(2, 4).
struct Trace {
    QStringList calls;
    // Taken when the Trace is built, so a Trace must be created on the thread that calls the
    // pipeline.
    QThread* thread = QThread::currentThread();
    bool offThread = false;
};

// Three stages of which one throws its own name at one item (`done` at the chunk that starts there); they note
// the chunks done and count what runs.
struct FailingStages {
    std::string stage;
    int failingItem;
    QStringList done;
    QAtomicInt running = 0;

    void failAt(const char* name, int i) const
    {
        if (stage == name && i == failingItem)
            throw std::runtime_error(name);
    }
    auto first()
    {
        return [this](int i) { failAt("first", i); };
    }
    auto second()
    {
        return [this](int i) {
            // Yielding while the count is raised gives a pipeline that returns too early a better
            // chance of being caught. The count drops before failAt, so a throw cannot leave it
            // raised.
            running.ref();
            QThread::yieldCurrentThread();
            running.deref();
            failAt("second", i);
        };
    }
    auto finish()
    {
        return [this](int from, int to) {
            running.ref();
            // Here the stage throws while it still counts as running, so the guard has to lower
            // the count on that way out as well.
            const auto leaving = qScopeGuard([this] { running.deref(); });
            failAt("done", from);
            // Reached only when failAt did not throw, so the failing chunk is never noted. The
            // list needs no lock because done runs on the calling thread.
            done << QStringLiteral("%1-%2").arg(from).arg(to);
        };
    }
    // Runs `pipeline` (given the three stages) and checks that it throws the failing stage's name once
    // nothing of it runs any more.
    template <typename Pipeline>
    void expectFailure(Pipeline pipeline)
    {
        try {
            pipeline(first(), second(), finish());
            ADD_FAILURE() << "no failure: " << stage << failingItem;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), stage);
            EXPECT_EQ(running.loadAcquire(), 0) << stage; // nothing of the pool still runs
        }
    }
};

} // namespace

TEST(Pipeline, RunsEveryStageInOrderAndFreesEachPlaceBeforeItIsUsedAgain)
{
    struct Case {
        int count;
        int chunk;
        QStringList calls;
    };
    // With 5 items in chunks of 2 there are 4 places. Items 0 to 3 fill them, and item 4 needs
    // place 4 % 4 = 0, so d0-2 must come before f4. The last chunk is cut short to d4-5, and with
    // no items not even done is called.
    const QList<Case> cases = {
        {0, 2, {}},
        {1, 2, {"f0", "d0-1"}},
        {5, 2, {"f0", "f1", "f2", "f3", "d0-2", "f4", "d2-4", "d4-5"}},
        {4, 4, {"f0", "f1", "f2", "f3", "d0-4"}},
    };
    for (const Case& c : cases) {
        Trace trace;
        // Room for two chunks: one can be filled while the other is still being worked on.
        const int places = 2 * c.chunk;
        std::vector<int> place(size_t(places), -1); // the item in each place
        std::vector<int> squares(size_t(places), 0);
        QMutex lock;
        QList<int> second;
        bool overwritten = false;
        kit::pipeline(
            c.count, c.chunk,
            [&](int i) {
                trace.calls << QStringLiteral("f%1").arg(i);
                trace.offThread |= QThread::currentThread() != trace.thread;
                // Must be tested before the line below overwrites the place.
                overwritten |= place[size_t(i % places)] != -1; // its previous item was not done yet
                place[size_t(i % places)] = i;
            },
            [&](int i) {
                // Needs no lock, since items in flight have different places; only the shared list
                // below does.
                squares[size_t(i % places)] = i * i;
                const QMutexLocker locker(&lock);
                second << i;
            },
            [&](int from, int to) {
                trace.calls << QStringLiteral("d%1-%2").arg(from).arg(to);
                trace.offThread |= QThread::currentThread() != trace.thread;
                for (int i = from; i < to; ++i) {
                    // The place must still belong to this item, with the result of second already
                    // in it. Setting it to -1 then marks it free for item i + places.
                    EXPECT_EQ(place[size_t(i % places)], i);
                    EXPECT_EQ(squares[size_t(i % places)], i * i);
                    place[size_t(i % places)] = -1;
                }
            });
        EXPECT_EQ(trace.calls, c.calls) << c.count;
        EXPECT_FALSE(trace.offThread);
        EXPECT_FALSE(overwritten) << c.count;
        // The pool may finish items in any order, so only the set of items is compared.
        std::sort(second.begin(), second.end());
        QList<int> all;
        for (int i = 0; i < c.count; ++i)
            all << i;
        EXPECT_EQ(second, all);
    }
}

TEST(Pipeline, AFailureOfAnyStagePassesOnAfterThePoolIsDone)
{
    struct Case {
        const char* stage;
        int failingItem;
        QStringList done; // the chunks done before the failure
    };
    // Eight items in chunks of 2. When first fails at 5, only 0-2 is done, because first(4) and
    // first(5) come before done(2, 4). When second fails at 5, that done call still takes place,
    // as the failure only shows once chunk 4-6 is waited for.
    const QList<Case> cases = {
        {"first", 5, {"0-2"}},
        {"second", 1, {}},
        {"second", 5, {"0-2", "2-4"}},
        {"done", 2, {"0-2"}},
    };
    for (const Case& c : cases) {
        FailingStages stages{c.stage, c.failingItem};
        stages.expectFailure([](auto first, auto second, auto done) { kit::pipeline(8, 2, first, second, done); });
        EXPECT_EQ(stages.done, c.done) << c.stage << c.failingItem;
    }
}

TEST(PipelineAhead, RunsEveryStageInOrderAndFreesEachPlaceBeforeItIsUsedAgain)
{
    struct Case {
        int count;
        int chunk;
        int depth;
    };
    // The depth is how many chunks may be in flight. Depth 1 leaves no chunk to work ahead on, and
    // 1000 items in chunks of 3 end with a chunk of one item, 999-1000.
    const QList<Case> cases = {{0, 2, 2}, {1, 2, 3}, {5, 2, 1}, {4, 4, 2}, {1000, 3, 4}, {2000, 16, 8}};
    for (const Case& c : cases) {
        const int places = c.depth * c.chunk;
        // Atomic because pool threads read a place that the calling thread writes. Storing i + 1
        // keeps item 0 apart from a free place.
        std::vector<QAtomicInt> place(static_cast<size_t>(places)); // the item in each place + 1; 0 when free
        std::vector<int> squares(size_t(places), 0);
        QThread* const caller = QThread::currentThread();
        QList<int> firsts;
        QMutex lock;
        QList<int> seconds;
        QStringList done;
        QAtomicInt inDone = 0;
        bool offThread = false;
        bool overwritten = false;
        bool overlapping = false;
        bool early = false; // second(i) before first(i)
        kit::pipelineAhead(
            c.count, c.chunk, c.depth,
            [&](int i) {
                firsts << i;
                offThread |= QThread::currentThread() != caller;
                // The swap succeeds only on a free place. With 2 places, item 2 needs place 0
                // again, so it fails if item 0 has not been done by then.
                overwritten |= !place[size_t(i % places)].testAndSetOrdered(0, i + 1);
            },
            [&](int i) {
                early |= place[size_t(i % places)].loadAcquire() != i + 1;
                squares[size_t(i % places)] = i * i;
                const QMutexLocker locker(&lock);
                seconds << i;
            },
            [&](int from, int to) {
                offThread |= QThread::currentThread() != caller;
                // The flag goes from 0 to 1 on entry and back at the end; if it is already 1,
                // another done call is still running.
                overlapping |= !inDone.testAndSetOrdered(0, 1);
                done << QStringLiteral("%1-%2").arg(from).arg(to);
                for (int i = from; i < to; ++i) {
                    EXPECT_EQ(squares[size_t(i % places)], i * i);
                    // Freed only after the square was read, because item i + places may write to
                    // the same place from then on.
                    place[size_t(i % places)].storeRelease(0);
                }
                inDone.storeRelease(0);
            });
        QList<int> all;
        QStringList chunks;
        for (int i = 0; i < c.count; ++i)
            all << i;
        // The end is capped at the count: 5 items in chunks of 2 give 0-2, 2-4 and 4-5.
        for (int from = 0; from < c.count; from += c.chunk)
            chunks << QStringLiteral("%1-%2").arg(from).arg(std::min(from + c.chunk, c.count));
        EXPECT_EQ(firsts, all) << c.count;
        std::sort(seconds.begin(), seconds.end());
        EXPECT_EQ(seconds, all) << c.count;
        EXPECT_EQ(done, chunks) << c.count;
        EXPECT_FALSE(offThread);
        EXPECT_FALSE(overwritten) << c.count;
        EXPECT_FALSE(overlapping) << c.count;
        EXPECT_FALSE(early) << c.count;
    }
}

TEST(PipelineAhead, AFailureOfAnyStageStopsTheDoneCallsAndPassesOnWhenNothingRuns)
{
    struct Case {
        const char* stage;
        int failingItem;
    };
    for (const Case& c : {Case{"first", 5}, Case{"first", 0}, Case{"second", 1}, Case{"second", 13}, Case{"done", 4}}) {
        FailingStages stages{c.stage, c.failingItem};
        stages.expectFailure(
            [](auto first, auto second, auto done) { kit::pipelineAhead(40, 2, 3, first, second, done); });
        // How many chunks get done before the failure is left open, so only a limit is checked:
        // item 13 lies in chunk 12-14, which has 13 / 2 = 6 chunks before it.
        const QStringList& done = stages.done;
        // The chunks done are the first ones, in order, and none from the failing item's chunk on.
        EXPECT_LE(done.size(), c.failingItem / 2) << c.stage << c.failingItem;
        for (int k = 0; k < done.size(); ++k)
            EXPECT_EQ(done.at(k), QStringLiteral("%1-%2").arg(2 * k).arg(2 * k + 2));
    }
}

TEST(PipelineAhead, FinishesWhenEveryPoolThreadRunsOne)
{
    // Each pipeline waits for chunks that no free pool thread can take: it must run them itself.
    QThreadPool* const pool = QThreadPool::globalInstance();
    // As many pipelines as the pool has threads, each started on a pool thread, so that the
    // callers themselves can take up the whole pool.
    const int callers = pool->maxThreadCount();
    QList<QFuture<qint64>> sums;
    for (int k = 0; k < callers; ++k) {
        sums << QtConcurrent::run([] {
            // Only the first 8 values are used: depth 2 times chunks of 4.
            std::vector<qint64> values(64);
            qint64 sum = 0;
            kit::pipelineAhead(
                1000, 4, 2, [&](int i) { values[size_t(i % 8)] = i; },
                [&](int i) { values[size_t(i % 8)] *= 2; },
                [&](int from, int to) {
                    for (int i = from; i < to; ++i)
                        sum += values[size_t(i % 8)];
                });
            return sum;
        });
    }
    // Each pipeline sums 2 * i for i from 0 to 999, which is 999 * 1000. A pipeline that waited
    // forever for a free thread would hang here.
    for (QFuture<qint64>& sum : sums)
        EXPECT_EQ(sum.result(), 999 * 1000);
}

TEST(PipelineAheadStream, ReadsUntilTheStreamEndsAndFinishesEveryChunkReadInOrder)
{
    // Covers an empty stream as well as streams shorter and longer than the depth of 3.
    for (const int chunks : {0, 1, 7, 50}) {
        QList<int> reads;
        QMutex lock;
        QList<int> seconds;
        QList<int> done;
        kit::pipelineAheadStream(
            3,
            [&](int k) {
                // With 7 chunks the reads are 0 to 7; read 7 returns false, so it gets neither a
                // second nor a done call.
                reads << k;
                return k < chunks;
            },
            [&](int k) {
                const QMutexLocker locker(&lock);
                seconds << k;
            },
            [&](int k) { done << k; });
        QList<int> all;
        for (int k = 0; k < chunks; ++k)
            all << k;
        EXPECT_EQ(reads, all + QList<int>{chunks}) << chunks; // the read that finds the end is the last
        std::sort(seconds.begin(), seconds.end());
        EXPECT_EQ(seconds, all) << chunks;
        EXPECT_EQ(done, all) << chunks;
    }
}
