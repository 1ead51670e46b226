#pragma once

#include "DorvaleCore/AppcastFetching.h"

#include "PlatformKit/URLSession.h"

namespace DorvaleCore::NativeFennexReceive {

/// Feeds over the URL session: plain GETs without extra headers, each bounded by a
/// 6-second time-out, all sent at once.
class URLSessionFetcher final : public AppcastFetching {
public:
    static constexpr double requestTimeout = 6;

    /// The session must outlive the fetcher.
    explicit URLSessionFetcher(const PlatformKit::URLSession& session = PlatformKit::URLSession::shared())
        : m_session(session)
    {
    }

    [[nodiscard]] std::vector<PlatformKit::DataResult> data(const std::vector<std::string>& urls,
                                                            std::stop_token stop) const override;

private:
    const PlatformKit::URLSession& m_session;
};

}  // namespace DorvaleCore::NativeFennexReceive
