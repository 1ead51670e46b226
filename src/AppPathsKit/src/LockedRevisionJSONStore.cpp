#include "AppPathsKit/LockedRevisionJSONStore.h"

#include "PlatformKit/FileSystem.h"

#include <optional>

using namespace AppPathsKit;

struct Detail::StoreLock::Held {
    std::optional<PlatformKit::FileLock> lock;
};

Detail::StoreLock::StoreLock(const std::string& path, bool exclusive, std::chrono::milliseconds waitLimit)
    : m_held(std::make_unique<Held>())
{
    // A folder that cannot be made is its own error; only the lock file itself is lockFailed.
    PlatformKit::createDirectories(PlatformKit::deletingLastPathComponent(path));
    try {
        m_held->lock.emplace(path + ".lock",
                             exclusive ? PlatformKit::FileLock::Mode::exclusive : PlatformKit::FileLock::Mode::shared,
                             0600, waitLimit);
    } catch (const PlatformKit::FileError&) {
        throw LockedJSONStoreError::lockFailed();
    }
}

Detail::StoreLock::~StoreLock() = default;
