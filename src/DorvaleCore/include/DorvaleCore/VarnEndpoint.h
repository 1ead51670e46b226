#pragma once

#include "PlatformKit/Environment.h"

#include <optional>
#include <string>
#include <string_view>

/// Which store the hub talks to: the production base, or a usable VARN_BASE_URL. The
/// override is taken as written; a plain-http override on another machine is still the
/// override, and the URL session then refuses every request to it before anything is sent.
namespace DorvaleCore::VarnEndpoint {

inline constexpr std::string_view overrideEnvKey = "VARN_BASE_URL";

/// The store's production base URL (https, no path, no trailing slash); a build setting.
[[nodiscard]] std::string_view production();
[[nodiscard]] std::string_view productionHost();
/// The store's web site (https, no path); a build setting.
[[nodiscard]] std::string_view softwareStore();
[[nodiscard]] std::string_view softwareStoreHost();

/// The trimmed VARN_BASE_URL when it parses as an http or https URL with a host.
[[nodiscard]] std::optional<std::string> override(const PlatformKit::EnvironmentMap& environment);
/// override() when present, else production().
[[nodiscard]] std::string resolved(const PlatformKit::EnvironmentMap& environment);
/// The trimmed value of a set, non-blank VARN_BASE_URL that is not usable.
[[nodiscard]] std::optional<std::string> malformedOverride(const PlatformKit::EnvironmentMap& environment);
/// The trimmed stored base URL when it is not blank and differs (exactly) from resolved().
[[nodiscard]] std::optional<std::string> drift(const std::optional<std::string>& stored,
                                               const PlatformKit::EnvironmentMap& environment);

}  // namespace DorvaleCore::VarnEndpoint
