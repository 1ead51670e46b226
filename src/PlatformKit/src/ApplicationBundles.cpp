/*
 * Finds an application by identifier: goes through the roots in the caller's order, takes the
 * entries named "X.app" and returns the path of the first whose Contents/Info.plist holds a
 * matching CFBundleIdentifier. An entry that yields no usable property list is passed over, so one
 * broken bundle does not end the search.
 */
#include "PlatformKit/ApplicationBundles.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/PropertyList.h"
#include "PlatformKit/SymbolicLink.h"

#include <algorithm>

std::optional<std::string> PlatformKit::applicationBundleWithIdentifier(std::string_view bundleID,
                                                                        const std::vector<std::string>& roots)
{
    if (bundleID.empty()) {
        return std::nullopt;
    }
    for (const std::string& root : roots) {
        std::vector<std::string> names = directoryEntries(root).value_or(std::vector<std::string>{});
        // Without the sort, which of two bundles with the same identifier wins would depend on the
        // directory's order.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            // The size test drops an entry named just ".app", which has no name before the suffix.
            if (name.size() <= 4 || !name.ends_with(".app")) {
                continue;
            }
            const std::string bundle = appendingPathComponent(root, name);
            const auto info = readPropertyList(appendingPathComponent(bundle, "Contents/Info.plist"));
            if (!info || !info->is_object()) {
                continue;
            }
            const auto identifier = info->find("CFBundleIdentifier");
            if (identifier != info->end() && identifier->is_string() && identifier->get<std::string>() == bundleID) {
                return bundle;
            }
        }
    }
    return std::nullopt;
}
