#include "VarnCoreKit/InstallationManager.h"

#include "VarnCoreKit/DownloadError.h"

#include "VarnCoreKit/ProductDestinations.h"

#include "PlatformKit/FileSystem.h"

using namespace VarnCoreKit;

void InstallationManager::remove(const Folder& folder, std::int64_t productId)
{
    // Holding the product's folders can change the record (an interrupted rename is
    // finished under its new name), so they are taken again when it did.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const auto installation = m_installations.installation(folder.id, productId);
        if (installation) {
            // Throws for a slug that would name the folder itself or leave it.
            const std::string directory = installation->installDirectory(folder);
            if (!PlatformKit::isStrictlyInside(directory, PlatformKit::standardizedPath(folder.path))) {
                throw DownloadError("install directory outside its folder: " + directory,
                                    DownloadError::Kind::outsideFolder);
            }
        }
        ProductDestinations held(m_installations, folder, productId,
                                 installation ? std::vector<std::string>{installation->slug}
                                              : std::vector<std::string>{});
        // What the record says once the interrupted changes of the product are put right.
        const auto current = m_installations.installation(folder.id, productId);
        if (!current) {
            m_installations.remove(folder.id, productId);
            return;
        }
        InstallDestination* destination = held.named(current->slug);
        if (!destination) {
            continue;
        }
        if (!PlatformKit::fileExists(destination->path())) {
            m_installations.remove(folder.id, productId);
            return;
        }
        destination->remove(*current, m_stepHook);
        return;
    }
    throw DownloadError("The installation of product " + std::to_string(productId) + " keeps changing; try again.",
                        DownloadError::Kind::unverifiableInstall);
}
