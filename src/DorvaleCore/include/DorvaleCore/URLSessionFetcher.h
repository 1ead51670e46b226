#pragma once

#include "DorvaleCore/AppcastFetching.h"

#include "PlatformKit/URLSession.h"

namespace DorvaleCore::NativeFennexReceive {

/// Feeds over the URL session: each request gives up after 6 seconds; nothing is cached.
class URLSessionFetcher final : public AppcastFetching {
public:
    static constexpr double timeoutSeconds = 6;

    /// The session must outlive the fetcher.
    explicit URLSessionFetcher(const PlatformKit::URLSession& session = PlatformKit::URLSession::shared())
        : m_session(session) {}
    URLSessionFetcher(const URLSessionFetcher&) = delete;
    URLSessionFetcher& operator=(const URLSessionFetcher&) = delete;

    [[nodiscard]] std::vector<PlatformKit::DataResult> dataAll(const std::vector<std::string>& urls) const override;

private:
    const PlatformKit::URLSession& m_session;
};

}  // namespace DorvaleCore::NativeFennexReceive
