#pragma once

#include "PackageIdentityKit/AppIdentity.h"

#include <optional>
#include <string>

/// Finds a tool's package identity around an executable, an application folder or a
/// source folder. Nothing throws; every failure is an absent answer.
namespace PackageIdentityKit::AppIdentityLocator {

/// Folders visited at most when climbing towards the file-system root.
inline constexpr int maximumClimb = 24;

/// Around an executable: symbolic links resolved, then the bundle's Info.plist alone
/// when it lies in Contents/MacOS or Contents/Helpers (absent when that file does not
/// read), else the nearest Packaging/ folder above it.
[[nodiscard]] std::optional<AppIdentity> locate(const std::optional<std::string>& executablePath);

/// In an application folder, without climbing: Contents/Info.plist, else its Packaging/ files.
[[nodiscard]] std::optional<AppIdentity> locateApplication(const std::string& folder);

/// The nearest folder, from `folder` upwards, that holds Packaging/package-identity.json
/// or Packaging/Info.plist, read; absent when none within reach or when its files do not read.
[[nodiscard]] std::optional<AppIdentity> climbToPackaging(const std::string& folder);

/// <folder above>/Info.plist when the executable lies in a folder named exactly MacOS
/// or Helpers (the file need not exist).
[[nodiscard]] std::optional<std::string> contentsInfoPlist(const std::string& executablePath);

/// The nearest Packaging/package-identity.json, from the path (a folder) or the folder
/// that holds it (anything else) upwards.
[[nodiscard]] std::optional<std::string> packageIdentityURL(const std::string& path);
/// The nearest Packaging/Info.plist, found the same way.
[[nodiscard]] std::optional<std::string> packagingInfoPlistURL(const std::string& path);

/// The path with its symbolic links resolved (unchanged when it cannot be resolved).
[[nodiscard]] std::string resolveExecutable(const std::string& path);

}  // namespace PackageIdentityKit::AppIdentityLocator
