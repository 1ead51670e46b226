/*
 * Keeps the lookup keys as compile-time constants, which the merge in AppIdentity.cpp passes to
 * its lookups. Keys are compared exactly, so a change of case or spelling here makes the matching
 * field absent without an error.
 */
#pragma once

#include <string_view>

/// The key names of a tool's Info.plist and package-identity.json that the package
/// identity reads.
namespace PackageIdentityKit::AppIdentityKeys {

inline constexpr std::string_view purposePlistKey = "QuorvelPurpose";
inline constexpr std::string_view stateRootEnvPlistKey = "QuorvelStateRootEnv";
inline constexpr std::string_view shortVersionPlistKey = "CFBundleShortVersionString";
inline constexpr std::string_view bundleIdentifierPlistKey = "CFBundleIdentifier";
inline constexpr std::string_view bundleNamePlistKey = "CFBundleName";
inline constexpr std::string_view displayNamePlistKey = "CFBundleDisplayName";
inline constexpr std::string_view bundleVersionPlistKey = "CFBundleVersion";
inline constexpr std::string_view executablePlistKey = "CFBundleExecutable";

inline constexpr std::string_view identityPurposeKey = "purpose";
inline constexpr std::string_view identityStateRootEnvKey = "state_root_env";
// Must hold text: a JSON number such as 1.2 is skipped, leaving the version to the property list
// alone.
inline constexpr std::string_view identityVersionKey = "version";
inline constexpr std::string_view identityCLIKey = "cli";
inline constexpr std::string_view identityCLIProductKey = "cli_product";
inline constexpr std::string_view identityGUIProductKey = "gui_product";
inline constexpr std::string_view identityDisplayKey = "display";
// This key and the two below hold arrays; a single text under them gives an empty list.
inline constexpr std::string_view identityFormerCLINamesKey = "former_cli_names";
inline constexpr std::string_view identityExtraCLIsKey = "extra_clis";
inline constexpr std::string_view identityAppAliasesKey = "app_aliases";

}  // namespace PackageIdentityKit::AppIdentityKeys
