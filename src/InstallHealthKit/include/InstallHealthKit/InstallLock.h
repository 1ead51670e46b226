#pragma once

#include "PlatformKit/FileSystem.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>

/// Keeps two processes from installing the same command-line tool at once. A stuck
/// holder must not block installs for good: when the wait runs out, the work runs
/// anyway, without the lock, after a warning on standard error.
namespace InstallHealthKit::InstallLock {

/// <home>/.agent-ops/install-locks
[[nodiscard]] std::string lockDirectory();

/// Takes an exclusive lock on the file at the path (made when missing), waiting at most
/// the limit; throws PlatformKit::FileError as FileLock does. The default is a FileLock;
/// tests put in a lock request that fails the way no real file can be made to.
using LockTaking = std::function<std::unique_ptr<PlatformKit::FileLock>(const std::string& lockPath,
                                                                        std::chrono::milliseconds waitLimit)>;

/// Holds the tool's lock for the scope of one withLock call; null when the work runs
/// unlocked, after the warning when the lock request timed out or failed. Only withLock
/// (and its tests) need this.
[[nodiscard]] std::unique_ptr<PlatformKit::FileLock> acquire(const std::string& cli, double timeoutSeconds,
                                                             const LockTaking& take = {});

/// Runs `body` holding an exclusive lock on <lockDirectory>/<cli>.lock, waiting at most
/// `timeoutSeconds`; returns what `body` returns and passes its exception on, the lock
/// released first. When the wait runs out, writes "⚠ install-lock: <cli> 락 <whole
/// seconds>초 초과 — 락 없이 진행" to standard error and runs `body` unlocked; so does a
/// lock request that fails after the lock file was opened. A lock file
/// that cannot be made or opened, or a tool name that is not one path component, runs
/// `body` unlocked and silently. No lock request outlives the call.
template <typename Body>
decltype(auto) withLock(const std::string& cli, double timeoutSeconds, Body&& body)
{
    const auto held = acquire(cli, timeoutSeconds);
    return std::forward<Body>(body)();
}

/// Whether another open file holds the tool's lock now. Creates nothing; false for a
/// tool that was never locked or a name that is not one path component.
[[nodiscard]] bool isLocked(const std::string& cli);

}  // namespace InstallHealthKit::InstallLock
