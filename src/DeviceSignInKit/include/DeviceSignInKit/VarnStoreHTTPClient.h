#pragma once

#include <cstdint>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace DeviceSignInKit {

/// The largest answer of a sign-in endpoint: a token and a few fields take a few hundred
/// bytes, and a store that streams more must not fill the memory.
inline constexpr std::int64_t signInAnswerMaximumBytes = 1024 * 1024;

struct StoreHTTPRequest {
    std::string method = "GET";
    std::string url{};
    std::vector<std::pair<std::string, std::string>> headers{};
    std::string body{};
    double timeout = 60;  ///< seconds for the whole exchange

    bool operator==(const StoreHTTPRequest&) const = default;
};

struct StoreHTTPResponse {
    int statusCode = 0;
    std::string body{};

    bool operator==(const StoreHTTPResponse&) const = default;
};

/// The one HTTP operation the device sign-in needs. Any HTTP status is a response;
/// a transport failure (no network, time-out, refused, cancelled through `stop`, an
/// answer past signInAnswerMaximumBytes) throws.
class VarnStoreHTTPClient {
public:
    virtual ~VarnStoreHTTPClient() = default;
    [[nodiscard]] virtual StoreHTTPResponse send(const StoreHTTPRequest& request, std::stop_token stop) = 0;
};

}  // namespace DeviceSignInKit
