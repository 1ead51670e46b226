#pragma once

#include <optional>
#include <string>
#include <string_view>

/// The marketing version of a command-line tool that ships in an application bundle's
/// Contents/Helpers folder, falling back to the version the caller knows.
namespace InteropKit::CLIMarketingVersion {

/// The version of the running executable.
[[nodiscard]] std::string current();

/// The bundle's version for a tool in a "Helpers" folder (links resolved), else the
/// trimmed `mainShortVersion` when not empty, else "1.0.0".
[[nodiscard]] std::string resolve(std::string_view processPath, const std::optional<std::string>& mainShortVersion);

/// The trimmed, non-empty CFBundleShortVersionString of a property-list file; none on
/// any failure.
[[nodiscard]] std::optional<std::string> fromPlist(const std::string& path);

/// Empty, "0" or beginning with "0." once trimmed.
[[nodiscard]] bool isStub(std::string_view version);

}  // namespace InteropKit::CLIMarketingVersion
