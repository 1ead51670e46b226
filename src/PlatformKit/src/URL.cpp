/*
 * Wraps a libcurl URL handle as a value type: parse() builds one from text, copies duplicate the
 * handle, and the getters ask libcurl for a part afresh and return their own string. The loopback,
 * secure and same-origin checks are built on those getters and compare scheme and host in lower
 * case. appendingPath() edits a duplicate, so the URL it is called on stays as it was.
 */
#include "PlatformKit/URL.h"

#include "CurlURLHandle.h"

#include "PlatformKit/Text.h"

#include <curl/curl.h>

#include <arpa/inet.h>
#include <cctype>
#include <new>

using namespace PlatformKit;

namespace {

// One part of the parse; absent when the URL has none.
std::optional<std::string> part(CURLU* handle, CURLUPart which, unsigned int flags = 0)
{
    // libcurl allocates the part, so it is copied and then released with curl_free. Any error, not
    // just a missing part, gives nullopt.
    char* value = nullptr;
    if (curl_url_get(handle, which, &value, flags) != CURLUE_OK || value == nullptr) {
        return std::nullopt;
    }
    std::string copy(value);
    curl_free(value);
    return copy;
}

CURLU* duplicate(CURLU* handle)
{
    CURLU* copy = curl_url_dup(handle);
    if (copy == nullptr) {
        throw std::bad_alloc();
    }
    return copy;
}

}  // namespace

Curl_URL* PlatformKit::curlHandle(const URL& url)
{
    return url.m_handle.get();
}

void URL::HandleDeleter::operator()(Curl_URL* handle) const
{
    curl_url_cleanup(handle);
}

URL::URL(Handle handle) : m_handle(std::move(handle)) {}

URL::URL(const URL& other) : m_handle(duplicate(other.m_handle.get())) {}

URL& URL::operator=(const URL& other)
{
    if (this != &other) {
        // The duplicate is made before reset() frees the old handle, so a failed allocation leaves
        // this URL unchanged.
        m_handle.reset(duplicate(other.m_handle.get()));
    }
    return *this;
}

URL::URL(URL&& other) noexcept = default;
URL& URL::operator=(URL&& other) noexcept = default;
URL::~URL() = default;

std::optional<URL> URL::parse(std::string_view text)
{
    // A NUL would end the text libcurl sees early.
    if (text.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    Handle handle(curl_url());
    if (!handle) {
        throw std::bad_alloc();
    }
    const std::string copy(text);
    // The flag admits schemes this libcurl cannot transfer. The text must still name its scheme,
    // as no flag asks for one to be guessed.
    if (curl_url_set(handle.get(), CURLUPART_URL, copy.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        return std::nullopt;
    }
    URL url(std::move(handle));
    // libcurl also takes one or three slashes after the scheme ("https:///name" names the
    // host "name"); a URL has exactly two before its host.
    const std::string_view afterScheme = text.substr(text.find(':') + 1);
    if (!afterScheme.starts_with("//") || (afterScheme.starts_with("///") && !url.host().empty())) {
        return std::nullopt;
    }
    return url;
}

std::string URL::scheme() const
{
    return asciiLowercased(part(m_handle.get(), CURLUPART_SCHEME).value_or(""));
}

std::string URL::host() const
{
    std::string host = part(m_handle.get(), CURLUPART_HOST).value_or("");
    // libcurl gives an IPv6 host in brackets, which inet_pton would not accept: "[::1]" becomes
    // "::1".
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    return host;
}

std::string URL::path() const
{
    return part(m_handle.get(), CURLUPART_PATH).value_or("/");
}

std::optional<int> URL::port() const
{
    const std::optional<std::string> port = part(m_handle.get(), CURLUPART_PORT);
    if (!port) {
        return std::nullopt;
    }
    return std::stoi(*port);  // libcurl accepts digits up to 65535 only
}

std::string URL::text() const
{
    return part(m_handle.get(), CURLUPART_URL).value_or("");
}

bool URL::isLoopbackHost() const
{
    const std::string name = asciiLowercased(host());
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

bool URL::isSecureOrLoopback() const
{
    if (host().empty()) {
        return false;
    }
    const std::string name = scheme();
    return name == "https" || (name == "http" && isLoopbackHost());
}

bool URL::isSameOrigin(const URL& other) const
{
    const auto originPort = [](const URL& url) { return part(url.m_handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT); };
    return scheme() == other.scheme() && asciiLowercased(host()) == asciiLowercased(other.host())
        && originPort(*this) == originPort(other);
}

URL URL::appendingPath(std::string_view relative) const
{
    std::string path = part(m_handle.get(), CURLUPART_PATH).value_or("");
    // Slashes on both sides of the join are folded into one: "/v1/" with "/models" gives
    // "/v1/models".
    while (!path.empty() && path.back() == '/') {
        path.pop_back();
    }
    while (!relative.empty() && relative.front() == '/') {
        relative.remove_prefix(1);
    }
    path += "/";
    path += relative;
    Handle joined(duplicate(m_handle.get()));
    if (curl_url_set(joined.get(), CURLUPART_PATH, path.c_str(), 0) != CURLUE_OK) {
        throw std::bad_alloc();  // a path part is stored as given; only memory can fail
    }
    return URL(std::move(joined));
}

std::string URL::percentEncoded(std::string_view text, std::string_view kept)
{
    static constexpr std::string_view hexDigits = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // The 0x80 test keeps isalnum to ASCII whatever the locale. Other bytes are encoded singly
        // unless listed in kept, so a UTF-8 "é" becomes "%C3%A9".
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
