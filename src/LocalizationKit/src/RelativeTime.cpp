#include "LocalizationKit/RelativeTime.h"

#include <cmath>
#include <limits>

using namespace LocalizationKit;

namespace {

// Doubles at the edge of the 64-bit range do not convert back safely; 2^63 is the first
// one that is out of range.
constexpr double int64Limit = 9223372036854775808.0;

std::int64_t saturatingWholeSeconds(double seconds)
{
    if (seconds >= int64Limit)
        return std::numeric_limits<std::int64_t>::max();
    if (seconds <= -int64Limit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(std::trunc(seconds));
}

}  // namespace

RelativeTime::Bucket RelativeTime::bucket(const std::optional<PlatformKit::TimePoint>& moment,
                                          PlatformKit::TimePoint now)
{
    using Kind = Bucket::Kind;
    if (!moment)
        return {Kind::none, 0};
    const double age = (now - *moment).count();
    // A NaN age has no order at all; it reads as no moment rather than as some number.
    if (std::isnan(age))
        return {Kind::none, 0};
    const std::int64_t seconds = saturatingWholeSeconds(age);
    if (seconds < 0)
        return {Kind::justNow, 0};
    if (seconds < 60)
        return {Kind::seconds, seconds};
    if (seconds < 3600)
        return {Kind::minutes, seconds / 60};
    if (seconds < 86400)
        return {Kind::hours, seconds / 3600};
    return {Kind::days, seconds / 86400};
}

std::string RelativeTime::shortText(const std::optional<PlatformKit::TimePoint>& moment, PlatformKit::TimePoint now)
{
    const Bucket value = bucket(moment, now);
    switch (value.kind) {
    case Bucket::Kind::seconds:
        return std::to_string(value.count) + "s ago";
    case Bucket::Kind::minutes:
        return std::to_string(value.count) + "m ago";
    case Bucket::Kind::hours:
        return std::to_string(value.count) + "h ago";
    case Bucket::Kind::days:
        return std::to_string(value.count) + "d ago";
    case Bucket::Kind::none:
        return "\u2014";
    case Bucket::Kind::justNow:
        return "just now";
    }
    return "\u2014";
}
