#pragma once

#include <string>
#include <string_view>
#include <vector>

/// The application bundles of the maker's developer tools, by command name.
namespace DorvaleCore::InstalledToolBundles {

/// The bundle names of the command (exact, case-sensitive), in lookup order; empty
/// for an unknown command.
[[nodiscard]] std::vector<std::string> names(std::string_view cli);
/// "/Applications/<name>.app" for each of names(cli), same order and number.
[[nodiscard]] std::vector<std::string> applicationBundlePaths(std::string_view cli);

}  // namespace DorvaleCore::InstalledToolBundles
