#pragma once

#include <map>
#include <optional>
#include <string>

namespace PlatformKit {

using EnvironmentMap = std::map<std::string, std::string>;

/// The program's own environment at the moment of the call.
[[nodiscard]] EnvironmentMap currentEnvironment();

/// One variable of the program's environment; absent when unset.
[[nodiscard]] std::optional<std::string> environmentValue(const std::string& name);

/// The user's home folder: HOME when set and not empty, else the password database.
[[nodiscard]] std::string homeDirectory();

/// The real path of the running executable (/proc/self/exe); empty when unknown.
[[nodiscard]] std::string currentExecutablePath();

}  // namespace PlatformKit
