/*
 * Pairs a readable message, kept by std::runtime_error and read through what(), with a number that
 * a handler compares with the constants here; caught as a plain std::exception, it still gives the
 * message but not the number.
 */
#pragma once

#include <stdexcept>
#include <string>

namespace PlatformKit {

/// A transport failure of URL loading, with the platform's URL-loading error codes so
/// that callers can tell retryable failures apart.
class URLError : public std::runtime_error {
public:
    static constexpr const char* domain = "NSURLErrorDomain";

    // The values are those of Foundation's NSURLError codes, gaps included, so a new constant
    // takes its number from there, not the next free one.
    static constexpr int unknown = -1;
    static constexpr int cancelled = -999;
    static constexpr int badURL = -1000;
    static constexpr int timedOut = -1001;
    static constexpr int unsupportedURL = -1002;
    static constexpr int cannotFindHost = -1003;
    static constexpr int cannotConnectToHost = -1004;
    static constexpr int networkConnectionLost = -1005;
    static constexpr int dnsLookupFailed = -1006;
    static constexpr int httpTooManyRedirects = -1007;
    static constexpr int notConnectedToInternet = -1009;
    static constexpr int badServerResponse = -1011;
    static constexpr int dataLengthExceedsMaximum = -1103;
    static constexpr int appTransportSecurityRequiresSecureConnection = -1022;
    static constexpr int secureConnectionFailed = -1200;
    static constexpr int serverCertificateUntrusted = -1202;
    static constexpr int cannotCreateFile = -3000;
    static constexpr int cannotWriteToFile = -3003;

    // Any int is stored as given, without a check against the constants above, so a switch over
    // code() needs a default branch.
    URLError(int code, const std::string& message) : std::runtime_error(message), m_code(code) {}

    [[nodiscard]] int code() const { return m_code; }

private:
    int m_code;
};

}  // namespace PlatformKit
