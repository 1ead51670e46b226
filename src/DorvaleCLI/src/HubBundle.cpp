/*
 * Finds the application bundle to start for a bundle identifier. The bundle that holds the running
 * executable is preferred if it fits; otherwise the search falls to the given roots.
 */
#include "DorvaleCLI/HubBundle.h"

#include "AppScanKit/AppScan.h"

#include "CommandKit/ProcessWorkspace.h"

#include "PlatformKit/ApplicationBundles.h"

#include <filesystem>

using namespace DorvaleCLI;

namespace {

bool fits(const std::string& bundle, const std::string& bundleID)
{
    if (AppScanKit::AppScan::string("CFBundleIdentifier", bundle + "/Contents/Info.plist") != bundleID) {
        return false;
    }
    // bundleExecutable is called for its exception alone: a throw means the bundle does not count
    // as startable.
    try {
        (void)CommandKit::ProcessWorkspace::bundleExecutable(bundle);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

std::optional<std::string> HubBundle::enclosingBundle(const std::string& executablePath)
{
    const std::filesystem::path folder = std::filesystem::path(executablePath).parent_path();
    const std::filesystem::path contents = folder.parent_path();
    // Judges the path text alone: "/Applications/X.app/Contents/MacOS/tool" yields
    // "/Applications/X.app", and a tool in another folder yields nothing.
    if ((folder.filename() != "Helpers" && folder.filename() != "MacOS") || contents.filename() != "Contents" ||
        contents.parent_path().extension() != ".app") {
        return std::nullopt;
    }
    return contents.parent_path().string();
}

std::optional<std::string> HubBundle::locate(const std::string& bundleID, const std::string& executablePath,
                                             const std::vector<std::string>& roots)
{
    if (const auto own = enclosingBundle(executablePath); own && fits(*own, bundleID)) {
        return own;
    }
    return PlatformKit::applicationBundleWithIdentifier(bundleID, roots);
}
