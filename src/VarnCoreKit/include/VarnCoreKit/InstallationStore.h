#pragma once

#include "VarnCoreKit/Folder.h"
#include "VarnCoreKit/Installation.h"
#include "VarnCoreKit/LibraryItem.h"
#include "VarnCoreKit/LibraryStatus.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace VarnCoreKit {

/// Folder ids to count; absent counts every folder, an empty set none.
using FolderFilter = std::optional<std::set<std::string>>;

/// What is installed where, kept in `installations.json`. Loaded once; every change
/// re-reads the file under an exclusive lock on "installations.json.lock", applies itself
/// and rewrites the file whole, so the GUI and the command-line tool keep each other's
/// records. Digests are compared without regard to letter case.
class InstallationStore final {
public:
    /// Loads the list; a missing or unreadable file gives an empty list. Never throws.
    explicit InstallationStore(std::string file);
    InstallationStore(const InstallationStore&) = delete;
    InstallationStore& operator=(const InstallationStore&) = delete;

    [[nodiscard]] const std::string& file() const { return m_file; }

    [[nodiscard]] std::vector<Installation> all() const;
    [[nodiscard]] std::vector<Installation> installations(const std::string& folderId) const;
    [[nodiscard]] std::optional<Installation> installation(const std::string& folderId, std::int64_t productId) const;
    [[nodiscard]] std::vector<Installation> installations(std::int64_t productId, const FolderFilter& inFolderIds) const;
    [[nodiscard]] std::size_t installCount(std::int64_t productId, const FolderFilter& inFolderIds) const;

    /// Records of the item's product whose digest is absent or differs from the catalogue's;
    /// empty when the catalogue gives no digest.
    [[nodiscard]] std::vector<Installation> outdatedInstallations(const LibraryItem& item,
                                                                  const FolderFilter& inFolderIds) const;
    [[nodiscard]] std::vector<Installation> outdatedInstallations(const LibraryItem& item) const;

    /// The status over every matching folder: one outdated copy makes the product
    /// `updateAvailable`.
    [[nodiscard]] LibraryStatus aggregateStatus(const LibraryItem& item, const FolderFilter& inFolderIds) const;
    /// The status in one folder.
    [[nodiscard]] LibraryStatus status(const LibraryItem& item, const std::string& folderId) const;

    /// Replaces the record of the same folder and product and appends the new one.
    /// Throws DownloadError for an unsafe slug and PlatformKit::FileError for a failed
    /// write. Every change is kept in memory only once the file holds it: after a failure
    /// the list is what the file holds, never a record that was not stored.
    void record(const Installation& installation);
    /// Writes the file also when nothing matched. Throws PlatformKit::FileError (the
    /// record then stays, in memory as in the file).
    void remove(const std::string& folderId, std::int64_t productId);
    /// Throws PlatformKit::FileError (nothing removed).
    void removeAll(const std::string& folderId);

    /// Once, while `installations.json` does not exist: appends the legacy ledger's records
    /// into the folder (slug = product id) and writes the file. Throws PlatformKit::FileError
    /// (nothing appended).
    void migrateLegacyLedger(const std::string& ledgerFile, const Folder& folder);

    /// What opening the installation launches: the first non-hidden "*.app" entry of its
    /// install directory in the file browser's order, else the directory itself. Lists
    /// the folder; a listing failure only warns. Throws DownloadError for an unsafe slug.
    [[nodiscard]] std::string launchURL(const Installation& installation, const Folder& folder) const;

private:
    const std::string m_file;
    mutable std::mutex m_mutex;
    std::vector<Installation> m_items{};
};

}  // namespace VarnCoreKit
