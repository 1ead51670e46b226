/*
 * Converts times to and from second counts and ISO 8601 text, and works out days in the local time
 * zone. Seconds since 1970 are the common form the conversions pass through. The ISO 8601
 * functions compute in UTC without any time zone data; the parser moves one position through the
 * text, which its helpers advance as they match. The local-day functions rely on ICU's default
 * zone and on the C library's zone respectively. Text that does not parse and times out of range
 * give nothing, while ICU failures throw UnicodeError.
 */
#include "PlatformKit/Dates.h"

#include "PlatformKit/Unicode.h"

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>

using namespace PlatformKit;

namespace {

using Days = std::chrono::sys_days;

// Reads exactly `count` decimal digits at `position`.
std::optional<int> digits(std::string_view text, std::size_t& position, std::size_t count)
{
    if (position + count > text.size()) {
        return std::nullopt;
    }
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[position + i];
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    // Moved only after all the digits were read, so a failed read leaves the position where it
    // was.
    position += count;
    return value;
}

// Consumes c if it comes next and otherwise leaves the position alone, so it serves for optional
// parts as well as required ones.
bool expect(std::string_view text, std::size_t& position, char c)
{
    if (position < text.size() && text[position] == c) {
        ++position;
        return true;
    }
    return false;
}

}  // namespace

TimePoint PlatformKit::now()
{
    return std::chrono::time_point_cast<TimePoint::duration>(Clock::now());
}

TimePoint PlatformKit::fromUnixSeconds(double seconds)
{
    return TimePoint(TimePoint::duration(seconds));
}

double PlatformKit::unixSeconds(TimePoint time)
{
    return time.time_since_epoch().count();
}

TimePoint PlatformKit::fromReferenceDateSeconds(double seconds)
{
    // The offset added here is the one referenceDateSeconds subtracts; the two must stay in step
    // for values to survive a round trip.
    return fromUnixSeconds(seconds + referenceDateOffset);
}

double PlatformKit::referenceDateSeconds(TimePoint time)
{
    return unixSeconds(time) - referenceDateOffset;
}

std::string PlatformKit::formatISO8601(TimePoint time)
{
    // Whole seconds, rounded down, so a time never prints as a later second.
    const auto seconds = static_cast<long long>(std::floor(unixSeconds(time)));
    const std::chrono::sys_seconds whole{std::chrono::seconds(seconds)};
    // Rounding down matters before 1970, where it keeps the time of day from going negative: -1
    // second falls on day -1, which leaves 86399 seconds, so it prints as 1969-12-31T23:59:59Z.
    const auto day = std::chrono::floor<std::chrono::days>(whole);
    const std::chrono::year_month_day date{day};
    const std::chrono::hh_mm_ss clock{whole - day};
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return buffer;
}

std::optional<TimePoint> PlatformKit::parseISO8601(std::string_view text)
{
    // The fields are first read by shape alone; whether they form a real date and time is checked
    // once the whole text has matched.
    std::size_t position = 0;
    const auto year = digits(text, position, 4);
    if (!year || !expect(text, position, '-')) {
        return std::nullopt;
    }
    const auto month = digits(text, position, 2);
    if (!month || !expect(text, position, '-')) {
        return std::nullopt;
    }
    const auto day = digits(text, position, 2);
    if (!day || !expect(text, position, 'T')) {
        return std::nullopt;
    }
    const auto hour = digits(text, position, 2);
    if (!hour || !expect(text, position, ':')) {
        return std::nullopt;
    }
    const auto minute = digits(text, position, 2);
    if (!minute || !expect(text, position, ':')) {
        return std::nullopt;
    }
    const auto second = digits(text, position, 2);
    if (!second) {
        return std::nullopt;
    }

    double fraction = 0.0;
    if (expect(text, position, '.')) {
        double scale = 0.1;
        const std::size_t start = position;
        while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
            // Each digit weighs a tenth of the one before: ".25" adds 2 * 0.1 and 5 * 0.01. Any
            // number of digits is taken, but a "." with none is refused below.
            fraction += (text[position] - '0') * scale;
            scale /= 10;
            ++position;
        }
        if (position == start) {
            return std::nullopt;
        }
    }

    int offsetSeconds = 0;
    // A zone is required, either "Z" or a signed offset; a text that ends after the seconds is
    // refused rather than taken as local time.
    if (!expect(text, position, 'Z')) {
        if (position >= text.size() || (text[position] != '+' && text[position] != '-')) {
            return std::nullopt;
        }
        const int sign = text[position] == '-' ? -1 : 1;
        ++position;
        const auto offsetHours = digits(text, position, 2);
        // The result is ignored on purpose, as the colon is optional: "+05:30" and "+0530" both
        // give 19800 seconds.
        expect(text, position, ':');
        const auto offsetMinutes = digits(text, position, 2);
        if (!offsetHours || !offsetMinutes || *offsetHours > 23 || *offsetMinutes > 59) {
            return std::nullopt;
        }
        offsetSeconds = sign * (*offsetHours * 3600 + *offsetMinutes * 60);
    }
    // Anything left over, even a trailing space, makes the text invalid.
    if (position != text.size()) {
        return std::nullopt;
    }

    const std::chrono::year_month_day date{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                                           std::chrono::day(static_cast<unsigned>(*day))};
    // ok() knows the month lengths and leap years, so 2024-02-29 passes and 2023-02-29 does not.
    // Hour 24 and a leap second written as 60 are refused.
    if (!date.ok() || *hour > 23 || *minute > 59 || *second > 59) {
        return std::nullopt;
    }
    const auto dayStart = Days(date).time_since_epoch();
    // The offset is subtracted because the text shows local time, which is UTC plus the offset:
    // 1970-01-02T01:00:00+02:00 gives 86400 + 3600 - 7200 = 82800, that is 23:00 UTC on the day
    // before.
    const long long total = std::chrono::duration_cast<std::chrono::seconds>(dayStart).count() + *hour * 3600LL +
                            *minute * 60LL + *second - offsetSeconds;
    return fromUnixSeconds(static_cast<double>(total) + fraction);
}

std::optional<TimePoint> PlatformKit::parseISO8601WholeSeconds(std::string_view text)
{
    // The seconds field ends at index 19; a "." there starts a fraction.
    if (text.size() > 19 && text[19] == '.') {
        return std::nullopt;
    }
    // The fields before it have fixed widths, so in any text the parser accepts, index 19 is the
    // first character after the seconds.
    return parseISO8601(text);
}

std::int64_t PlatformKit::calendarDaysBetween(TimePoint from, TimePoint to)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    // The calendar takes ownership of the zone, hence release(); keeping it in the pointer as well
    // would delete it twice.
    icu::GregorianCalendar calendar(zone.release(), status);
    if (U_FAILURE(status)) {
        throw UnicodeError(std::string("calendar unavailable: ") + u_errorName(status));
    }
    // ICU counts time in milliseconds since 1970.
    calendar.setTime(unixSeconds(from) * 1000.0, status);
    // Counts the whole days that fit when stepping from the first time at the same local clock
    // time: 23:00 to 01:00 the next day is 0, while noon to noon is 1 even across a clock change.
    // Negative when `to` is earlier by a day or more.
    const int32_t days = calendar.fieldDifference(unixSeconds(to) * 1000.0, UCAL_DATE, status);
    if (U_FAILURE(status)) {
        throw UnicodeError(std::string("calendar difference failed: ") + u_errorName(status));
    }
    return days;
}

std::optional<std::string> PlatformKit::formatLocalDay(TimePoint time)
{
    const double seconds = std::floor(unixSeconds(time));
    // time_t is 64-bit here; years beyond ±2^31 overflow struct tm, so stay well inside.
    constexpr double limit = 6.7e16;
    // Must precede the cast, which is undefined for values time_t cannot hold. The limit is about
    // 2.12 billion years, just under 2^31; NaN needs isfinite because it compares false with both
    // bounds.
    if (!std::isfinite(seconds) || seconds > limit || seconds < -limit) {
        return std::nullopt;
    }
    const auto whole = static_cast<std::time_t>(seconds);
    ::tzset();  // a changed TZ counts from the next call on
    std::tm local{};
    // localtime_r need not look at TZ itself, so it relies on the tzset call before it.
    if (::localtime_r(&whole, &local) == nullptr) {
        return std::nullopt;
    }
    char buffer[48];
    // tm_year counts from 1900 and tm_mon from 0: May 2024 is held as 124 and 4.
    std::snprintf(buffer, sizeof buffer, "%04lld-%02d-%02d", static_cast<long long>(local.tm_year) + 1900,
                  local.tm_mon + 1, local.tm_mday);
    return std::string(buffer);
}
