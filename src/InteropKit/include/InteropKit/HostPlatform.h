#pragma once

#include "PlatformKit/HostToolFolders.h"

#include <string>
#include <string_view>
#include <vector>

/// Where tools live on this host; the folders themselves are PlatformKit's, so that the
/// layers below this one use the same list.
namespace InteropKit::HostPlatform {

inline constexpr std::string_view homebrewPrefix = PlatformKit::HostToolFolders::homebrewPrefix;
inline constexpr std::string_view homebrewBin = PlatformKit::HostToolFolders::homebrewBin;

/// The package manager's bin folder followed by "/" and the name, unchanged; the file
/// need not exist.
[[nodiscard]] std::string cliBinPath(std::string_view name);

/// The package manager's bin folder, "/usr/local/bin" and <home>/.local/bin, in this
/// order. The home folder is asked of the platform on every call.
[[nodiscard]] std::vector<std::string> standardBinPaths();

/// standardBinPaths() joined with ":".
[[nodiscard]] std::string pathPrefix();

}  // namespace InteropKit::HostPlatform
