#pragma once

#include "PlatformKit/URLSession.h"

#include <stop_token>
#include <string>
#include <vector>

namespace DorvaleCore::NativeFennexReceive {

/// Fetches update feeds. Feeds are public: no request carries an authorization header.
class AppcastFetching {
public:
    virtual ~AppcastFetching() = default;

    /// Every URL at once, all in flight together; per URL, in order, the body and
    /// response, or the failure that fetch ended with. Never throws for one feed.
    [[nodiscard]] virtual std::vector<PlatformKit::DataResult> data(const std::vector<std::string>& urls,
                                                                    std::stop_token stop) const = 0;
};

}  // namespace DorvaleCore::NativeFennexReceive
