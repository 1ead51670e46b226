#pragma once

#include "PlatformKit/Environment.h"

#include <optional>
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

/// The value of the environment variable `variable` when it names an executable file,
/// taken as given: the way a developer or a test points the program at another copy of a
/// tool whose place is otherwise fixed. Absent when unset or when it names nothing runnable.
[[nodiscard]] std::optional<std::string> overridingTool(const EnvironmentMap& environment, std::string_view variable);

}  // namespace PlatformKit::HostToolFolders
