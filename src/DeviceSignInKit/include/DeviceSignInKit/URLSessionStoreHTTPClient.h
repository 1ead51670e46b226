#pragma once

#include "DeviceSignInKit/VarnStoreHTTPClient.h"

#include "PlatformKit/URLSession.h"

#include <stdexcept>

namespace DeviceSignInKit {

/// The request could not be carried out; what() says why (never the request's body).
class StoreTransportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// VarnStoreHTTPClient on the platform's URL session: TLS peer and host verification
/// always on, only https, except plain http to a loopback host (127.0.0.0/8, localhost,
/// ::1), so tokens never cross plain http to another machine. Redirects are not
/// followed: a 3xx answer is the response. The request's time-out bounds the whole
/// exchange, and signInAnswerMaximumBytes the answer.
class URLSessionStoreHTTPClient final : public VarnStoreHTTPClient {
public:
    /// `session` must outlive the client.
    explicit URLSessionStoreHTTPClient(PlatformKit::URLSession& session = PlatformKit::URLSession::shared());

    /// Throws StoreTransportError.
    [[nodiscard]] StoreHTTPResponse send(const StoreHTTPRequest& request, std::stop_token stop) override;

private:
    PlatformKit::URLSession& m_session;
};

}  // namespace DeviceSignInKit
