/*
 * Keeps the install records in memory and in a JSON file, and works out from them whether a
 * product is installed or outdated. The file is loaded on construction; after that, queries read
 * the in-memory list under m_mutex and hand out copies, which stay usable once the lock is
 * released. Changes hold the same mutex and pass the file and the list together to
 * SharedStoreFile::apply, with a callback that edits the items. Methods built on other queries
 * call them without holding the mutex, since each of those takes it itself.
 */
#include "VarnCoreKit/InstallationStore.h"

#include "VarnCoreKit/DownloadError.h"
#include "VarnCoreKit/InstalledProduct.h"
#include "VarnCoreKit/JSONStores.h"

#include "SharedStoreFile.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/LocalizedOrder.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <strings.h>
#include <system_error>

using namespace VarnCoreKit;

namespace {

// An unset filter lets every folder through, whereas a filter that is set but empty matches none.
bool passes(const Installation& installation, const FolderFilter& filter)
{
    return !filter || filter->contains(installation.folderId);
}

// Empty both when the item has no bundle and when its bundle has no digest. Callers then have
// nothing to compare with, so they never report an update.
std::optional<std::string> catalogueDigest(const LibraryItem& item)
{
    return item.bundle ? item.bundle->sha256 : std::nullopt;
}

// Hex digests: the catalogue may write upper case while our own digests are lower case.
bool sameDigest(const std::optional<std::string>& recorded, const std::string& catalogue)
{
    // Sizes are compared first so that a mere prefix cannot match: "AB12" equals "ab12", but "ab1"
    // does not. A record without a digest never matches, so it counts as outdated as soon as the
    // catalogue has one.
    return recorded && recorded->size() == catalogue.size()
        && ::strncasecmp(recorded->c_str(), catalogue.c_str(), catalogue.size()) == 0;
}

}  // namespace

// A load that yields nothing starts an empty list. Loading m_items reads m_file, so m_file must
// stay declared before it in the class.
InstallationStore::InstallationStore(std::string file)
    : m_file(std::move(file))
    , m_items(JSONStores::load<std::vector<Installation>>(m_file).value_or(std::vector<Installation>{}))
{
}

std::vector<Installation> InstallationStore::all() const
{
    const std::lock_guard lock(m_mutex);
    return m_items;
}

std::vector<Installation> InstallationStore::installations(const std::string& folderId) const
{
    const std::lock_guard lock(m_mutex);
    std::vector<Installation> found;
    std::copy_if(m_items.begin(), m_items.end(), std::back_inserter(found),
                 [&](const Installation& installation) { return installation.folderId == folderId; });
    return found;
}

std::optional<Installation> InstallationStore::installation(const std::string& folderId, std::int64_t productId) const
{
    const std::lock_guard lock(m_mutex);
    const auto found = std::find_if(m_items.begin(), m_items.end(), [&](const Installation& installation) {
        return installation.folderId == folderId && installation.productId == productId;
    });
    return found == m_items.end() ? std::nullopt : std::optional<Installation>(*found);
}

std::vector<Installation> InstallationStore::installations(std::int64_t productId, const FolderFilter& inFolderIds) const
{
    const std::lock_guard lock(m_mutex);
    std::vector<Installation> found;
    std::copy_if(m_items.begin(), m_items.end(), std::back_inserter(found), [&](const Installation& installation) {
        return installation.productId == productId && passes(installation, inFolderIds);
    });
    return found;
}

std::size_t InstallationStore::installCount(std::int64_t productId, const FolderFilter& inFolderIds) const
{
    return installations(productId, inFolderIds).size();
}

std::vector<Installation> InstallationStore::outdatedInstallations(const LibraryItem& item,
                                                                   const FolderFilter& inFolderIds) const
{
    const auto digest = catalogueDigest(item);
    if (!digest) {
        return {};
    }
    const std::lock_guard lock(m_mutex);
    std::vector<Installation> found;
    std::copy_if(m_items.begin(), m_items.end(), std::back_inserter(found), [&](const Installation& installation) {
        // The digest test comes before the folder filter, but both must hold: a stale copy in a
        // folder outside the filter is not returned.
        return installation.productId == item.id() && !sameDigest(installation.bundleSha256, *digest)
            && passes(installation, inFolderIds);
    });
    return found;
}

std::vector<Installation> InstallationStore::outdatedInstallations(const LibraryItem& item) const
{
    return outdatedInstallations(item, std::nullopt);
}

LibraryStatus InstallationStore::aggregateStatus(const LibraryItem& item, const FolderFilter& inFolderIds) const
{
    // Works on copies taken under the lock inside installations(); locking m_mutex here as well
    // would take it twice on one thread.
    const std::vector<Installation> matching = installations(item.id(), inFolderIds);
    if (matching.empty()) {
        return LibraryStatus::notInstalled;
    }
    const auto digest = catalogueDigest(item);
    if (!digest) {
        return LibraryStatus::installed;
    }
    // One stale copy is enough: two folders with the current digest and a third with an older one
    // give updateAvailable.
    const bool outdated = std::any_of(matching.begin(), matching.end(), [&](const Installation& installation) {
        return !sameDigest(installation.bundleSha256, *digest);
    });
    return outdated ? LibraryStatus::updateAvailable : LibraryStatus::installed;
}

// The single-folder counterpart of aggregateStatus, with the same order of checks: no record means
// notInstalled, and no catalogue digest means installed, whatever the record holds.
LibraryStatus InstallationStore::status(const LibraryItem& item, const std::string& folderId) const
{
    const auto found = installation(folderId, item.id());
    if (!found) {
        return LibraryStatus::notInstalled;
    }
    const auto digest = catalogueDigest(item);
    if (!digest) {
        return LibraryStatus::installed;
    }
    return sameDigest(found->bundleSha256, *digest) ? LibraryStatus::installed : LibraryStatus::updateAvailable;
}

void InstallationStore::record(const Installation& installation)
{
    // Checked before the lock and the callback, so a refused record leaves both the list and the
    // file as they were.
    if (!Installation::isSafeSlug(installation.slug)) {
        throw DownloadError("unsafe install folder name: \"" + installation.slug + "\"",
                            DownloadError::Kind::unsafeFolderName);
    }
    const std::lock_guard lock(m_mutex);
    SharedStoreFile::apply(m_file, m_items, [&](std::vector<Installation>& items, bool&) {
        // Folder and product together are the key, not the slug. Recording product 7 again in the
        // same folder under a new slug therefore replaces the old entry, and the new one goes to
        // the end of the list.
        std::erase_if(items, [&](const Installation& existing) {
            return existing.folderId == installation.folderId && existing.productId == installation.productId;
        });
        items.push_back(installation);
        return true;
    });
}

// Removing a record that does not exist is no error here: nothing is erased and the callback still
// returns true.
void InstallationStore::remove(const std::string& folderId, std::int64_t productId)
{
    const std::lock_guard lock(m_mutex);
    SharedStoreFile::apply(m_file, m_items, [&](std::vector<Installation>& items, bool&) {
        std::erase_if(items, [&](const Installation& existing) {
            return existing.folderId == folderId && existing.productId == productId;
        });
        return true;
    });
}

// Drops only the records of the folder; the installed trees on disk are not touched here.
void InstallationStore::removeAll(const std::string& folderId)
{
    const std::lock_guard lock(m_mutex);
    SharedStoreFile::apply(m_file, m_items, [&](std::vector<Installation>& items, bool&) {
        std::erase_if(items, [&](const Installation& existing) { return existing.folderId == folderId; });
        return true;
    });
}

// Fills the store from the older ledger only while the store file does not exist; an existing file
// blocks it even if it holds no records. A missing or empty ledger returns before the store is
// touched, and the ledger itself is only read.
void InstallationStore::migrateLegacyLedger(const std::string& ledgerFile, const Folder& folder)
{
    if (PlatformKit::fileExists(m_file)) {
        return;
    }
    const auto legacy = JSONStores::load<std::vector<InstalledProduct>>(ledgerFile);
    if (!legacy || legacy->empty()) {
        return;
    }
    const std::lock_guard lock(m_mutex);
    SharedStoreFile::apply(m_file, m_items, [&](std::vector<Installation>& items, bool& write) {
        // Checked again under the file lock: the other program may have written it meanwhile.
        if (PlatformKit::fileExists(m_file)) {
            // Leaves the items as they were handed in, so ledger entries are not added on top of
            // what the other program wrote.
            write = false;
            return false;
        }
        for (const InstalledProduct& product : *legacy) {
            items.push_back(Installation{
                .folderId = folder.id,
                .productId = product.productId,
                .slug = std::to_string(product.productId),
                .name = product.name,
                .bundleSha256 = product.bundleSha256,
                .installedAt = product.installedAt,
                .sizeBytes = product.sizeBytes,
            });
        }
        return true;
    });
}

// Picks the path to open for an install: its first ".app" entry in localized order, or the install
// directory when there is none. An unsafe slug throws from installDirectory.
std::string InstallationStore::launchURL(const Installation& installation, const Folder& folder) const
{
    const std::string directory = installation.installDirectory(folder);

    std::vector<std::string> bundles;
    std::error_code error;
    // With the error code, a missing or unreadable directory sets error instead of throwing, and
    // the loop is skipped.
    std::filesystem::directory_iterator entries(directory, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        if (name.starts_with('.')) {
            continue;
        }
        const std::size_t dot = name.rfind('.');
        // Compares the text after the last dot exactly: "Tool.app" matches, "Tool.App" and
        // "Tool.app.zip" do not.
        if (dot != std::string::npos && name.compare(dot + 1, std::string::npos, "app") == 0) {
            bundles.push_back(name);
        }
    }
    // A listing that broke off midway may lack the entry that sorts first, so the partial result
    // is dropped and the directory is returned instead.
    if (error) {
        std::cerr << "warning: install directory listing failed: " << error.message() << '\n';
        bundles.clear();
    }
    if (bundles.empty()) {
        return directory;
    }
    // Directory iteration has no defined order; sorting keeps the choice from depending on it when
    // several bundles are present.
    const PlatformKit::LocalizedOrder order;
    std::stable_sort(bundles.begin(), bundles.end(),
                     [&](const std::string& a, const std::string& b) { return order.compare(a, b) < 0; });
    return PlatformKit::standardizedPath(PlatformKit::appendingPathComponent(directory, bundles.front()));
}
