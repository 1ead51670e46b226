#pragma once

#include "InteropKit/Capabilities.h"

#include "PackageIdentityKit/AppIdentityKeys.h"

#include <optional>
#include <string>
#include <string_view>

/// The two facts of a manifest that come from the package identity around an
/// executable: its purpose and its state-root variable. Nothing is cached: every call
/// reads the identity files again. Without a path, the running executable is meant.
namespace InteropKit::CapabilitiesIdentity {

/// The package identity's own key names ("QuorvelPurpose", "QuorvelStateRootEnv",
/// "purpose", "state_root_env"), the very constants the identity reads.
using PackageIdentityKit::AppIdentityKeys::identityPurposeKey;
using PackageIdentityKit::AppIdentityKeys::identityStateRootEnvKey;
using PackageIdentityKit::AppIdentityKeys::purposePlistKey;
using PackageIdentityKit::AppIdentityKeys::stateRootEnvPlistKey;

/// The identity's purpose; "" when there is no identity or no purpose.
[[nodiscard]] std::string purpose(const std::optional<std::string>& executablePath = std::nullopt);

/// The identity's state-root variable; none when there is no identity or no variable.
[[nodiscard]] std::optional<Capabilities::StateRoot> stateRoot(
    const std::optional<std::string>& executablePath = std::nullopt);

/// The bundle property list's string under `plistKey`, else the package identity's
/// string under `identityKey`; none when neither exists or no identity is found.
[[nodiscard]] std::optional<std::string> stringValue(const std::optional<std::string>& executablePath,
                                                     std::string_view plistKey, std::string_view identityKey);

/// The path with its symbolic links resolved.
[[nodiscard]] std::string resolveExecutable(std::string_view path);

/// The bundle's Contents/Info.plist for an executable in Contents/MacOS or
/// Contents/Helpers (not checked for existence); none elsewhere.
[[nodiscard]] std::optional<std::string> contentsInfoPlist(std::string_view executable);

/// The nearest Packaging/package-identity.json at or above the path.
[[nodiscard]] std::optional<std::string> packageIdentityURL(std::string_view startingAt);

}  // namespace InteropKit::CapabilitiesIdentity
