#pragma once

#include "PlatformKit/Environment.h"

#include <optional>
#include <string>
#include <string_view>

/// The user's home, the XDG base folders and the platform temporary folder, as path
/// strings (where other platforms hand out folder URLs, we hand out absolute paths).
namespace StateRootKit::HostPaths {

/// HOME standardized when set (not empty), else `fallback` unchanged.
[[nodiscard]] std::string userHome(const PlatformKit::EnvironmentMap& env, std::string_view fallback);

/// XDG_DATA_HOME standardized when set, else the base home joined with ".local/share".
/// The base home: `home` unchanged when given, else HOME standardized when set, else the
/// user's home folder. The same base applies to the functions below.
[[nodiscard]] std::string xdgDataHome(const PlatformKit::EnvironmentMap& env, const std::optional<std::string>& home = std::nullopt);
/// XDG_CONFIG_HOME standardized when set, else the base home joined with ".config".
[[nodiscard]] std::string xdgConfigHome(const PlatformKit::EnvironmentMap& env, const std::optional<std::string>& home = std::nullopt);
/// XDG_STATE_HOME standardized when set, else the base home joined with ".local/state".
[[nodiscard]] std::string xdgStateHome(const PlatformKit::EnvironmentMap& env, const std::optional<std::string>& home = std::nullopt);
/// XDG_CACHE_HOME standardized when set, else the base home joined with ".cache".
[[nodiscard]] std::string xdgCacheHome(const PlatformKit::EnvironmentMap& env, const std::optional<std::string>& home = std::nullopt);
/// The base home joined with ".tarko-app-state"; neither the state-root variable nor the
/// tenant moves it.
[[nodiscard]] std::string defaultStateDirectory(const PlatformKit::EnvironmentMap& env, const std::optional<std::string>& home = std::nullopt);

/// The platform temporary folder: the process's TMPDIR standardized when set and not
/// empty, else "/tmp". Test runs keep their state under it.
[[nodiscard]] std::string temporaryDirectory();

}  // namespace StateRootKit::HostPaths
