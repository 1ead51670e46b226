#pragma once

#include "PlatformKit/Dates.h"

#include <cstdint>
#include <optional>
#include <string>

/// The age of a moment as a short English phrase ("5m ago") for lists of recent events.
/// The phrases are fixed English texts, not localization keys.
namespace LocalizationKit::RelativeTime {

/// How old a moment is, in the largest whole unit below the next one.
struct Bucket {
    enum class Kind {
        seconds,  ///< less than a minute
        minutes,  ///< less than an hour
        hours,    ///< less than a day
        days,     ///< a day or more
        none,     ///< no moment given
        justNow,  ///< the moment lies in the future
    };
    Kind kind = Kind::none;
    std::int64_t count = 0;  ///< 0 for none and justNow

    bool operator==(const Bucket&) const = default;
};

/// The age in whole seconds (truncated toward zero) sorted into a bucket. A moment more
/// than a second ahead is justNow; an age beyond the 64-bit range counts as the largest.
[[nodiscard]] Bucket bucket(const std::optional<PlatformKit::TimePoint>& moment, PlatformKit::TimePoint now);

/// "<n>s ago", "<n>m ago", "<n>h ago", "<n>d ago", "just now", or "—" without a moment.
[[nodiscard]] std::string shortText(const std::optional<PlatformKit::TimePoint>& moment, PlatformKit::TimePoint now);

}  // namespace LocalizationKit::RelativeTime
