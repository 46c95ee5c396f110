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
    QThread* thread = QThread::currentThread();
    bool offThread = false;
};

} // namespace

TEST(Pipeline, RunsEveryStageInOrderAndFreesEachPlaceBeforeItIsUsedAgain)
{
    struct Case {
        int count;
        int chunk;
        QStringList calls;
    };
    const QList<Case> cases = {
        {0, 2, {}},
        {1, 2, {"f0", "d0-1"}},
        {5, 2, {"f0", "f1", "f2", "f3", "d0-2", "f4", "d2-4", "d4-5"}},
        {4, 4, {"f0", "f1", "f2", "f3", "d0-4"}},
    };
    for (const Case& c : cases) {
        Trace trace;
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
                overwritten |= place[size_t(i % places)] != -1; // its previous item was not done yet
                place[size_t(i % places)] = i;
            },
            [&](int i) {
                squares[size_t(i % places)] = i * i;
                const QMutexLocker locker(&lock);
                second << i;
            },
            [&](int from, int to) {
                trace.calls << QStringLiteral("d%1-%2").arg(from).arg(to);
                trace.offThread |= QThread::currentThread() != trace.thread;
                for (int i = from; i < to; ++i) {
                    EXPECT_EQ(place[size_t(i % places)], i);
                    EXPECT_EQ(squares[size_t(i % places)], i * i);
                    place[size_t(i % places)] = -1;
                }
            });
        EXPECT_EQ(trace.calls, c.calls) << c.count;
        EXPECT_FALSE(trace.offThread);
        EXPECT_FALSE(overwritten) << c.count;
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
    const QList<Case> cases = {
        {"first", 5, {"0-2"}},
        {"second", 1, {}},
        {"second", 5, {"0-2", "2-4"}},
        {"done", 2, {"0-2"}},
    };
    for (const Case& c : cases) {
        QStringList done;
        QAtomicInt running = 0;
        QAtomicInt afterFailure = 0;
        bool thrown = false;
        try {
            kit::pipeline(
                8, 2,
                [&](int i) {
                    if (c.stage == std::string("first") && i == c.failingItem)
                        throw std::runtime_error("first");
                },
                [&](int i) {
                    running.ref();
                    QThread::yieldCurrentThread();
                    running.deref();
                    if (c.stage == std::string("second") && i == c.failingItem)
                        throw std::runtime_error("second");
                },
                [&](int from, int to) {
                    if (c.stage == std::string("done") && from == c.failingItem)
                        throw std::runtime_error("done");
                    done << QStringLiteral("%1-%2").arg(from).arg(to);
                });
        } catch (const std::runtime_error& error) {
            thrown = error.what() == std::string(c.stage);
            afterFailure = running.loadAcquire();
        }
        EXPECT_TRUE(thrown) << c.stage << c.failingItem;
        EXPECT_EQ(afterFailure.loadAcquire(), 0) << c.stage; // nothing of the pool still runs
        EXPECT_EQ(done, c.done) << c.stage << c.failingItem;
    }
}
