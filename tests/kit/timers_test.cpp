/*
 * Drives timers by a clock that moves only in advance(), so the tests never wait. Callbacks run
 * inside advance(), in order of due time, and now() reads the due time while they run.
 */
#include "kit/async/timers.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using velumo::kit::ManualTimers;
using velumo::kit::Timer;

TEST(ManualTimers, FireInDueOrderAtTheirOwnTime)
{
    ManualTimers timers;
    QStringList fired;
    auto a = timers.create([&] { fired << QStringLiteral("a@%1").arg(timers.now()); });
    auto b = timers.create([&] { fired << QStringLiteral("b@%1").arg(timers.now()); });
    auto c = timers.create([&] { fired << QStringLiteral("c@%1").arg(timers.now()); });
    a->start(300ms);
    b->start(100ms);
    c->start(300ms);
    EXPECT_EQ(timers.pending(), 3);
    timers.advance(250ms);
    EXPECT_EQ(fired, QStringList({"b@100"}));
    EXPECT_EQ(timers.now(), 250);
    timers.advance(1000ms);
    // a and c are both due at 300, and a, started first, fires first.
    EXPECT_EQ(fired, QStringList({"b@100", "a@300", "c@300"}));
    EXPECT_EQ(timers.now(), 1250);
    EXPECT_EQ(timers.pending(), 0);
}

TEST(ManualTimers, RestartReplacesAndStopDrops)
{
    ManualTimers timers;
    int fired = 0;
    auto timer = timers.create([&] { ++fired; });
    timer->start(600ms);
    timers.advance(500ms);
    // The restart at 500 moves the due time from 600 to 1100, so nothing fires at 1000.
    timer->start(600ms);
    timers.advance(500ms);
    EXPECT_EQ(fired, 0);
    timers.advance(100ms);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer->isActive());

    timer->start(10ms);
    timer->stop();
    timers.advance(100ms);
    EXPECT_EQ(fired, 1);
}

TEST(ManualTimers, CallbacksMayStartOrDestroyTimers)
{
    ManualTimers timers;
    std::unique_ptr<Timer> self;
    int later = 0;
    auto second = timers.create([&] { ++later; });
    self = timers.create([&] {
        second->start(50ms);
        // Destroys the timer whose callback is running, which must not break the rest of
        // advance(). The timer started just before is due at 10 + 50 = 60, within the same advance
        // to 100.
        self.reset();
    });
    self->start(10ms);
    timers.advance(100ms);
    EXPECT_EQ(self, nullptr);
    EXPECT_EQ(later, 1);
}
