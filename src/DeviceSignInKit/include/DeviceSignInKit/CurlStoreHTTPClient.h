#pragma once

#include "DeviceSignInKit/VarnStoreHTTPClient.h"

#include <stdexcept>

namespace DeviceSignInKit {

/// The request could not be carried out; what() says why (never the request's body).
class StoreTransportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// VarnStoreHTTPClient over libcurl. TLS peer and host verification are always on,
/// redirects are not followed, and only https is used, except plain http to a loopback
/// host (127.0.0.0/8, localhost, ::1): tokens never cross plain http to another machine.
class CurlStoreHTTPClient final : public VarnStoreHTTPClient {
public:
    /// Throws StoreTransportError.
    [[nodiscard]] StoreHTTPResponse send(const StoreHTTPRequest& request, std::stop_token stop) override;
};

}  // namespace DeviceSignInKit
