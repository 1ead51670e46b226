/*
 * Checks how the age of a time point becomes a unit with a count, and how that becomes a short
 * phrase. Both are measured against a fixed present, so results do not depend on the clock. The
 * last test feeds ages that no 64-bit count of seconds can hold.
 */
#include "LocalizationKit/RelativeTime.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace LocalizationKit;
using PlatformKit::TimePoint;

namespace {

const TimePoint now = PlatformKit::fromUnixSeconds(1'800'000'000.0);

// Negative values give times in the future. The floating-point duration lets fractions, huge
// values and NaN through.
TimePoint secondsAgo(double seconds)
{
    return now - std::chrono::duration<double>(seconds);
}

}  // namespace

TEST(RelativeTimeTest, PhrasesTheAgeInTheLargestWholeUnit)
{
    struct Case {
        double ageSeconds;
        std::string expected;
    };
    // Counts are cut, never rounded: 3599 / 60 is 59.98 and gives 59m, 86399 / 3600 is 23.99 and
    // gives 23h. Days are the largest unit, so 90 days stay 90d.
    const std::vector<Case> cases = {
        {0, "0s ago"},       {0.99, "0s ago"},     {59, "59s ago"},      {59.9, "59s ago"},
        {60, "1m ago"},      {3599, "59m ago"},    {3600, "1h ago"},     {86399, "23h ago"},
        {86400, "1d ago"},   {90 * 86400.0, "90d ago"},
        {-0.9, "0s ago"},    // less than a second ahead truncates to now
        {-1.5, "just now"},  {-3600, "just now"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ageSeconds);
        EXPECT_EQ(RelativeTime::shortText(secondsAgo(c.ageSeconds), now), c.expected);
    }
    EXPECT_EQ(RelativeTime::shortText(std::nullopt, now), "\u2014");
}

TEST(RelativeTimeTest, BucketsCarryTheirCounts)
{
    using Kind = RelativeTime::Bucket::Kind;
    // 125 / 60 is 2.08, so two minutes.
    EXPECT_EQ(RelativeTime::bucket(secondsAgo(125), now), (RelativeTime::Bucket{Kind::minutes, 2}));
    EXPECT_EQ(RelativeTime::bucket(secondsAgo(7300), now), (RelativeTime::Bucket{Kind::hours, 2}));
    EXPECT_EQ(RelativeTime::bucket(secondsAgo(-2), now), (RelativeTime::Bucket{Kind::justNow, 0}));
    EXPECT_EQ(RelativeTime::bucket(std::nullopt, now), (RelativeTime::Bucket{Kind::none, 0}));
    // The same count in another unit must not compare equal.
    EXPECT_NE(RelativeTime::bucket(secondsAgo(125), now), (RelativeTime::Bucket{Kind::seconds, 2}));
}

TEST(RelativeTimeTest, SaturatesAgesBeyondTheIntegerRange)
{
    using Kind = RelativeTime::Bucket::Kind;
    const double huge = std::numeric_limits<double>::max();
    EXPECT_EQ(RelativeTime::bucket(secondsAgo(huge), now),
              (RelativeTime::Bucket{Kind::days, std::numeric_limits<std::int64_t>::max() / 86400}));
    EXPECT_EQ(RelativeTime::bucket(secondsAgo(-huge), now), (RelativeTime::Bucket{Kind::justNow, 0}));
    // 1e19 lies just above the largest 64-bit integer, about 9.22e18, so it must be capped before
    // conversion.
    EXPECT_EQ(RelativeTime::bucket(secondsAgo(1e19), now).kind, Kind::days);
    EXPECT_EQ(RelativeTime::bucket(secondsAgo(std::numeric_limits<double>::quiet_NaN()), now).kind, Kind::none);
}
