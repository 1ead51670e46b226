/*
 * Checks a freshness verdict as a plain value, without files: the whole days between build and
 * source, the dates made from seconds, and the states' text form.
 */
#include "FreshnessKit/SourceFreshness.h"

#include <gtest/gtest.h>

#include <vector>

using namespace FreshnessKit;
using State = SourceFreshness::State;

TEST(SourceFreshnessTest, StaleDaysCountWholeDaysOfATimeStampBuild)
{
    struct DaysCase {
        std::optional<std::int64_t> build;
        std::optional<std::int64_t> source;
        std::int64_t expected;
    };
    // A missing time or a source no newer than the build gives 0. Partial days are dropped: 86,399
    // seconds count as 0. A build too small for a time stamp gives -1, also for INT64_MIN, where
    // subtracting first would overflow.
    const std::vector<DaysCase> cases = {
        {std::nullopt, 2'000'000'000, 0},
        {1'700'000'000, std::nullopt, 0},
        {1'700'000'000, 1'700'000'000, 0},
        {1'700'000'000, 1'600'000'000, 0},
        {1'700'000'000, 1'700'000'000 + 86'399, 0},
        {1'700'000'000, 1'700'000'000 + 2 * 86'400 + 5, 2},
        {999'999'999, 1'700'000'000, -1},
        {INT64_MIN, INT64_MAX, -1},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(::testing::PrintToString(testCase.build) + " " + ::testing::PrintToString(testCase.source));
        EXPECT_EQ((SourceFreshness{State::stale, testCase.build, testCase.source}.staleDays()), testCase.expected);
    }
    // This build is far smaller than the one rejected above, yet it still converts to a date.
    const SourceFreshness dated{State::upToDate, 86'400, std::nullopt};
    EXPECT_EQ(PlatformKit::unixSeconds(*dated.installedDate()), 86'400.0);
    EXPECT_EQ(dated.sourceDate(), std::nullopt);
}

TEST(SourceFreshnessTest, StatesReadFromExactRawValues)
{
    for (const State state : {State::upToDate, State::stale, State::notInstalled, State::unknown}) {
        EXPECT_EQ(sourceFreshnessStateFromRaw(rawValue(state)), state);
    }
    EXPECT_EQ(sourceFreshnessStateFromRaw("UpToDate"), std::nullopt);
    EXPECT_EQ(sourceFreshnessStateFromRaw("not_installed"), std::nullopt);
}
