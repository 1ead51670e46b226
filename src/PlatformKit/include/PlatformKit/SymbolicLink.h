#pragma once

#include <optional>
#include <string>
#include <vector>

namespace PlatformKit {

/// What the symbolic link at the path points to, as stored (possibly relative); absent
/// when the path is not a link or cannot be read.
[[nodiscard]] std::optional<std::string> symbolicLinkDestination(const std::string& path);

/// The names of a folder's entries, one level, hidden ones included, without "." and
/// ".."; in the order the file system gives them. Absent when the folder cannot be listed.
[[nodiscard]] std::optional<std::vector<std::string>> directoryEntries(const std::string& path);

/// directoryEntries for callers that must report why a folder cannot be listed: throws
/// FileError "Cannot list the folder <path>: <reason>".
[[nodiscard]] std::vector<std::string> requireDirectoryEntries(const std::string& path);

}  // namespace PlatformKit
