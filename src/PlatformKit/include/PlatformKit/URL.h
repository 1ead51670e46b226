#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct Curl_URL;  // libcurl's parsed URL (CURLU)

namespace PlatformKit {

/// A URL as libcurl's URL parser reads it. URLSession hands this same parse to the
/// transfer, so the scheme and host judged here are the ones the transfer connects to:
/// no second parser can read another host out of the same text.
class URL final {
public:
    /// Absent unless `text` is an absolute URL with an authority ("scheme://…"), of any
    /// scheme. Numeric IPv4 forms are normalized ("http://127.1" has host "127.0.0.1").
    [[nodiscard]] static std::optional<URL> parse(std::string_view text);

    URL(const URL& other);
    URL& operator=(const URL& other);
    URL(URL&& other) noexcept;
    URL& operator=(URL&& other) noexcept;
    ~URL();

    [[nodiscard]] std::string scheme() const;  ///< lower-cased
    /// Percent-decoded; IPv6 without brackets or zone; empty when the URL has none
    /// ("file:///x").
    [[nodiscard]] std::string host() const;
    [[nodiscard]] std::optional<int> port() const;  ///< absent when the URL names none
    /// The path as sent, still percent-encoded; "/" when the URL names none.
    [[nodiscard]] std::string path() const;
    /// The whole URL as libcurl will send it.
    [[nodiscard]] std::string text() const;

    /// True for 127.0.0.0/8, "localhost" and ::1.
    [[nodiscard]] bool isLoopbackHost() const;
    /// True for https to a named host, and for plain http to a loopback host only: what
    /// may carry a key, a token or a password.
    [[nodiscard]] bool isSecureOrLoopback() const;
    /// Same scheme, host and port (the scheme's default port when none is written).
    [[nodiscard]] bool isSameOrigin(const URL& other) const;

    /// The URL with `relative` appended to the path as path components (one "/" between);
    /// query and fragment stay.
    [[nodiscard]] URL appendingPath(std::string_view relative) const;

    /// `text` with every byte percent-encoded ("%2F", upper-case hex) except the ASCII
    /// letters and digits and the characters of `kept`.
    [[nodiscard]] static std::string percentEncoded(std::string_view text, std::string_view kept);

private:
    struct HandleDeleter {
        void operator()(Curl_URL* handle) const;
    };
    using Handle = std::unique_ptr<Curl_URL, HandleDeleter>;

    explicit URL(Handle handle);

    /// The parse itself, for the transfer (CURLOPT_CURLU); valid while this URL lives.
    friend Curl_URL* curlHandle(const URL& url);

    Handle m_handle;
};

}  // namespace PlatformKit
