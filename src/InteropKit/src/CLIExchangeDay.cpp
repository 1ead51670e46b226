#include "InteropKit/CLIExchangeDay.h"

#include "PlatformKit/Unicode.h"

using namespace InteropKit;

std::string CLIExchangeDay::fromISO(std::string_view text)
{
    return PlatformKit::graphemePrefix(text, 10);
}

std::optional<std::string> CLIExchangeDay::addingDays(std::int64_t days, PlatformKit::TimePoint time)
{
    // In double: a day count too large for any calendar gives no day instead of overflow.
    const double seconds = PlatformKit::unixSeconds(time) + static_cast<double>(days) * 86400.0;
    return PlatformKit::formatLocalDay(PlatformKit::fromUnixSeconds(seconds));
}
