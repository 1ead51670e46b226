#pragma once

#include "VarnCoreKit/Folder.h"
#include "VarnCoreKit/Installation.h"
#include "VarnCoreKit/InstallationStore.h"

#include "PlatformKit/FileSystem.h"

#include <string>

namespace VarnCoreKit {

/// One install destination, `<folder>/<slug>`, held by one install or removal at a time:
/// an exclusive flock on "install-<folder id>-<slug>.lock" in the support folder (the
/// installation store's folder; the install folder's layout is the user's). Once held,
/// what a killed install or removal left is put right: a tree moved aside with no
/// destination beside it is moved back, a change noted as under way is completed or
/// dropped by what is on disk, and the destination's leftovers are deleted.
class InstallDestination final {
public:
    /// Blocks until no other install or removal holds the destination. Throws
    /// PlatformKit::FileError when the lock cannot be taken, or the store cannot take a
    /// completed change.
    InstallDestination(InstallationStore& store, const Folder& folder, std::string slug, std::string path);
    InstallDestination(const InstallDestination&) = delete;
    InstallDestination& operator=(const InstallDestination&) = delete;

    [[nodiscard]] const std::string& path() const { return m_path; }
    /// Where this destination's bundle is downloaded, from its first byte, while the
    /// destination is held: "varn-install-<folder id>-<slug>.zip" in the temporary folder,
    /// so what a killed install was downloading is found and swept by the next one.
    [[nodiscard]] std::string bundlePath() const;

    /// Notes that the record is to become `record` once the staged tree is in the
    /// destination's place. Throws PlatformKit::FileError.
    void noteInstall(const Installation& record, const std::string& stagedTree);
    /// Notes that `record` is to go once the destination is moved away. Throws
    /// PlatformKit::FileError.
    void noteRemoval(const Installation& record);
    /// The noted change is complete (or undone).
    void clearNote();

private:
    void recover();
    void sweep();

    InstallationStore& m_store;
    std::string m_folderId;
    std::string m_slug;
    std::string m_path;
    std::string m_key;  ///< the support folder's "install-<folder id>-<slug>"
    PlatformKit::FileLock m_lock;
};

}  // namespace VarnCoreKit
