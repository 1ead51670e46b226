#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Where the icons of fleet applications and of the maker's developer tools come from.
/// Each answer is the image files to try in order; when none of them decodes (or the
/// list is empty) the view shows the generic application icon. Reads the disk, so the
/// callers run these off the GUI thread.
namespace DorvaleViewRules::AppIcons {

/// The icon a bundle names: CFBundleIconFile of Contents/Info.plist, inside
/// Contents/Resources, ".icns" added to a name without an extension. Absent when the
/// bundle names none, the file is missing, or the name is no plain file name (a name
/// that climbs out of Resources is no icon of this bundle).
[[nodiscard]] std::optional<std::string> bundleIconFile(const std::string& bundlePath);

/// A fleet application: its installed bundle's icon when the bundle is there (a bundle
/// without an icon shows the generic one); else Packaging/AppIcon.icns, then
/// Packaging/AppIcon.png of its sources; else nothing.
[[nodiscard]] std::vector<std::string> monorepoIconFiles(const std::optional<std::string>& installPath,
                                                         const std::optional<std::string>& sourceDirectory);

/// A developer tool by its command word: the icon of the first of its bundles that is
/// installed in the applications folder; nothing for an unknown word or none installed.
[[nodiscard]] std::vector<std::string> toolIconFiles(std::string_view cli, const std::string& applicationsFolder);

}  // namespace DorvaleViewRules::AppIcons
