#pragma once

#include "PlatformKit/Environment.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The stale-install index that the fleet tools keep under the state root: which
/// installed tools are older than their sources, and why.
namespace InstallHealthKit::StaleInstallIndex {

/// The index file, relative to the state root.
inline constexpr std::string_view relativePath = ".agent-ops/install-stamps/stale-index.json";
/// Present (any value) in the environment: never print the banner.
inline constexpr std::string_view silenceKey = "TARKO_APP_NO_STALE_BANNER";

/// The index file under the current state root (the file need not exist).
[[nodiscard]] std::string indexURL();

/// Hands the stale-install banner for the tool to `emit` (exactly once) when the index
/// lists it; the tool is `toolName`, else the last path component of the command
/// line's first element. Silent when the environment holds the silencing key, when
/// `quietWhenJSON` and "--json" is an argument, when there is no name, or when the
/// index is missing, malformed ("updatedAt" text and "stale" map of texts) or does not
/// list the tool. Never throws and never writes by itself.
void warnIfStale(const std::optional<std::string>& toolName,
                 const std::vector<std::string>& commandLine,
                 const PlatformKit::EnvironmentMap& environment,
                 const std::string& indexPath,
                 bool quietWhenJSON,
                 const std::function<void(const std::string&)>& emit);

}  // namespace InstallHealthKit::StaleInstallIndex
