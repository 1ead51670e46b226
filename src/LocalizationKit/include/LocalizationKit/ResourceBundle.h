#pragma once

#include "LocalizationKit/Bundle.h"
#include "LocalizationKit/LocalizationCatalog.h"

#include <optional>
#include <string>
#include <vector>

/// Finds the resource bundle ("<name>.bundle" or "<name>.resources" holding
/// "<code>.lproj" folders) that the localized texts live in, whether the code runs as
/// the windowed application, as the command-line tool in Contents/Helpers (also started
/// through a symbolic link from elsewhere) or from a build folder. Nothing is cached:
/// every call walks the file system again. Nothing throws.
namespace LocalizationKit::ResourceBundle {

/// The bundle in which localized texts are looked up; `fallback` (the main bundle when
/// not given) when none is found.
[[nodiscard]] Bundle localization(const std::optional<std::string>& preferredName = std::nullopt,
                                  const std::optional<Bundle>& fallback = std::nullopt);

/// A catalog over the localization root found; absent when none is found.
[[nodiscard]] std::optional<LocalizationCatalog> localizationCatalog(const std::optional<std::string>& preferredName = std::nullopt);

/// The bundle "<name>.bundle" or "<name>.resources" under the resource roots, else `fallback`.
[[nodiscard]] Bundle named(const std::string& name, const std::optional<Bundle>& fallback = std::nullopt);

// The steps, driven by tests with folders other than the real application.

/// The folders searched for candidate bundles, in order, without duplicates.
[[nodiscard]] std::vector<std::string> resourceRoots(const Bundle& mainBundle);
/// The executable's name without extension, else the bundle folder's.
[[nodiscard]] std::string mainAppName(const Bundle& mainBundle);
/// For an executable or folder at <p>/<name>: <p>/Resources and <p>/../Resources, then the
/// same for the path with symbolic links resolved when that differs.
[[nodiscard]] std::vector<std::string> helpersAppResourceRootsResolving(const std::string& path);
[[nodiscard]] std::optional<Bundle> resolveLocalization(const std::optional<std::string>& preferredName,
                                                        const std::vector<std::string>& roots,
                                                        const std::optional<std::string>& appName);
[[nodiscard]] std::optional<std::string> resolveLocalizationRoot(const std::optional<std::string>& preferredName,
                                                                 const std::vector<std::string>& roots,
                                                                 const std::optional<std::string>& appName);
[[nodiscard]] std::optional<Bundle> resolveNamed(const std::string& name, const std::vector<std::string>& roots);
/// The candidate itself or its Contents/Resources, whichever first holds an "lproj" entry.
[[nodiscard]] std::optional<std::string> lprojDirectory(const std::string& candidate);
/// 0: the application's own bundle ("<app>_…" after removing blanks and hyphens and
/// lower-casing); 2: a library kit's bundle; 1: any other.
[[nodiscard]] int rank(const std::string& candidate, const std::optional<std::string>& appName);
[[nodiscard]] bool isDependencyKitBundle(const std::string& candidate);

}  // namespace LocalizationKit::ResourceBundle
