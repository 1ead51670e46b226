#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace PlatformKit {

using Clock = std::chrono::system_clock;
using TimePoint = std::chrono::time_point<Clock, std::chrono::duration<double>>;

/// Seconds between 1970-01-01 and the platform's reference date 2001-01-01 (UTC).
inline constexpr double referenceDateOffset = 978307200.0;

[[nodiscard]] TimePoint now();
[[nodiscard]] TimePoint fromUnixSeconds(double seconds);
[[nodiscard]] double unixSeconds(TimePoint time);
[[nodiscard]] TimePoint fromReferenceDateSeconds(double seconds);  ///< seconds since 2001-01-01
[[nodiscard]] double referenceDateSeconds(TimePoint time);

/// "YYYY-MM-DDTHH:MM:SSZ" in UTC; fractions of a second are dropped.
[[nodiscard]] std::string formatISO8601(TimePoint time);
/// Parses "YYYY-MM-DDTHH:MM:SSZ" (also with fractional seconds or a +hh:mm offset); absent when malformed.
[[nodiscard]] std::optional<TimePoint> parseISO8601(std::string_view text);

/// The strict form of the platform's default ISO-8601 formatter: as parseISO8601 but
/// with whole seconds only (a fraction gives absent).
[[nodiscard]] std::optional<TimePoint> parseISO8601WholeSeconds(std::string_view text);

/// Whole days from `from` to `to` in the Gregorian calendar of the local time zone (the
/// day field of the calendar difference, so a day across a clock change is still one
/// day); negative when `to` lies before `from`, 0 for 23 hours. Throws UnicodeError when
/// ICU cannot make the calendar.
[[nodiscard]] std::int64_t calendarDaysBetween(TimePoint from, TimePoint to);

}  // namespace PlatformKit

namespace PlatformKit {

/// The day of the time as "yyyy-MM-dd" on the Gregorian calendar in the process's time
/// zone (TZ, else the system's); absent when the time lies outside what the C library's
/// calendar can hold or is not a number.
[[nodiscard]] std::optional<std::string> formatLocalDay(TimePoint time);

}  // namespace PlatformKit
