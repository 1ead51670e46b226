#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

/// The bundle identifiers by which the application opens the developer tools.
namespace DorvaleCore::ValidationToolLaunch {

/// Command name → bundle identifier; built once, read-only afterwards.
[[nodiscard]] const std::map<std::string, std::string, std::less<>>& bundleIDs();
/// Absent for a command without an entry (exact, case-sensitive).
[[nodiscard]] std::optional<std::string> bundleID(std::string_view cli);

}  // namespace DorvaleCore::ValidationToolLaunch
