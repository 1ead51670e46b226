/*
 * Finds icon files on disk for app bundles, fleet apps and command-line tools. bundleIconFile()
 * reads the name from a bundle's property list and returns a path only if a file stands there; the
 * other two choose a bundle and return its icon as a list, which is empty when there is none.
 */
#include "DorvaleViewRules/AppIcons.h"

#include "DorvaleCore/InstalledToolBundles.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/PropertyList.h"

using namespace DorvaleViewRules;

std::optional<std::string> AppIcons::bundleIconFile(const std::string& bundlePath)
{
    const std::optional<std::string> named =
        PlatformKit::readPropertyListText(bundlePath + "/Contents/Info.plist", "CFBundleIconFile");
    // The name must be a single path component, so that the path built below stays directly inside
    // Resources.
    if (!named || named->empty() || *named == "." || *named == ".." || named->find('/') != std::string::npos) {
        return std::nullopt;
    }
    std::string name = *named;
    // "AppIcon" becomes "AppIcon.icns", while a name with a dot anywhere, such as "Icon.png", is
    // kept.
    if (name.find('.') == std::string::npos) {
        name += ".icns";
    }
    const std::string file = bundlePath + "/Contents/Resources/" + name;
    if (!PlatformKit::pathExists(file) || PlatformKit::isDirectory(file)) {
        return std::nullopt;
    }
    return file;
}

std::vector<std::string> AppIcons::monorepoIconFiles(const std::optional<std::string>& installPath,
                                                     const std::optional<std::string>& sourceDirectory)
{
    // An installed app settles the answer: without an icon of its own the list is empty, and the
    // source directory is not tried.
    if (installPath && PlatformKit::fileExists(*installPath)) {
        if (const std::optional<std::string> icon = bundleIconFile(*installPath)) {
            return {*icon};
        }
        return {};
    }
    if (sourceDirectory) {
        const std::string packaging = PlatformKit::appendingPathComponent(*sourceDirectory, "Packaging");
        // These are candidates in order of preference, not checked for existence here.
        return {packaging + "/AppIcon.icns", packaging + "/AppIcon.png"};
    }
    return {};
}

std::vector<std::string> AppIcons::toolIconFiles(std::string_view cli, const std::string& applicationsFolder)
{
    for (const std::string& name : DorvaleCore::InstalledToolBundles::names(cli)) {
        const std::string bundle = PlatformKit::appendingPathComponent(applicationsFolder, name + ".app");
        if (PlatformKit::fileExists(bundle)) {
            if (const std::optional<std::string> icon = bundleIconFile(bundle)) {
                return {*icon};
            }
            return {};
        }
    }
    return {};
}
