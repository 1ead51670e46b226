/*
 * Derives days and dates from the two time stamps of a SourceFreshness and maps its states to
 * their texts and back. It reads no files and does not set the state.
 */
#include "FreshnessKit/SourceFreshness.h"

using namespace FreshnessKit;

namespace {

constexpr std::int64_t secondsPerDay = 86'400;

std::optional<PlatformKit::TimePoint> dateOf(const std::optional<std::int64_t>& seconds)
{
    if (!seconds) {
        return std::nullopt;
    }
    return PlatformKit::fromUnixSeconds(static_cast<double>(*seconds));
}

}  // namespace

std::int64_t SourceFreshness::staleDays() const
{
    // The order of the tests matters: a build of 42 gives 0 while the sources are not newer, and
    // -1 once they are. For a build at 1,700,000,000 and sources at 1,700,200,000 the gap of
    // 200,000 seconds divided by 86,400 gives 2, as the part day is dropped.
    if (!sourceMTime || !installedBuild || *sourceMTime <= *installedBuild) {
        return 0;
    }
    if (*installedBuild < smallestTimeStampBuild) {
        return -1;
    }
    return (*sourceMTime - *installedBuild) / secondsPerDay;
}

std::optional<PlatformKit::TimePoint> SourceFreshness::installedDate() const
{
    return dateOf(installedBuild);
}

std::optional<PlatformKit::TimePoint> SourceFreshness::sourceDate() const
{
    return dateOf(sourceMTime);
}

std::string_view FreshnessKit::rawValue(SourceFreshness::State state)
{
    switch (state) {
    case SourceFreshness::State::upToDate: return "upToDate";
    case SourceFreshness::State::stale: return "stale";
    case SourceFreshness::State::notInstalled: return "notInstalled";
    case SourceFreshness::State::unknown: return "unknown";
    }
    return "unknown";
}

std::optional<SourceFreshness::State> FreshnessKit::sourceFreshnessStateFromRaw(std::string_view raw)
{
    using State = SourceFreshness::State;
    // Compares against rawValue(), so the spelling lives in one place, but a new state must be
    // added to this list to be recognized.
    for (const State state : {State::upToDate, State::stale, State::notInstalled, State::unknown}) {
        if (rawValue(state) == raw) {
            return state;
        }
    }
    return std::nullopt;
}
