#pragma once
// The tests' wait for a condition: the event loop runs until it holds, never for a set time.

#include <QTest>

namespace velumo::test {

// Runs the event loop until `done` holds, for at most `ms` (30 seconds by default: a loaded machine is slow,
// and the wait ends as soon as `done` holds); answers whether it holds.
template <typename Predicate>
bool spinUntil(Predicate done, int ms = 30000)
{
    return QTest::qWaitFor(done, ms);
}

} // namespace velumo::test
