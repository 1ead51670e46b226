#pragma once

#include "PlatformKit/UserDefaults.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

/// Where the hub finds things: its own bundle identifier, the programs it runs, the
/// buyer's install folder, the fleet tool's limits and the lookup of command-line tools.
namespace DorvaleCore::DorvalePaths {

inline constexpr double installCommandTimeoutSeconds = 1200;
inline constexpr std::string_view bashBinary = "/bin/bash";
inline constexpr std::size_t logTruncateLimit = 4000;
inline constexpr std::string_view buyerInstallTildePath = "~/Applications/Varn";
inline constexpr std::string_view applicationsDirectory = "/Applications";
inline constexpr std::string_view buyerInstallFolderName = "Varn";
/// Kept as the contract's value; nothing here runs it (opening goes through the Workspace seam).
inline constexpr std::string_view openBinary = "/usr/bin/open";
inline constexpr std::string_view ordwinAppBundleName = "Ordwin";
inline constexpr std::string_view appBundleID = "net.kelvane.dorvale";
inline constexpr std::string_view helvikBundleID = "net.kelvane.helvik";

/// "/Applications/<name>.app".
[[nodiscard]] std::string applicationBundle(std::string_view name);
/// "/Applications/<bundleName>.app/Contents/MacOS/<executable, else bundleName>".
[[nodiscard]] std::string applicationMacOSExecutable(std::string_view bundleName,
                                                     const std::optional<std::string>& executable = std::nullopt);
/// The build tool's executable inside its application bundle.
[[nodiscard]] std::string ordwinAppBinary();

/// The first executable file "<folder>/<name>" among the host's standard binary folders,
/// in their order; PATH is not consulted and nothing is cached.
[[nodiscard]] std::optional<std::string> lookupCLI(std::string_view name);

/// The monorepo root found from the standard places, the user defaults and this
/// program's application bundle.
[[nodiscard]] std::optional<std::string> resolvedMonorepoRoot();
/// The same search with the "repoRoot" of the given preferences.
[[nodiscard]] std::optional<std::string> resolvedMonorepoRoot(const PlatformKit::UserDefaults& defaults);

}  // namespace DorvaleCore::DorvalePaths
