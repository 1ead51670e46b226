#pragma once

#include "DorvaleCore/AppcastFetching.h"

#include "PlatformKit/URLSession.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace DorvaleCoreTest {

/// One release of a feed made for a test.
struct FeedItem {
    std::string build{};
    std::optional<std::string> url{};  ///< absent: the item has no enclosure
    std::optional<std::int64_t> length{};
    std::optional<std::string> signature{};
};

/// An appcast with these items in this order.
[[nodiscard]] std::string appcast(const std::vector<FeedItem>& items);

/// The path of a bundle's feed on the CDN, as the loopback server sees it.
[[nodiscard]] std::string feedPath(const std::string& bundleID);

/// Stands a loopback server in for the CDN: a URL on the CDN's own base is asked of
/// `loopbackBase` with the same path, any other as it is. Remembers every URL asked for.
class LoopbackCDNFetcher final : public DorvaleCore::NativeFennexReceive::AppcastFetching {
public:
    LoopbackCDNFetcher(std::string loopbackBase, const PlatformKit::URLSession& session)
        : m_base(std::move(loopbackBase)), m_session(session)
    {
    }

    [[nodiscard]] std::vector<PlatformKit::DataResult> dataAll(const std::vector<std::string>& urls) const override;

    mutable std::vector<std::string> asked;

private:
    std::string m_base;
    const PlatformKit::URLSession& m_session;
};

/// An application of a monorepo: apps/<folder> with its package manifest, its product
/// file naming the product and its packaging property list naming the bundle.
void writeMonorepoApp(const std::string& root, const std::string& folder, std::int64_t productId,
                      const std::string& bundleID);

}  // namespace DorvaleCoreTest
