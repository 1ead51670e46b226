#include "VarnCoreKit/InstallationManager.h"

#include "VarnCoreKit/DownloadError.h"

#include "DiskFlush.h"
#include "InstallDestination.h"
#include "LeftoverNames.h"
#include "TreeRemoval.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/SystemError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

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

    // Moved away in one step first, so a kill never leaves a half-deleted tree behind a
    // record that still names it.
    held.noteRemoval(*current);
    const std::string parent = PlatformKit::deletingLastPathComponent(directory);
    const std::string removed =
        PlatformKit::appendingPathComponent(parent, LeftoverNames::staging(installation->slug));
    if (std::rename(directory.c_str(), removed.c_str()) != 0) {
        const int error = errno;
        held.clearNote();
        PlatformKit::throwFileError("Cannot remove", directory, error);
    }
    DiskFlush::folder(parent);
    m_installations.remove(folder.id, productId);
    held.clearNote();
    TreeRemoval::removeTreeOrWarn(removed, "removed tree");
}
