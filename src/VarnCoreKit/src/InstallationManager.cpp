#include "VarnCoreKit/InstallationManager.h"

#include "VarnCoreKit/DownloadError.h"

#include "PathContainment.h"
#include "TreeRemoval.h"

#include "PlatformKit/FileSystem.h"

#include <system_error>

using namespace VarnCoreKit;

void InstallationManager::remove(const Folder& folder, std::int64_t productId)
{
    if (const auto installation = m_installations.installation(folder.id, productId)) {
        // Throws for a slug that would name the folder itself or leave it.
        const std::string directory = installation->installDirectory(folder);
        if (!PathContainment::isStrictlyInside(directory, PlatformKit::standardizedPath(folder.path))) {
            throw DownloadError("install directory outside its folder: " + directory);
        }
        if (PlatformKit::fileExists(directory)) {
            std::error_code error;
            TreeRemoval::removeTree(directory, error);
            if (error) {
                throw PlatformKit::FileError("Cannot remove " + directory + ": " + error.message());
            }
        }
    }
    m_installations.remove(folder.id, productId);
}
