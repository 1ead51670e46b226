#pragma once

#include <string>
#include <string_view>
#include <vector>

/// Where tools live on this host. The folders are a contract shared with the maker's
/// other tools, so they keep their values on every platform.
namespace PlatformKit::HostToolFolders {

inline constexpr std::string_view homebrewPrefix = "/opt/homebrew";
inline constexpr std::string_view homebrewBin = "/opt/homebrew/bin";

/// The package manager's bin folder followed by "/" and the name, unchanged; the file
/// need not exist.
[[nodiscard]] std::string cliBinPath(std::string_view name);

/// The package manager's bin folder, "/usr/local/bin" and <home>/.local/bin, in this
/// order. The home folder is asked of the platform on every call.
[[nodiscard]] std::vector<std::string> standardBinPaths();

}  // namespace PlatformKit::HostToolFolders
