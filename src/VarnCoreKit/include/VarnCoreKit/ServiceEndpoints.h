#pragma once

#include <string>
#include <string_view>
#include <vector>

/// The addresses around the store library, each with its default and its environment
/// override. The loopback host and the local web addresses are read once per process, at
/// first use (thread-safe); later changes of the environment do not reach them.
namespace VarnCoreKit::ServiceEndpoints {

inline constexpr double probeTimeout = 2.0;
inline constexpr std::string_view webURLOverridesEnvironmentKey = "VARN_WEB_URLS";

namespace LocalWebPort {
inline constexpr int laravel = 8001;    ///< a web framework's development server
inline constexpr int alternate = 8585;
inline constexpr int fallback = 8000;
}  // namespace LocalWebPort

/// The store's production base URL (https); a build setting.
[[nodiscard]] std::string_view productionBaseURLString();
/// VARN_LOOPBACK_HOST exactly as set (even empty), else 127.0.0.1. Read once.
[[nodiscard]] const std::string& loopbackHost();
/// VARN_BASE_URL when set and not empty (taken as written), else the production base.
/// Read on every call.
[[nodiscard]] std::string defaultRemoteBaseURLString();
/// http://<loopback host>:<port> for 8001, 8585 and 8000; an address that is not a valid
/// URL with that host is left out. Built once.
[[nodiscard]] const std::vector<std::string>& defaultLocalWebURLs();
/// The valid URLs among the comma-separated pieces of VARN_WEB_URLS (pieces not trimmed,
/// empty ones dropped), even when that leaves none; the defaults when it is unset or
/// empty. Built once.
[[nodiscard]] const std::vector<std::string>& varnWebCandidates();

}  // namespace VarnCoreKit::ServiceEndpoints
