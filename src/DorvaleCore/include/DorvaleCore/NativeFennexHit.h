#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace DorvaleCore::NativeFennexReceive {

/// A store product's release found in its update feed.
struct Hit {
    std::int64_t productId = 0;
    std::string bundleID{};                    ///< the bundle whose feed was read
    std::string zipURL{};                      ///< the newest release's enclosure
    std::optional<std::int64_t> sizeBytes{};   ///< the enclosure's declared length
    /// The enclosure's base64 Ed25519 signature of the zip; kept in memory only.
    std::optional<std::string> edSignature{};
    std::string build{};         ///< the release's build ("fennex:version"); "" when none
    std::string shortVersion{};  ///< its marketing version; "" when the feed gives none

    bool operator==(const Hit&) const = default;
};

}  // namespace DorvaleCore::NativeFennexReceive
