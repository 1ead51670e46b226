#include "VarnCoreKit/ProductDestinations.h"

#include "VarnCoreKit/Installation.h"

#include "PlatformKit/FileSystem.h"

#include <set>

using namespace VarnCoreKit;

ProductDestinations::ProductDestinations(InstallationStore& store, const Folder& folder, std::int64_t productId,
                                         const std::vector<std::string>& slugs)
{
    std::set<std::string> names(slugs.begin(), slugs.end());
    for (std::string& noted : InstallDestination::notedSlugs(store, folder, productId)) {
        names.insert(std::move(noted));
    }
    for (const std::string& slug : names) {
        // Throws for a name that is not one plain component of the folder.
        const std::string path = Installation{.slug = slug}.installDirectory(folder);
        m_held.emplace_back(store, folder, slug, path);
    }
}

InstallDestination* ProductDestinations::named(const std::string& slug)
{
    for (InstallDestination& held : m_held) {
        if (PlatformKit::lastPathComponent(held.path()) == slug) {
            return &held;
        }
    }
    return nullptr;
}
