#pragma once

#include "PlatformKit/URL.h"
#include "PlatformKit/UniqueFd.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace PlatformKit {

/// One HTTP request.
struct URLRequest {
    std::string method = "GET";
    std::string url{};
    std::vector<std::pair<std::string, std::string>> headers{};
    std::string body{};  ///< sent with POST, and with other methods but GET and HEAD when not empty
    /// Seconds the request may stay idle (no connection progress, no bytes) before it
    /// fails with URLError::timedOut.
    double timeout = 60;
    /// Seconds the whole exchange may take before it fails with URLError::timedOut
    /// (times the session's deadline scale); absent: no limit beyond the idle time-out.
    std::optional<double> resourceTimeout{};
    /// Whether redirects are followed (at most 16); when not, a 3xx answer is the response.
    bool followsRedirects = true;
    /// Bytes the answer's body may hold; past them the request fails with
    /// URLError::dataLengthExceedsMaximum (a download leaves nothing on disk). Absent: no bound.
    std::optional<std::int64_t> maximumBodyBytes{};

    bool operator==(const URLRequest&) const = default;
};

/// The HTTP part of a response.
struct HTTPURLResponse {
    int statusCode = 0;
    std::string url{};  ///< after redirects

    bool operator==(const HTTPURLResponse&) const = default;
};

struct DataResponse {
    std::string body{};
    std::optional<HTTPURLResponse> response{};  ///< absent when the answer was not HTTP

    bool operator==(const DataResponse&) const = default;
};

/// The outcome of one request of a batch: its response, or the failure it ended with.
struct DataResult {
    std::optional<DataResponse> response{};  ///< absent when the request failed
    std::exception_ptr failure{};           ///< then what data() would have thrown

    /// The response; rethrows the failure.
    [[nodiscard]] const DataResponse& value() const;

    bool operator==(const DataResult&) const = default;
};

struct DownloadResponse {
    std::string file{};  ///< a new file in the temporary folder, the caller's to delete
    std::optional<HTTPURLResponse> response{};
    /// The SHA-256 of the bytes written to the file (64 lower-case hex digits), taken as
    /// they arrived, so the file need not be read again to check it. Empty where the
    /// download was not made by a URLSession (test doubles).
    std::string sha256{};
    /// The download's exclusive flock on `file`, still held, so that a sweep of leftovers
    /// never takes a finished file for an abandoned one before its caller takes it over
    /// (VarnCoreKit::HeldArchive adopts it). Open for reading too where downloadInFolder()
    /// made the file, so the caller can read what was downloaded whatever the name leads to
    /// later. Empty where no URLSession made the download.
    std::shared_ptr<UniqueFd> lock{};

    bool operator==(const DownloadResponse&) const = default;
};

/// URL loading over libcurl: http and https only, plain http only to a loopback host
/// (127.0.0.0/8, localhost, ::1) and never through a proxy, TLS peer and host
/// verification always on. A URL is parsed once; the transfer gets that same parse.
/// Redirects (301, 302, 303, 307, 308) are followed here, hop by hop, where the request
/// allows: each target is judged like a request, only https when the request did not go
/// to a loopback host, and Authorization and Cookie headers go to the first origin only.
/// A request body never goes to another origin: a redirect that would repeat it there
/// (307, 308) fails with URLError::badServerResponse before anything is sent.
/// Transport failures are URLError with the platform's codes. Holds no connection state;
/// any number of requests may run at once from any threads.
class URLSession final {
public:
    struct Configuration {
        /// Caps every request's idle time-out (tests use short ones).
        std::optional<double> timeoutLimit;
        /// Multiplies every request's whole-exchange limit, in (0, 1]: runs of the tools
        /// under test reach deadlines of minutes in seconds.
        double deadlineScale = 1;
    };

    /// The environment variable that sets the shared session's deadline scale; a value
    /// that is not a number in (0, 1] leaves it at 1.
    static constexpr const char* deadlineScaleVariable = "DORVALE_DEADLINE_SCALE";

    URLSession() : URLSession(Configuration{}) {}
    explicit URLSession(Configuration configuration);

    /// The session of the running program: the default configuration, with the deadline
    /// scale of the environment (deadlineScaleVariable).
    [[nodiscard]] static URLSession& shared();

    /// The deadline scale of the environment, 1 without one.
    [[nodiscard]] static double deadlineScaleFromEnvironment();
    /// What this session multiplies whole-exchange limits by.
    [[nodiscard]] double deadlineScale() const { return m_configuration.deadlineScale; }

    /// A URL this session loads. Throws URLError: badURL (not a URL, no host),
    /// unsupportedURL (neither http nor https) or
    /// appTransportSecurityRequiresSecureConnection (plain http to another machine).
    [[nodiscard]] static URL loadableURL(std::string_view text);

    /// The whole body. Throws URLError; a stop request ends it with URLError::cancelled.
    [[nodiscard]] DataResponse data(const URLRequest& request, std::stop_token stop = {}) const;

    /// Every request at once, all in flight together on the calling thread (one libcurl
    /// multi handle, not a thread each), so a batch takes about as long as its slowest
    /// request. Returns when each has ended, in request order; each one fails alone, with
    /// what data() would throw for it. A stop request ends the unfinished ones with
    /// URLError::cancelled.
    [[nodiscard]] std::vector<DataResult> dataAll(const std::vector<URLRequest>& requests,
                                                  std::stop_token stop = {}) const;

    /// The body written to a new temporary file: downloadInFolder() in the temporary folder.
    [[nodiscard]] DownloadResponse download(const URLRequest& request, std::stop_token stop = {}) const;

    /// The body written to a new file "CFNetworkDownload_<6 letters>.tmp" in `folder`.
    /// Every download holds an exclusive flock on its file while it writes, taken before
    /// the file has that name where the file system allows, so a sweep tells a running
    /// download from one a killed program left at every moment. Throws URLError (nothing
    /// left on disk).
    [[nodiscard]] DownloadResponse downloadInFolder(const URLRequest& request, const std::string& folder,
                                                    std::stop_token stop = {}) const;

    /// The body written to `file`, made anew: whatever is at that name first goes (a
    /// symbolic link there is removed, never written through). Throws URLError
    /// (cannotCreateFile when the name cannot be taken); after a failure nothing is left
    /// at that name.
    [[nodiscard]] DownloadResponse download(const URLRequest& request, const std::string& file,
                                            std::stop_token stop = {}) const;

private:
    /// The request's whole-exchange limit in seconds of this session.
    [[nodiscard]] std::optional<double> deadline(const URLRequest& request) const;
    [[nodiscard]] DownloadResponse downloadInto(const URLRequest& request, int fd, const std::string& file,
                                                std::stop_token stop) const;

    Configuration m_configuration;
};

}  // namespace PlatformKit
