/*
 * Splits a URL by hand into plain fields and joins them again. parse() first refuses disallowed
 * characters, then peels off scheme, fragment, query and authority in that order, and what remains
 * is the path; text() writes the fields back in URL order. Percent escapes are never decoded, so
 * the fields hold them as given.
 */
#include "PlatformKit/URLParts.h"

#include "PlatformKit/Text.h"

#include <arpa/inet.h>
#include <cctype>

using namespace PlatformKit;

namespace {

bool isAllowedURLCharacter(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    // Only printable ASCII without the space gets through, so other text must arrive
    // percent-encoded.
    if (byte <= 0x20 || byte >= 0x7f) {
        return false;
    }
    static constexpr std::string_view forbidden = "<>\"{}|\\^`";
    return forbidden.find(c) == std::string_view::npos;
}

}  // namespace

std::optional<URLParts> URLParts::parse(std::string_view text)
{
    for (const char c : text) {
        if (!isAllowedURLCharacter(c)) {
            return std::nullopt;
        }
    }
    URLParts parts;
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || std::isalpha(static_cast<unsigned char>(text[0])) == 0) {
        return std::nullopt;
    }
    for (const char c : text.substr(0, colon)) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '+' && c != '-' && c != '.') {
            return std::nullopt;
        }
    }
    parts.scheme = asciiLowercased(text.substr(0, colon));
    std::string_view rest = text.substr(colon + 1);

    // The fragment is cut before the query, since a '?' after '#' belongs to the fragment:
    // "a:b#c?d" has fragment "c?d" and no query.
    if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
        parts.fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    if (const std::size_t question = rest.find('?'); question != std::string_view::npos) {
        parts.query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
        // The last '@' ends the user info, so earlier ones stay inside it: "a@b@c" gives "a@b" and
        // host "c".
        if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
            parts.userInfo = std::string(authority.substr(0, at));
            authority = authority.substr(at + 1);
        }
        std::string_view host = authority;
        std::string_view port;
        if (authority.starts_with('[')) {
            const std::size_t close = authority.find(']');
            if (close == std::string_view::npos) {
                return std::nullopt;
            }
            // The brackets are dropped here; text() puts them back when the host contains a colon.
            host = authority.substr(1, close - 1);
            const std::string_view after = authority.substr(close + 1);
            if (!after.empty()) {
                if (after.front() != ':') {
                    return std::nullopt;
                }
                port = after.substr(1);
            }
        } else if (const std::size_t portColon = authority.rfind(':'); portColon != std::string_view::npos) {
            host = authority.substr(0, portColon);
            port = authority.substr(portColon + 1);
        }
        if (!port.empty()) {
            int value = 0;
            for (const char c : port) {
                // The bound is checked before each further digit, so value peaks at 655359 and int
                // cannot overflow; the test after the loop catches a last digit that passes 65535.
                if (std::isdigit(static_cast<unsigned char>(c)) == 0 || value > 65535) {
                    return std::nullopt;
                }
                value = value * 10 + (c - '0');
            }
            if (value > 65535) {
                return std::nullopt;
            }
            parts.port = value;
        }
        parts.host = std::string(host);
    }
    parts.path = std::string(rest);
    return parts;
}

bool URLParts::isLoopbackHost() const
{
    if (!host) {
        return false;
    }
    const std::string name = asciiLowercased(*host);
    if (name == "localhost" || name == "localhost.") {
        return true;
    }
    in_addr v4{};
    if (::inet_pton(AF_INET, name.c_str(), &v4) == 1) {
        return (ntohl(v4.s_addr) >> 24) == 127;
    }
    in6_addr v6{};
    if (::inet_pton(AF_INET6, name.c_str(), &v6) == 1) {
        return IN6_IS_ADDR_LOOPBACK(&v6) != 0;
    }
    return false;
}

bool URLParts::isSecureOrLoopback() const
{
    if (!host || host->empty()) {
        return false;
    }
    // These exact comparisons rely on the scheme being in lower case, as parse() stores it.
    return scheme == "https" || (scheme == "http" && isLoopbackHost());
}

std::string URLParts::appendingPath(std::string_view relative) const
{
    URLParts joined = *this;
    std::string path = joined.path;
    while (!path.empty() && path.back() == '/') {
        path.pop_back();
    }
    while (!relative.empty() && relative.front() == '/') {
        relative.remove_prefix(1);
    }
    joined.path = path + "/" + std::string(relative);
    return joined.text();
}

std::string URLParts::text() const
{
    std::string result = scheme + ":";
    if (host) {
        result += "//";
        if (!userInfo.empty()) {
            result += userInfo + "@";
        }
        result += host->find(':') != std::string::npos ? "[" + *host + "]" : *host;
        if (port) {
            result += ":" + std::to_string(*port);
        }
    }
    result += path;
    // A query that is present but empty still writes its "?", so "a:b?" comes back unchanged.
    if (query) {
        result += "?" + *query;
    }
    if (fragment) {
        result += "#" + *fragment;
    }
    return result;
}

std::string URLParts::percentEncoded(std::string_view text, std::string_view kept)
{
    static constexpr std::string_view hexDigits = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes listed in kept pass through as they are: with "/" kept, "a/b c" becomes "a/b%20c".
        if ((byte < 0x80 && std::isalnum(byte) != 0) || kept.find(c) != std::string_view::npos) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += hexDigits[byte >> 4];
            encoded += hexDigits[byte & 0x0f];
        }
    }
    return encoded;
}
