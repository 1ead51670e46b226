#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace VarnCoreKit {

/// One HTTP GET request.
struct URLRequest {
    std::string url{};
    std::vector<std::pair<std::string, std::string>> headers{};
    /// Seconds the request may stay idle (no connection progress, no bytes) before it
    /// fails with URLError::timedOut.
    double timeout = 60;
};

/// The HTTP part of a response.
struct HTTPURLResponse {
    int statusCode = 0;
    std::string url{};  ///< after redirects
};

struct DataResponse {
    std::string body{};
    std::optional<HTTPURLResponse> response{};  ///< absent when the answer was not HTTP
};

struct DownloadResponse {
    std::string file{};  ///< a new file in the temporary folder, the caller's to delete
    std::optional<HTTPURLResponse> response{};
};

/// URL loading over libcurl: http and https only, TLS peer and host verification always
/// on, redirects followed (to https only, unless the request went to a loopback host).
/// Transport failures are URLError with the platform's codes. Holds no connection state;
/// any number of requests may run at once from any threads.
class URLSession final {
public:
    struct Configuration {
        /// Caps every request's idle time-out (tests use short ones).
        std::optional<double> timeoutLimit;
    };

    URLSession() : URLSession(Configuration{}) {}
    explicit URLSession(Configuration configuration);

    /// The session of the running program, with the default configuration.
    [[nodiscard]] static URLSession& shared();

    /// The whole body. Throws URLError; a stop request ends it with URLError::cancelled.
    [[nodiscard]] DataResponse data(const URLRequest& request, std::stop_token stop = {}) const;

    /// The body written to a new temporary file. Throws URLError (nothing left on disk).
    [[nodiscard]] DownloadResponse download(const URLRequest& request, std::stop_token stop = {}) const;

private:
    Configuration m_configuration;
};

}  // namespace VarnCoreKit
