#pragma once

#include "PlatformKit/Environment.h"
#include "PlatformKit/UserDefaults.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

/// Finds the developer's monorepo checkout (a folder whose "apps" folder holds application
/// packages) and the installed bundles of an application, and reads bundle property lists.
/// Nothing here throws or caches: a negative answer is an absent path, an empty list or an
/// absent dictionary, and every call looks at the file system afresh.
namespace AppScanKit::AppScan {

/// The file that marks a package folder inside the monorepo's "apps" folder.
inline constexpr const char* packageManifestName = "CMakeLists.txt";
/// The user default that remembers a chosen monorepo root.
inline constexpr const char* repoRootDefaultsKey = "repoRoot";
/// Folders tried per climb: the start and at most 11 of its ancestors.
inline constexpr int climbLimit = 12;
/// Fragments of folder names that hold retired installs; bundle searches skip them.
inline constexpr const char* retiredMarker = ".retired-";
inline constexpr const char* legacyRetiredMarker = "_retired_";
/// Where a developer's checkout lives when nothing else names it, below the home folder.
inline constexpr const char* fallbackMonorepoFolder = "Developer/tarko-apps";

/// True when folder/apps is a folder with at least one non-hidden entry that holds the
/// package manifest.
[[nodiscard]] bool isMonorepoRoot(const std::string& folder);

/// The first folder at or above the path (made absolute against the current folder) that
/// is a monorepo root, trying at most climbLimit folders.
[[nodiscard]] std::optional<std::string> climb(const std::string& from);

/// Climbs from each candidate in turn: start (when given), $TARKO_APP_MONO,
/// $TARKO_APP_MONO_ROOT, the current folder, $TA_SOURCE_ROOT (variables only when set and
/// not empty), the stored "repoRoot", the bundle's Info.plist keys "RepoRoot" and
/// "TASourceDirectory" (strings), the folder of the program's argument 0, and the fallback
/// folder. bundlePath is an application bundle (X.app); absent gives no property-list candidates.
[[nodiscard]] std::optional<std::string> monorepoRoot(const std::optional<std::string>& start,
                                                      const PlatformKit::UserDefaults& defaults,
                                                      const std::optional<std::string>& bundlePath);

/// The ship path's shorter list: explicitRoot (when not empty), TARKO_APP_MONO_ROOT, cwd,
/// TARKO_APP_MONO of the given environment (variables only when set and not empty).
[[nodiscard]] std::optional<std::string> monorepoRootForShip(const std::optional<std::string>& explicitRoot,
                                                             const std::string& cwd,
                                                             const PlatformKit::EnvironmentMap& environment);

/// Remembers the root under "repoRoot". Throws PlatformKit::FileError when the
/// preferences cannot be written, so a choice is never lost silently.
void setMonorepoRoot(const std::string& path, PlatformKit::UserDefaults& defaults);

/// "/Applications", then <home>/Applications.
[[nodiscard]] std::vector<std::string> installSearchRoots();

/// Standardized paths of the existing bundles <name>.app in the given roots and up to two
/// folder levels below them, root by root (each root's own hits before its deeper ones),
/// without duplicates. Bundles, hidden folders and retired folders are not searched.
[[nodiscard]] std::vector<std::string> installedBundleCandidates(const std::vector<std::string>& bundleNames,
                                                                 const std::vector<std::string>& roots);
[[nodiscard]] std::vector<std::string> installedBundleCandidates(const std::string& bundleName,
                                                                 const std::vector<std::string>& roots);

/// True when installedBundleCandidates looks for bundles directly in the folder: one of the
/// roots or a folder up to two levels below one (compared after standardization).
[[nodiscard]] bool isSearchedFolder(const std::string& folder, const std::vector<std::string>& roots);

/// The first of installedBundleCandidates.
[[nodiscard]] std::optional<std::string> installedBundlePath(const std::vector<std::string>& bundleNames,
                                                             const std::vector<std::string>& roots);
[[nodiscard]] std::optional<std::string> installedBundlePath(const std::string& bundleName,
                                                             const std::vector<std::string>& roots);

/// The top-level dictionary of a property-list file (XML or binary); absent when the file
/// is missing, malformed or holds something else.
[[nodiscard]] std::optional<nlohmann::json> infoPlist(const std::string& path);

/// The key's value in infoPlist(path) when it is a string.
[[nodiscard]] std::optional<std::string> string(const std::string& key, const std::string& fromInfoPlistAt);

}  // namespace AppScanKit::AppScan
