#pragma once

#include "VarnCoreKit/Folder.h"
#include "VarnCoreKit/InstallStep.h"
#include "VarnCoreKit/InstallationStore.h"

#include <functional>

#include <cstdint>

namespace VarnCoreKit {

/// Removes an installed product from an install folder: its unpacked directory and its
/// record in `installations.json`.
class InstallationManager final {
public:
    explicit InstallationManager(InstallationStore& installations) : m_installations(installations) {}
    InstallationManager(const InstallationManager&) = delete;
    InstallationManager& operator=(const InstallationManager&) = delete;

    /// Deletes `<folder>/<slug>` with everything in it (a symbolic link there is removed
    /// itself, not followed), then drops the record. No record, or a directory already
    /// gone, is no error: the record removal still runs. Only ever deletes below the
    /// folder, never the folder itself: a record whose slug is not one plain path
    /// component throws DownloadError and stays. Holds the destination as an install
    /// does (waiting for another install or removal of it, putting right what an
    /// interrupted one left, under every name the product's changes were noted under, so
    /// a rename killed midway is finished first and its new folder is the one removed),
    /// moves the directory away in one step, drops the record,
    /// then deletes what was moved away. A directory that cannot be moved away throws
    /// PlatformKit::FileError and keeps the record; when the record cannot be dropped the
    /// directory is moved back and the store's error thrown, so both stay as they were.
    void remove(const Folder& folder, std::int64_t productId);

    /// A test seam: called at each step of a removal; it may throw.
    void setStepHook(std::function<void(InstallStep)> hook) { m_stepHook = std::move(hook); }

private:
    InstallationStore& m_installations;
    std::function<void(InstallStep)> m_stepHook{};
};

}  // namespace VarnCoreKit
