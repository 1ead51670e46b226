/*
 * Lists the store's catalogue with an install status for each item, and installs, removes and
 * fetches content for one product at a time. Requests go through the store client, while install
 * records are read and changed through the installation store. An install runs in a strict order:
 * hold the destination, download, compare the digest, unpack beside the destination, then swap the
 * tree in together with its record. Refusals are thrown as DownloadError, so a caller sees either
 * a finished install or an exception.
 */
#include "VarnCoreKit/LibraryController.h"

#include "VarnCoreKit/DownloadError.h"
#include "VarnCoreKit/InstallationManager.h"
#include "VarnCoreKit/JSONStores.h"
#include "VarnCoreKit/ProductDestinations.h"
#include "VarnCoreKit/ProgramSlug.h"

#include "VarnCoreKit/InstallDestination.h"
#include "Localized.h"
#include "TreeRemoval.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/SystemError.h"
#include "PlatformKit/Text.h"

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

using namespace VarnCoreKit;

namespace {

// Returns the error instead of throwing it, so each call site keeps a visible throw. The product
// id is the one argument given to the localized text.
DownloadError refusal(const char* key, DownloadError::Kind kind, std::int64_t productId)
{
    return DownloadError(Localized::format(key, {std::to_string(productId)}), kind);
}

// Deletes the downloaded bundle when the install ends, however it ends, or as soon as
// it is read whole.
class DownloadedZip final {
public:
    explicit DownloadedZip(std::string path) : m_path(std::move(path)) {}
    ~DownloadedZip() { discard(); }
    DownloadedZip(const DownloadedZip&) = delete;
    DownloadedZip& operator=(const DownloadedZip&) = delete;

    [[nodiscard]] const std::string& path() const { return m_path; }

    // Called once the bundle is read and again by the destructor. The flag is set before the
    // removal, so a failed attempt warns once and is not repeated. A file that does not exist is
    // no failure: the download may have ended before creating it.
    void discard()
    {
        if (m_discarded) {
            return;
        }
        m_discarded = true;
        if (std::remove(m_path.c_str()) != 0 && errno != ENOENT) {
            // Copied first, because writing to the stream may change errno.
            const int error = errno;
            std::cerr << "warning: install zip cleanup failed: " << PlatformKit::errnoText(error) << '\n';
        }
    }

private:
    std::string m_path;
    bool m_discarded = false;
};


}  // namespace

LibraryController::LibraryController(std::unique_ptr<VarnAPI> api, InstallationStore& installations,
                                     std::string productsDir, DownloadEngine downloadEngine,
                                     FolderFilter registeredFolderIds)
    : m_api(std::move(api))
    , m_installations(installations)
    , m_productsDir(std::move(productsDir))
    , m_downloadEngine(downloadEngine)
    , m_registeredFolderIds(std::move(registeredFolderIds))
{
    // Tests the member, since the parameter is empty after the move. The fetching methods use
    // m_api without checking it again.
    assert(m_api && "a controller needs a store client");
}

std::vector<LibraryRow> LibraryController::loadLibrary(std::stop_token stop)
{
    std::vector<LibraryItem> items = m_api->library(std::move(stop));
    std::vector<LibraryRow> rows;
    rows.reserve(items.size());
    for (LibraryItem& item : items) {
        // Must come before the next line, which moves the item into its row.
        const LibraryStatus status = m_installations.aggregateStatus(item, m_registeredFolderIds);
        rows.push_back(LibraryRow{.item = std::move(item), .status = status});
    }
    return rows;
}

void LibraryController::install(const LibraryItem& item, const Folder& folder, std::stop_token stop)
{
    const std::int64_t productId = item.id();
    // Refused before the folder is created or anything is downloaded.
    if (!item.bundle || !item.bundle->available) {
        throw refusal("LibraryController.message", DownloadError::Kind::bundleUnavailable, productId);
    }
    const BundleRef& bundle = *item.bundle;

    const std::string slug = ProgramSlug::make(productId, item.product.name);
    const std::string folderPath = PlatformKit::standardizedPath(folder.path);
    // Joined, not standardized again: no link on the way may lead the install elsewhere.
    const std::string destination = PlatformKit::appendingPathComponent(folderPath, slug);
    // Checked before ensureOwnFolder, so a slug that leads out of the folder changes nothing on
    // disk.
    if (!PlatformKit::isStrictlyInside(destination, folderPath)) {
        throw refusal("LibraryController.message-2", DownloadError::Kind::outsideFolder, productId);
    }

    PlatformKit::ensureOwnFolder(folderPath, 0755);
    // After the store renamed the product, its recorded folder is retired in the same
    // change: one folder and one record, never an unrecorded copy left behind.
    std::optional<ProductDestinations> destinations;
    // Fills `destinations`, which is declared outside the call so that it lasts until the install
    // ends; `held` below refers into it. The result is the product's existing record, if there is
    // one, and decides further down whether an old folder is retired.
    const std::optional<Installation> current =
        ProductDestinations::holdForInstall(destinations, m_installations, folder, productId, slug);
    InstallDestination& held = *destinations->named(slug);
    // Created before the download, so a partly written bundle is deleted too when the download
    // throws. Being declared after `destinations`, it is destroyed first, while the destination is
    // still held.
    DownloadedZip zip(held.bundlePath());
    // Taken while the bytes arrived where the client can: the zip is not read twice.
    const std::optional<std::string> downloadedDigest =
        m_api->downloadBundle(productId, zip.path(), bundle.size, std::move(stop));

    // Required: a bundle the catalogue gives no digest for is never unpacked.
    const std::string expected = PlatformKit::asciiLowercased(bundle.sha256.value_or(""));
    if (expected.empty()) {
        throw refusal("LibraryController.message-3", DownloadError::Kind::missingDigest, productId);
    }
    // The file is hashed here only when the client returned no digest of its own. Only the
    // catalogue's value is lowercased: "AB12" there matches a computed "ab12", so the computed
    // side has to be lowercase already.
    if ((downloadedDigest ? *downloadedDigest : m_downloadEngine.sha256Hex(zip.path())) != expected) {
        throw refusal("LibraryController.message-4", DownloadError::Kind::digestMismatch, productId);
    }

    // Deleted before the unpacked tree is flushed: its bytes need not reach the disk.
    const std::string staged = m_downloadEngine.unpackBeside(zip.path(), destination, [&zip] { zip.discard(); });
    // The stop token went to the download, so it no longer interrupts the steps from unpacking on.
    // The record keeps the digest as the catalogue spells it, and a size of 0 when none is stated.
    // An old folder is retired only if the slug changed: with "a" recorded and "b" now, the
    // directory of "a" is passed; with "b" recorded, nothing is.
    held.replace(staged,
                 {.record = Installation{
                      .folderId = folder.id,
                      .productId = productId,
                      .slug = slug,
                      .name = item.product.name,
                      .bundleSha256 = bundle.sha256,
                      .installedAt = JSONStores::currentMoment(),
                      .sizeBytes = bundle.size.value_or(0),
                  },
                  .retire = current && current->slug != slug ? std::optional(current->installDirectory(folder))
                                                             : std::nullopt,
                  .removeOldTreeLater = m_downloadEngine.oldTreeRemoval()},
                 [&](InstallStep step) { m_downloadEngine.reportStep(step); });
}

std::optional<std::string> LibraryController::heroImageData(const LibraryItem& item, std::stop_token stop)
{
    // A missing hero path becomes an empty one, which assetImageData answers without a request.
    return assetImageData(item, item.hero_path.value_or(""), std::move(stop));
}

std::optional<std::string> LibraryController::assetImageData(const LibraryItem& item, const std::string& path,
                                                             std::stop_token stop)
{
    if (path.empty()) {
        return std::nullopt;
    }
    return m_api->contentAsset(item.id(), path, std::move(stop));
}

// Fetches through assetImageData, which returns raw bytes whatever the asset is. Invalid UTF-8 is
// decoded lossily instead of making the call fail.
std::optional<std::string> LibraryController::assetText(const LibraryItem& item, const std::string& path,
                                                        std::stop_token stop)
{
    auto bytes = assetImageData(item, path, std::move(stop));
    if (!bytes) {
        return std::nullopt;
    }
    return PlatformKit::decodeUtf8Lossy(*bytes);
}

ProductDetailResponse LibraryController::productDetail(const LibraryItem& item, std::stop_token stop)
{
    return m_api->productDetail(item.id(), std::move(stop));
}

// Makes up to two requests: the detail names the prompt's path, then the prompt itself is fetched.
// The token is copied for the first and moved into the second.
std::optional<std::string> LibraryController::installPrompt(const LibraryItem& item, std::stop_token stop)
{
    const ProductDetailResponse detail = productDetail(item, stop);
    return assetText(item, detail.ai_prompt_path.value_or(""), std::move(stop));
}

void LibraryController::remove(const Folder& folder, std::int64_t productId)
{
    InstallationManager(m_installations).remove(folder, productId);
}
