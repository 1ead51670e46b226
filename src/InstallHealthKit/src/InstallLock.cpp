#include "InstallHealthKit/InstallLock.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/FileLockProbe.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/PathComponent.h"
#include "PlatformKit/StandardStreams.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using namespace InstallHealthKit;

namespace {

std::string lockPath(const std::string& cli)
{
    return PlatformKit::appendingPathComponent(InstallLock::lockDirectory(), cli + ".lock");
}

}  // namespace

std::string InstallLock::lockDirectory()
{
    return PlatformKit::appendingPathComponent(PlatformKit::homeDirectory(), ".agent-ops/install-locks");
}

std::unique_ptr<PlatformKit::FileLock> InstallLock::acquire(const std::string& cli, double timeoutSeconds,
                                                            const LockTaking& take)
{
    // A name with a "/" or a dot name would lock some other file: treat it as unopenable.
    if (!PlatformKit::isSinglePathComponent(cli)) {
        return nullptr;
    }
    const double seconds = std::isfinite(timeoutSeconds) ? std::max(timeoutSeconds, 0.0) : 0.0;
    const auto waitLimit = std::chrono::milliseconds(static_cast<std::int64_t>(std::min(seconds, 1e9) * 1000.0));
    try {
        if (take)
            return take(lockPath(cli), waitLimit);
        return std::make_unique<PlatformKit::FileLock>(lockPath(cli), PlatformKit::FileLock::Mode::exclusive, 0644,
                                                       waitLimit);
    } catch (const PlatformKit::FileError& error) {
        // A file that cannot be made or opened, even one that is there, runs the work
        // silently; a lock request that ran out or failed on the open file says that the
        // install goes unguarded.
        const PlatformKit::FileError::Kind kind = error.kind();
        if (kind == PlatformKit::FileError::Kind::lockTimedOut || kind == PlatformKit::FileError::Kind::lockFailed) {
            PlatformKit::writeToStandardError("⚠ install-lock: " + cli + " 락 "
                                              + std::to_string(static_cast<std::int64_t>(std::trunc(seconds)))
                                              + "초 초과 — 락 없이 진행\n");
        }
        return nullptr;
    }
}

bool InstallLock::isLocked(const std::string& cli)
{
    return PlatformKit::isSinglePathComponent(cli) && PlatformKit::isFileLockHeld(lockPath(cli));
}
