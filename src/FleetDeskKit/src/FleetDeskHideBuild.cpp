/*
 * Decides from a bundle's files whether the application is able to run without a dock icon. A
 * truthy LSUIElement in Info.plist settles it; otherwise the files directly inside Contents/MacOS
 * are searched for the hook's symbol names.
 */
#include "FleetDeskKit/FleetDeskHideBuild.h"

#include "FleetDeskKit/FleetDeskPolicy.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/PropertyList.h"

#include <filesystem>

using namespace FleetDeskKit;

bool FleetDeskHideBuild::canHideDockIcon(const std::string& bundlePath)
{
    const std::string contents = PlatformKit::appendingPathComponent(bundlePath, "Contents");
    if (const auto info = PlatformKit::readPropertyList(PlatformKit::appendingPathComponent(contents, "Info.plist"));
        info && info->is_object()) {
        const auto element = info->find("LSUIElement");
        if (element != info->end() && FleetDeskPolicy::isTruthyLSUIElement(*element)) {
            return true;
        }
    }
    std::error_code error;
    std::filesystem::directory_iterator entries(PlatformKit::appendingPathComponent(contents, "MacOS"), error);
    // A MacOS folder that is absent or cannot be opened gives false instead of an exception.
    if (error) {
        return false;
    }
    for (const std::filesystem::directory_entry& entry : entries) {
        const std::string path = entry.path().string();
        if (!PlatformKit::pathExists(path) || PlatformKit::isDirectory(path)) {
            continue;
        }
        const auto bytes = PlatformKit::readFile(path);
        // The names are sought as raw bytes, so the executable's format does not matter, and
        // either name is enough.
        if (bytes && (bytes->find(hookSymbol) != std::string::npos || bytes->find(ctorSymbol) != std::string::npos)) {
            return true;
        }
    }
    return false;
}
