/*
 * Judges and extends store URLs with libcurl's URL parser. parse makes an owning handle, part
 * copies one component out of it, and the public functions combine the two. A URL that cannot be
 * parsed gives false or an absent value, and nothing is kept between calls.
 */
#include "StoreURL.h"

#include <curl/curl.h>

#include <memory>

using namespace DeviceSignInKit;

namespace {

struct URLHandleDeleter {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using URLHandle = std::unique_ptr<CURLU, URLHandleDeleter>;

struct CurlTextDeleter {
    void operator()(char* text) const { curl_free(text); }
};

URLHandle parse(std::string_view url)
{
    URLHandle handle(curl_url());
    if (!handle) {
        return nullptr;
    }
    // Only an absolute URL: no guessed scheme, no default scheme.
    if (curl_url_set(handle.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK) {
        return nullptr;
    }
    return handle;
}

std::optional<std::string> part(CURLU* handle, CURLUPart which, unsigned int flags = 0)
{
    char* raw = nullptr;
    if (curl_url_get(handle, which, &raw, flags) != CURLUE_OK || raw == nullptr) {
        return std::nullopt;
    }
    // libcurl allocated this text, so it must go back through curl_free once copied.
    const std::unique_ptr<char, CurlTextDeleter> text(raw);
    return std::string(raw);
}

char lowered(char c)
{
    // ASCII letters only, so the result does not depend on the locale.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view left, std::string_view right)
{
    if (left.size() != right.size()) {
        return false;
    }
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (lowered(left[i]) != lowered(right[i])) {
            return false;
        }
    }
    return true;
}

// Four dotted decimal octets, the first 127.
bool isLoopbackIPv4(std::string_view host)
{
    int octets = 0;
    std::size_t start = 0;
    while (start <= host.size()) {
        const std::size_t dot = std::min(host.find('.', start), host.size());
        const std::string_view piece = host.substr(start, dot - start);
        if (piece.empty() || piece.size() > 3) {
            return false;
        }
        int value = 0;
        for (const char c : piece) {
            if (c < '0' || c > '9') {
                return false;
            }
            value = value * 10 + (c - '0');
        }
        if (value > 255 || (octets == 0 && value != 127)) {
            return false;
        }
        ++octets;
        start = dot + 1;
    }
    return octets == 4;
}

}  // namespace

bool StoreURL::isLoopbackHost(std::string_view host)
{
    // libcurl gives an IPv6 host in brackets, so "[::1]" is compared as "::1".
    if (host.starts_with('[') && host.ends_with(']')) {
        host = host.substr(1, host.size() - 2);
    }
    return equalsIgnoringCase(host, "localhost") || host == "::1" || isLoopbackIPv4(host);
}

bool StoreURL::isSafeToUse(std::string_view url)
{
    const URLHandle handle = parse(url);
    if (!handle) {
        return false;
    }
    const std::optional<std::string> scheme = part(handle.get(), CURLUPART_SCHEME);
    const std::optional<std::string> host = part(handle.get(), CURLUPART_HOST);
    if (!scheme || !host || host->empty()) {
        return false;
    }
    if (equalsIgnoringCase(*scheme, "https")) {
        return true;
    }
    // The whole host must match: "localhost.example.com" over http is refused.
    return equalsIgnoringCase(*scheme, "http") && isLoopbackHost(*host);
}

std::optional<std::string> StoreURL::appendingPath(std::string_view base, std::string_view components)
{
    const URLHandle handle = parse(base);
    if (!handle) {
        return std::nullopt;
    }
    std::string path = part(handle.get(), CURLUPART_PATH).value_or("/");
    if (!path.ends_with('/')) {
        path += '/';
    }
    path += components;
    if (curl_url_set(handle.get(), CURLUPART_PATH, path.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    return part(handle.get(), CURLUPART_URL);
}
