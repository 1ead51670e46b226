#pragma once

#include "DorvaleCore/AppcastFetching.h"
#include "DorvaleCore/NativeFennexHit.h"
#include "DorvaleCore/SoftwareProductRow.h"

#include "PlatformKit/URLSession.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Offers of native store products whose release comes from their update feed on the
/// CDN instead of a store bundle. A feed that cannot be fetched, answers outside 2xx or
/// offers nothing leaves its row as the store sent it; nothing here fails or logs.
namespace DorvaleCore::NativeFennexReceive {

inline constexpr int httpOK = 200;
inline constexpr int httpFirstError = 300;

[[nodiscard]] constexpr bool isSuccessfulHTTP(int status)
{
    return status >= httpOK && status < httpFirstError;
}

/// The bundle's feed URL on the CDN's own base (no setting moves it); absent when it
/// does not parse.
[[nodiscard]] std::optional<std::string> appcastURL(std::string_view bundleID);

/// Whether a release zip may be downloaded from this URL at all: https, or plain http
/// to this machine. Feed zips run as the buyer's programs, so nothing else is taken.
[[nodiscard]] bool isAcceptedEnclosure(std::string_view url);

/// The offer of one fetched feed: a 2xx HTTP answer whose newest release has an
/// accepted enclosure URL. Older releases never count.
[[nodiscard]] std::optional<Hit> hit(std::int64_t productId, const std::string& bundleID, std::string_view appcast,
                                     const std::optional<PlatformKit::HTTPURLResponse>& response);

/// The rows in their order, those whose feed offers a zip marked. Only rows without a
/// store bundle, of a native runtime and in the index are looked up, all at once;
/// without any such row no request is made.
[[nodiscard]] std::vector<SoftwareProductRow> apply(std::vector<SoftwareProductRow> rows,
                                                    const std::map<std::int64_t, std::string>& bundleIDs,
                                                    const AppcastFetching& fetcher);

}  // namespace DorvaleCore::NativeFennexReceive
