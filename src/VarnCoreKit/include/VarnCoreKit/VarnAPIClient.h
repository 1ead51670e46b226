#pragma once

#include "VarnCoreKit/VarnAPI.h"

#include "PlatformKit/URLSession.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace VarnCoreKit {

/// Answers the store key. Called before every attempt of every request, possibly from
/// several threads at once; whatever it throws fails the request (retried only when it is
/// a retryable PlatformKit::URLError).
using APIKeyProvider = std::function<std::string()>;

/// The store API over HTTP with a bearer key and bounded retries: 502, 503 and 504 and the
/// retryable transport failures are tried again after attempt × 0.15 s (bundles 0.2 s).
/// Besides the idle limit of each attempt, every operation has one deadline over all its
/// attempts; reaching it is APIError 504 with the time-out text, never another attempt.
/// That deadline is never shorter than the attempts' own idle limits and the waits
/// between them, so a store that never answers ends each attempt by its idle limit and
/// the operation as its last time-out does (data: 504; bundle: the platform's time-out).
/// Answers are bounded: a data answer past maximumAnswerBytes and a bundle past its
/// declared size (DownloadBounds) fail with PlatformKit::URLError::dataLengthExceedsMaximum.
/// The key is sent over plain http only to a loopback host; any other http base URL fails
/// with PlatformKit::URLError::appTransportSecurityRequiresSecureConnection before the key is asked.
class VarnAPIClient final : public VarnAPI {
public:
    /// `maxAttempts` below 2 counts as 1. `session` must outlive the client.
    VarnAPIClient(std::string baseURL, PlatformKit::URLSession& session, int maxAttempts, APIKeyProvider apiKey);

    /// Seconds an attempt may go without a byte.
    static constexpr double requestTimeout = 45;
    /// Seconds an attempt may take besides its idle limit: asking for the key (the vault
    /// helper runs up to three times) and connecting.
    static constexpr double attemptSetUpSeconds = 15;
    /// Seconds a data operation (catalogue, detail, asset, style sheet) may take in all:
    /// a store that answers a byte now and then cannot hold a command for good.
    static constexpr double dataDeadline = 120;
    /// The largest data answer: a catalogue of thousands of products is a few MiB.
    static constexpr std::int64_t maximumAnswerBytes = 32LL * 1024 * 1024;
    /// The text of a request that ran out of time (with status 504).
    static constexpr const char* timedOutText = "요청 시간 초과 — 네트워크/서버 부하 가능";

    using VarnAPI::contentAsset;
    using VarnAPI::downloadBundle;
    using VarnAPI::library;
    using VarnAPI::productContentCss;
    using VarnAPI::productDetail;

    std::vector<LibraryItem> library(std::stop_token stop) override;
    ProductDetailResponse productDetail(std::int64_t id, std::stop_token stop) override;
    /// A path with a "." or ".." segment fails with PlatformKit::URLError::badURL before
    /// any request.
    std::string contentAsset(std::int64_t id, const std::string& path, std::stop_token stop) override;
    std::string productContentCss(std::stop_token stop) override;
    /// Without a declared size: bounded by undeclaredBundleMaximumBytes.
    void downloadBundle(std::int64_t id, const std::string& file, std::stop_token stop) override;
    /// Answers the digest taken while downloading.
    std::optional<std::string> downloadBundle(std::int64_t id, const std::string& file,
                                              std::optional<std::int64_t> declaredSize, std::stop_token stop) override;

    /// The asset path with everything outside the URL-path character set percent-encoded
    /// ("/" kept as the segment separator).
    [[nodiscard]] static std::string encodeAssetPath(const std::string& path);

private:
    [[nodiscard]] std::string requestURL(const std::string& relativePath) const;
    [[nodiscard]] PlatformKit::URLRequest makeRequest(const std::string& url, double remainingSeconds,
                                                      std::int64_t maximumBytes) const;
    [[nodiscard]] std::string send(const std::string& relativePath, std::stop_token stop) const;
    /// `deadline`, or the attempts' idle limits, set-up and waits of attempt × `step`
    /// seconds where those take longer.
    [[nodiscard]] double operationDeadline(double deadline, double step) const;
    /// Runs attempts until one answers a result (an empty answer asks for another try) or
    /// throws; transport failures of the retryable kinds are tried again while attempts
    /// remain, after attempt × `step` seconds. Each attempt is given the seconds left of
    /// the operation's deadline (operationDeadline); once none are left the operation
    /// ends with APIError 504.
    template <class Result, class Attempt>
    Result withRetries(double step, bool timeoutIsStatus504, double deadline, const std::stop_token& stop,
                       Attempt&& attempt) const;

    const std::string m_baseURL;
    PlatformKit::URLSession& m_session;
    const int m_maxAttempts;
    const APIKeyProvider m_apiKey;
};

}  // namespace VarnCoreKit
