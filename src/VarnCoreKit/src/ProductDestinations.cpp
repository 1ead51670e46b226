#include "VarnCoreKit/ProductDestinations.h"

#include "VarnCoreKit/DownloadError.h"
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
        // Held first, so what an interrupted change left is put right before it is judged.
        // A tree another user owns or can change is not ours to replace or remove.
        PlatformKit::requireClosedToOthers(path, PlatformKit::standardizedPath(folder.path));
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

std::optional<Installation> ProductDestinations::holdForInstall(std::optional<ProductDestinations>& held,
                                                                InstallationStore& store, const Folder& folder,
                                                                std::int64_t productId, const std::string& slug)
{
    std::optional<Installation> current = store.installation(folder.id, productId);
    for (int attempt = 0;; ++attempt) {
        const std::string earlierSlug = current ? current->slug : std::string();
        if (current) {
            (void)current->installDirectory(folder);  // throws for a slug that would leave the folder
        }
        held.emplace(store, folder, productId,
                     earlierSlug.empty() ? std::vector<std::string>{slug} : std::vector<std::string>{slug, earlierSlug});
        current = store.installation(folder.id, productId);
        if ((current ? current->slug : std::string()) == earlierSlug) {
            return current;
        }
        held.reset();
        if (attempt == 2) {
            throw DownloadError("The installation of product " + std::to_string(productId)
                                    + " keeps changing; try again.",
                                DownloadError::Kind::unverifiableInstall);
        }
    }
}
