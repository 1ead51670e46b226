#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace PlatformKit {

/// A URL split into its generic parts (RFC 3986). Parsing refuses texts that a URL may
/// not hold (blanks, controls, non-ASCII, "<>\"{}|\\^`").
struct URLParts {
    std::string scheme{};  ///< lower-cased
    std::optional<std::string> host{};  ///< absent without "//"; IPv6 without brackets
    std::optional<int> port{};
    std::string userInfo{};
    std::string path{};
    std::optional<std::string> query{};
    std::optional<std::string> fragment{};

    bool operator==(const URLParts&) const = default;

    [[nodiscard]] static std::optional<URLParts> parse(std::string_view text);

    /// True for 127.0.0.0/8, "localhost" and ::1.
    [[nodiscard]] bool isLoopbackHost() const;

    /// True for https to a named host, and for plain http to a loopback host only: what
    /// may carry a key, a token or a password.
    [[nodiscard]] bool isSecureOrLoopback() const;

    /// The URL with `relative` appended to the path as path components (one "/" between).
    [[nodiscard]] std::string appendingPath(std::string_view relative) const;

    [[nodiscard]] std::string text() const;

    /// `text` with every byte percent-encoded ("%2F", upper-case hex) except the ASCII
    /// letters and digits and the characters of `kept`.
    [[nodiscard]] static std::string percentEncoded(std::string_view text, std::string_view kept);
};

}  // namespace PlatformKit
