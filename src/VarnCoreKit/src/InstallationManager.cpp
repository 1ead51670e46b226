#include "VarnCoreKit/InstallationManager.h"

#include "VarnCoreKit/DownloadError.h"

#include "VarnCoreKit/InstallDestination.h"

#include "PlatformKit/FileSystem.h"

using namespace VarnCoreKit;

void InstallationManager::remove(const Folder& folder, std::int64_t productId)
{
    const auto installation = m_installations.installation(folder.id, productId);
    if (!installation) {
        m_installations.remove(folder.id, productId);
        return;
    }
    // Throws for a slug that would name the folder itself or leave it.
    const std::string directory = installation->installDirectory(folder);
    if (!PlatformKit::isStrictlyInside(directory, PlatformKit::standardizedPath(folder.path))) {
        throw DownloadError("install directory outside its folder: " + directory, DownloadError::Kind::outsideFolder);
    }

    InstallDestination held(m_installations, folder, installation->slug, directory);
    // What the record says once an interrupted change of this destination is put right.
    const auto current = m_installations.installation(folder.id, productId);
    if (!current || current->slug != installation->slug || !PlatformKit::fileExists(directory)) {
        m_installations.remove(folder.id, productId);
        return;
    }

    held.remove(*current, m_stepHook);
}
