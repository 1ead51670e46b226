#pragma once

#include "PlatformKit/Dates.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// Days carried as "yyyy-MM-dd" text in the exchanges.
namespace InteropKit::CLIExchangeDay {

/// The first 10 characters of a date or timestamp (all of it when shorter).
[[nodiscard]] std::string fromISO(std::string_view text);

/// The local day (process time zone) of the time moved by days × 86,400 seconds —
/// whole days of seconds, not calendar days, as peers compute it. None when the result
/// lies outside what a calendar date can hold.
[[nodiscard]] std::optional<std::string> addingDays(std::int64_t days, PlatformKit::TimePoint time);

}  // namespace InteropKit::CLIExchangeDay
