/*
 * Checks the conversions between TimePoint, ISO 8601 text, Unix seconds and reference-date
 * seconds, along with day counts and the local calendar day. TimePoint is the hub: a number or
 * text is turned into one and then read back by the counterpart function. formatISO8601 writes
 * UTC, while formatLocalDay follows the TZ variable, which its test sets through TempHome.
 */
#include "PlatformKit/Dates.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace PlatformKit;

TEST(DatesTest, FormatsWholeSecondsInUtc)
{
    struct Case {
        double unix;
        std::string text;
    };
    // Dropping the fraction means going to the earlier second, also before 1970: -0.5 gives
    // 23:59:59 of the day before, where cutting towards zero would give 1970-01-01T00:00:00Z.
    const std::vector<Case> cases = {
        {0, "1970-01-01T00:00:00Z"},
        {978307200, "2001-01-01T00:00:00Z"},
        {1700000000, "2023-11-14T22:13:20Z"},
        {1700000000.999, "2023-11-14T22:13:20Z"},  // fraction dropped, never rounded up
        {1709208000, "2024-02-29T12:00:00Z"},
        {-0.5, "1969-12-31T23:59:59Z"},
        {253402300799, "9999-12-31T23:59:59Z"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        EXPECT_EQ(formatISO8601(fromUnixSeconds(testCase.unix)), testCase.text);
        // The text has lost the fraction, so the way back is checked for whole seconds alone;
        // 1700000000.999 would return as 1700000000.
        if (testCase.unix == std::floor(testCase.unix)) {
            const auto parsed = parseISO8601(testCase.text);
            ASSERT_TRUE(parsed.has_value());
            EXPECT_DOUBLE_EQ(unixSeconds(*parsed), testCase.unix);
        }
    }
}

TEST(DatesTest, ParsesFractionsAndOffsets)
{
    struct Case {
        std::string text;
        double unix;
    };
    // The offset is subtracted to reach UTC: 09:15:30+01:00 is 08:15:30Z, and 03:45:30-0430 is
    // 03:45:30 plus 4:30, again 08:15:30Z. The colon in the offset may be left out, and .250
    // survives as a quarter of a second.
    const std::vector<Case> cases = {
        {"2025-03-01T08:15:30Z", 1740816930},
        {"2025-03-01T08:15:30.250Z", 1740816930.25},
        {"2025-03-01T09:15:30+01:00", 1740816930},
        {"2025-03-01T03:45:30-0430", 1740816930},
        {"2025-03-01T08:15:30+00:00", 1740816930},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        const auto parsed = parseISO8601(testCase.text);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_DOUBLE_EQ(unixSeconds(*parsed), testCase.unix);
    }
}

TEST(DatesTest, RejectsMalformedText)
{
    // Fields must have their full width and lie in range, so a one-digit month, 30 February, hour
    // 24 and minute 60 all fail. A time without a zone is refused rather than taken as UTC or
    // local, and nothing may stand before or after the text.
    const std::vector<std::string> invalid = {
        "", "x", "2025-03-01", "2025-03-01T08:15:30", "2025-03-01 08:15:30Z", "2025-02-30T00:00:00Z",
        "2025-13-01T00:00:00Z", "2025-03-01T24:00:00Z", "2025-03-01T08:60:00Z", "2025-03-01T08:15:30Zjunk",
        "2025-03-01T08:15:30.Z", "2025-3-01T08:15:30Z", "2025-03-01T08:15:30+1:00", " 2025-03-01T08:15:30Z",
    };
    for (const auto& text : invalid) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parseISO8601(text), std::nullopt);
    }
}

TEST(DatesTest, ReferenceDateIsStartOf2001)
{
    EXPECT_EQ(formatISO8601(fromReferenceDateSeconds(0)), "2001-01-01T00:00:00Z");
    EXPECT_DOUBLE_EQ(referenceDateSeconds(*parseISO8601("2001-01-01T00:00:00Z")), 0.0);
    // The two epochs lie 978307200 seconds apart, so converting between them is a plain shift by
    // that number.
    EXPECT_DOUBLE_EQ(referenceDateSeconds(fromUnixSeconds(1740816930.5)), 1740816930.5 - 978307200.0);
    EXPECT_DOUBLE_EQ(unixSeconds(fromReferenceDateSeconds(-978307200.0)), 0.0);

    const TimePoint current = now();
    // Compared in seconds and not as TimePoints, since a double may not hold the finest digits of
    // the clock.
    EXPECT_DOUBLE_EQ(referenceDateSeconds(fromReferenceDateSeconds(referenceDateSeconds(current))),
                     referenceDateSeconds(current));
    EXPECT_GT(unixSeconds(current), 1700000000.0);
}

// Offsets are accepted as in parseISO8601, but a fraction refuses the text instead of being cut
// off.
TEST(DatesTest, WholeSecondParsingRejectsFractions)
{
    EXPECT_TRUE(PlatformKit::parseISO8601WholeSeconds("2025-01-10T12:00:00Z"));
    EXPECT_TRUE(PlatformKit::parseISO8601WholeSeconds("2025-01-10T12:00:00+09:00"));
    EXPECT_FALSE(PlatformKit::parseISO8601WholeSeconds("2025-01-10T12:00:00.5Z"));
    EXPECT_FALSE(PlatformKit::parseISO8601WholeSeconds("2025-01-10T12:00:00"));
}

TEST(DatesTest, CalendarDaysCountWholeDays)
{
    const auto start = *PlatformKit::parseISO8601("2025-01-10T12:00:00Z");
    // Full 24-hour spans count, not changes of date: from noon, 23 hours reach the next date and
    // still give 0. Parts of a day are cut towards zero in both directions, so -36 hours gives -1
    // and -23 gives 0, where rounding down would give -2 and -1.
    const struct {
        double hours;
        std::int64_t days;
    } cases[] = {{0, 0}, {23, 0}, {24, 1}, {36, 1}, {71.9, 2}, {-36, -1}, {-23, 0}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.hours);
        const auto end = PlatformKit::fromUnixSeconds(PlatformKit::unixSeconds(start) + testCase.hours * 3600.0);
        EXPECT_EQ(PlatformKit::calendarDaysBetween(start, end), testCase.days);
    }
}

TEST(DatesTest, FormatsTheLocalDayInTheProcessTimeZone)
{
    TestSupport::TempHome home;
    // 2026-03-28T23:30:00Z is already the next day in Seoul and still the same in New York.
    const TimePoint time = fromUnixSeconds(1774740600);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"UTC", "2026-03-28"},
        {"Asia/Seoul", "2026-03-29"},
        {"America/New_York", "2026-03-28"},
    };
    for (const auto& [zone, day] : cases) {
        SCOPED_TRACE(zone);
        // The zone has to be picked up anew on each call; one remembered from the UTC row would
        // give the wrong day for Seoul.
        home.setEnv("TZ", zone);
        EXPECT_EQ(formatLocalDay(time), day);
    }
    home.setEnv("TZ", "UTC");
    // -1 is an ordinary time, one second before the epoch, and not a mark of failure.
    EXPECT_EQ(formatLocalDay(fromUnixSeconds(-1)), "1969-12-31");
    // fromUnixSeconds lets NaN and 1e300 through; it is formatLocalDay that gives nothing for
    // them.
    EXPECT_EQ(formatLocalDay(fromUnixSeconds(std::nan(""))), std::nullopt);
    EXPECT_EQ(formatLocalDay(fromUnixSeconds(1e300)), std::nullopt);
}
