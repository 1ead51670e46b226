#pragma once

#include <optional>
#include <string>
#include <vector>

/// Finds an application bundle by its identifier, the way `open -b` does here: first
/// the bundle that holds the running tool, when its executable can be started, then
/// PlatformKit's lookup in the application roots.
namespace DorvaleCLI::HubBundle {

/// The bundle "<…>.app" that holds the executable (in Contents/Helpers or Contents/MacOS);
/// absent when it lies in none.
[[nodiscard]] std::optional<std::string> enclosingBundle(const std::string& executablePath);

[[nodiscard]] std::optional<std::string> locate(const std::string& bundleID, const std::string& executablePath,
                                                const std::vector<std::string>& roots);

}  // namespace DorvaleCLI::HubBundle
