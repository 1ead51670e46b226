#pragma once

#include "PlatformKit/URLSession.h"

#include <string>
#include <vector>

namespace DorvaleCore::NativeFennexReceive {

/// Fetches update feeds. Feeds are public: no request carries an Authorization header.
class AppcastFetching {
public:
    virtual ~AppcastFetching() = default;

    /// Every URL at once, all in flight together, so a batch takes about as long as its
    /// slowest feed. One result per URL, in the URLs' order; each fails alone (a URL that
    /// is not loadable, a transport failure) with its failure in its place.
    [[nodiscard]] virtual std::vector<PlatformKit::DataResult> dataAll(const std::vector<std::string>& urls) const = 0;
};

}  // namespace DorvaleCore::NativeFennexReceive
