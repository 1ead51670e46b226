#pragma once

#include <optional>
#include <string>
#include <vector>

/// One file per application under <root>/Versions holding its marketing version: the
/// one place a monorepo keeps its versions. Application names become file names, so a
/// name that is not one path component ("", ".", "..", anything with "/") has no file.
namespace MarketingVersionKit::VersionSSOT {

/// <root>/Versions
[[nodiscard]] std::string directory(const std::string& root);
/// <root>/Versions/<app>
[[nodiscard]] std::string url(const std::string& root, const std::string& app);

/// The file's text trimmed; absent when it is missing, unreadable, blank or the name is bad.
[[nodiscard]] std::optional<std::string> version(const std::string& root, const std::string& app);

/// Writes the version and a line feed atomically, creating <root>/Versions. Throws
/// PlatformKit::FileError, also for a bad application name (nothing is written then).
void write(const std::string& root, const std::string& app, const std::string& version);

/// The entries of <root>/Versions not beginning with ".", sorted; empty when unreadable.
[[nodiscard]] std::vector<std::string> apps(const std::string& root);

/// Whether the file's version differs from the property list's (exact comparison);
/// absent when the file gives no version.
[[nodiscard]] std::optional<bool> drift(const std::string& root, const std::string& app,
                                        const std::string& plistVersion);

}  // namespace MarketingVersionKit::VersionSSOT
