/*
 * Owns a downloaded archive: holds its lock, gives it the wanted name and deletes it at the end of
 * the object's life. A constructor that throws never gets its destructor run, so each failing step
 * there deletes the file itself.
 */
#include "VarnCoreKit/HeldArchive.h"

#include "LeftoverNames.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/SystemError.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <sys/file.h>
#include <unistd.h>

using namespace VarnCoreKit;

HeldArchive::HeldArchive(const PlatformKit::DownloadResponse& downloaded, const std::string& name,
                         std::string warning)
    : m_path(downloaded.file)
    , m_warning(std::move(warning))
{
    // Held from the download on, so no sweep sees it unlocked, under either name.
    if (downloaded.lock && downloaded.lock->valid()) {
        m_lock = std::move(*downloaded.lock);
    } else {
        m_lock = PlatformKit::UniqueFd(::open(m_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        // LOCK_NB fails at once if another holder has the file, instead of waiting for it.
        if (!m_lock.valid() || ::flock(m_lock.get(), LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            std::remove(m_path.c_str());
            PlatformKit::throwFileError("Cannot lock", m_path, error);
        }
    }
    renameTo(name);
}

std::string HeldArchive::feedArchiveName(std::int64_t productId)
{
    return LeftoverNames::feedArchive(productId);
}

std::string HeldArchive::hostArchiveName()
{
    return LeftoverNames::hostArchive();
}

void HeldArchive::renameTo(const std::string& name)
{
    const std::string renamed =
        PlatformKit::appendingPathComponent(PlatformKit::deletingLastPathComponent(m_path), name);
    // flock belongs to the open file, not to its name, so the lock outlasts the rename.
    if (std::rename(m_path.c_str(), renamed.c_str()) != 0) {
        const int error = errno;
        std::remove(m_path.c_str());
        throw PlatformKit::FileError("Cannot move " + m_path + " to " + renamed + ": " + PlatformKit::errnoText(error),
                                     PlatformKit::FileError::kindForErrno(error));
    }
    m_path = renamed;
}

HeldArchive::~HeldArchive()
{
    // The lock is a member and is released only after this body, so the file is deleted while
    // still locked. A file that is already gone earns no warning.
    if (std::remove(m_path.c_str()) != 0 && errno != ENOENT) {
        std::cerr << m_warning << PlatformKit::errnoText(errno) << '\n';
    }
}
