#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace PlatformKit {

using EnvironmentMap = std::map<std::string, std::string>;

/// The program's own environment at the moment of the call, as a child would be given it:
/// without a time zone the program pinned for itself (LocalTimeZone.h).
[[nodiscard]] EnvironmentMap currentEnvironment();

/// The same, as the null-terminated entries a child inherits: pointers into the program's
/// environment, valid until it next changes.
[[nodiscard]] std::vector<char*> inheritableEnvironment();

/// One variable of the program's environment; absent when unset.
[[nodiscard]] std::optional<std::string> environmentValue(const std::string& name);

/// The user's home folder: HOME when set and not empty, else the password database.
[[nodiscard]] std::string homeDirectory();

/// The home folder that the password database gives the current user id, whatever HOME
/// says; absent when there is no entry or it names no folder.
[[nodiscard]] std::optional<std::string> homeDirectoryOfCurrentUser();

/// The home folder that the password database gives the named user; absent when there
/// is no such user or the entry names no folder.
[[nodiscard]] std::optional<std::string> homeDirectoryOfUser(const std::string& userName);

/// The real path of the running executable (/proc/self/exe); empty when unknown.
[[nodiscard]] std::string currentExecutablePath();

/// The running process's first argument (argv[0]) as it was started, read from
/// /proc/self/cmdline: possibly relative or a bare name. Empty when unknown.
[[nodiscard]] std::string processFirstArgument();

}  // namespace PlatformKit
