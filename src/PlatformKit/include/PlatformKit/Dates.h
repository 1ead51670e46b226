#pragma once

#include <chrono>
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

}  // namespace PlatformKit

namespace PlatformKit {

/// The day of the time as "yyyy-MM-dd" on the Gregorian calendar in the process's time
/// zone (TZ, else the system's); absent when the time lies outside what the C library's
/// calendar can hold or is not a number.
[[nodiscard]] std::optional<std::string> formatLocalDay(TimePoint time);

}  // namespace PlatformKit
