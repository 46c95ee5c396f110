/*
 * Runs the random walk as a test in two ways: three fixed seeds of 300 actions each in the
 * ordinary run, and a range of seeds given through the environment. Both fail with a report that
 * holds the seed, the findings and the replay command, so a failing walk can be repeated.
 */
#include "random_walk.h"

#include <gtest/gtest.h>

namespace velumo::test {
namespace {

constexpr int kActions = 300;

std::string report(quint32 seed, const WalkOutcome& outcome)
{
    return QStringLiteral("seed %1, %2 actions; replay: %3\n%4")
        .arg(seed)
        .arg(outcome.actions)
        .arg(outcome.replay, outcome.findings.join(QStringLiteral("\n\n")))
        .toStdString();
}

class RandomWalk : public testing::TestWithParam<quint32> {};

TEST_P(RandomWalk, NoCrashSanitizerReportHangOrUntypedPageChange)
{
    const WalkOutcome outcome = randomWalk(GetParam(), kActions);
    EXPECT_TRUE(outcome.findings.isEmpty()) << report(GetParam(), outcome);
}

INSTANTIATE_TEST_SUITE_P(FixedSeeds, RandomWalk, testing::Values(1u, 2u, 3u));

// Many walks by hand: VELUMO_WALK_SEEDS=FIRST-LAST [VELUMO_WALK_ACTIONS=N] (see the README).
TEST(RandomWalkByHand, SeedsFromTheEnvironment)
{
    // An unset variable splits into one empty part, not two, so the ordinary run skips this test.
    const QStringList seeds = qEnvironmentVariable("VELUMO_WALK_SEEDS").split(QLatin1Char('-'));
    if (seeds.size() != 2)
        GTEST_SKIP() << "VELUMO_WALK_SEEDS=FIRST-LAST runs these walks";
    const int actions = qEnvironmentVariableIsSet("VELUMO_WALK_ACTIONS") ? qEnvironmentVariableIntValue("VELUMO_WALK_ACTIONS")
                                                                         : kActions;
    int clean = 0;
    // Both ends are included: `4-6` makes three walks. A failing walk does not stop the later
    // ones.
    for (quint32 seed = seeds[0].toUInt(); seed <= seeds[1].toUInt(); ++seed) {
        const WalkOutcome outcome = randomWalk(seed, actions);
        if (outcome.findings.isEmpty())
            ++clean;
        else
            ADD_FAILURE() << report(seed, outcome);
    }
    std::printf("random walks: %d clean of %u, %d actions each\n", clean, seeds[1].toUInt() - seeds[0].toUInt() + 1,
                actions);
}

} // namespace
} // namespace velumo::test
