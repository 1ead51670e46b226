#pragma once

#include "PlatformKit/Dates.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace FreshnessKit {

/// Whether an installed bundle was built from the current sources of its application
/// folder. The bundle's CFBundleVersion holds its build time in seconds since 1970.
struct SourceFreshness {
    enum class State {
        upToDate,      ///< "upToDate": not older than the sources (60 seconds of grace)
        stale,         ///< "stale": the sources changed more than 60 seconds after the build
        notInstalled,  ///< "notInstalled": no installed bundle was given
        unknown,       ///< "unknown": a bundle was given but the comparison cannot be made
    };

    /// Builds below this are counters, not time stamps.
    static constexpr std::int64_t smallestTimeStampBuild = 1'000'000'000;

    State state = State::unknown;
    std::optional<std::int64_t> installedBuild;  ///< the bundle's CFBundleVersion as an integer
    std::optional<std::int64_t> sourceMTime;     ///< latest source modification, seconds since 1970

    /// Whole days the sources are ahead of the build; 0 when either is absent or the
    /// sources are not ahead; -1 when the build is no time stamp (below 1,000,000,000).
    [[nodiscard]] std::int64_t staleDays() const;
    [[nodiscard]] std::optional<PlatformKit::TimePoint> installedDate() const;
    [[nodiscard]] std::optional<PlatformKit::TimePoint> sourceDate() const;

    bool operator==(const SourceFreshness&) const = default;
};

[[nodiscard]] std::string_view rawValue(SourceFreshness::State state);
/// Exactly one of the four raw values (case-sensitive); absent otherwise.
[[nodiscard]] std::optional<SourceFreshness::State> sourceFreshnessStateFromRaw(std::string_view raw);

}  // namespace FreshnessKit
