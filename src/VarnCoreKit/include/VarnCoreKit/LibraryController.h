#pragma once

#include "VarnCoreKit/ContentCSSCache.h"
#include "VarnCoreKit/DownloadEngine.h"
#include "VarnCoreKit/Folder.h"
#include "VarnCoreKit/InstallationStore.h"
#include "VarnCoreKit/LibraryItem.h"
#include "VarnCoreKit/LibraryRow.h"
#include "VarnCoreKit/ProductDetailResponse.h"
#include "VarnCoreKit/VarnAPI.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace VarnCoreKit {

/// The buyer's side of the store catalogue, built for one operation over a store client
/// and the shared installation store: the catalogue with each item's install status, the
/// install of a product's store bundle into an install folder, and the pictures, texts
/// and detail of a product. Store requests name the product by its id and run one after
/// another. Installs and removals of one destination, in this process or another, run
/// one after another (a lock file in the support folder).
class LibraryController final {
public:
    /// `api` is the store client, owned from now on. `productsDir` is the root of the
    /// product render cache. `registeredFolderIds`: absent counts installations in every
    /// folder, a set only those of its folders (an empty set none).
    LibraryController(std::unique_ptr<VarnAPI> api, InstallationStore& installations, std::string productsDir,
                      DownloadEngine downloadEngine = DownloadEngine(), FolderFilter registeredFolderIds = std::nullopt);
    LibraryController(const LibraryController&) = delete;
    LibraryController& operator=(const LibraryController&) = delete;

    [[nodiscard]] const std::string& productsDir() const { return m_productsDir; }
    [[nodiscard]] const FolderFilter& registeredFolderIds() const { return m_registeredFolderIds; }

    /// One row per catalogue item, in the store's order, with the status the installation
    /// store gives over the registered folders. Throws the store client's error unchanged.
    [[nodiscard]] std::vector<LibraryRow> loadLibrary(std::stop_token stop = {});

    /// Downloads the product's bundle, checks its SHA-256 digest against the catalogue's
    /// (letter case aside), unpacks it into `<folder>/<ProgramSlug>` and records the
    /// installation with the catalogue's digest as the store wrote it. Refused with
    /// DownloadError before any request when the item has no available bundle or the
    /// destination would leave the folder; after the download when the catalogue gives no
    /// digest or it does not match. Store, file and unpack errors come through unchanged.
    /// The downloaded zip is deleted whatever happens. Before any request, the destination
    /// is held (waiting for another install or removal of it) and what an interrupted one
    /// left is put right and swept. The new tree is unpacked beside the destination,
    /// flushed to disk and swapped in in one step; the record is written right after, and
    /// only then is the old tree deleted. A kill at any moment leaves the old tree or the
    /// new one, and the next install or removal makes the record name it. A failed unpack
    /// or record leaves the destination and the record as they were.
    void install(const LibraryItem& item, const Folder& folder, std::stop_token stop = {});

    /// The item's hero picture; absent, with no request, when it names none.
    [[nodiscard]] std::optional<std::string> heroImageData(const LibraryItem& item, std::stop_token stop = {});
    /// The content asset's bytes; absent, with no request, for an empty path.
    [[nodiscard]] std::optional<std::string> assetImageData(const LibraryItem& item, const std::string& path,
                                                            std::stop_token stop = {});
    /// The content asset as text, invalid UTF-8 replaced by U+FFFD; absent, with no
    /// request, for an empty path.
    [[nodiscard]] std::optional<std::string> assetText(const LibraryItem& item, const std::string& path,
                                                       std::stop_token stop = {});
    /// The product's detail as the store sends it.
    [[nodiscard]] ProductDetailResponse productDetail(const LibraryItem& item, std::stop_token stop = {});
    /// The text of the product's install prompt; absent when the detail names none.
    [[nodiscard]] std::optional<std::string> installPrompt(const LibraryItem& item, std::stop_token stop = {});

    /// Removes the installed product from the folder (InstallationManager::remove).
    void remove(const Folder& folder, std::int64_t productId);

    /// Writes `<productsDir>/<id>/detail.html`, a self-contained page of the product's
    /// detail with the store's style sheet and every referenced content asset saved next
    /// to it; answers the page's path. Store and file errors come through unchanged
    /// (files written so far stay); an asset path that would leave the product folder
    /// throws DownloadError "unsafe asset path: <path>" and nothing is written for it.
    std::string renderDetail(const LibraryItem& item, std::stop_token stop = {});
    /// The same for the item's thumbnail mark-up as `thumb.html`; absent, with nothing
    /// fetched or created, when the item has none.
    std::optional<std::string> renderThumbnail(const LibraryItem& item, std::stop_token stop = {});

private:
    /// The product folder, created; its assets fetched and written.
    std::string writeAssets(const LibraryItem& item, const std::string& markup, const std::stop_token& stop);
    /// The store's style sheet, fetched once per controller; empty after a failed fetch.
    [[nodiscard]] std::string contentCss(const std::stop_token& stop);

    std::unique_ptr<VarnAPI> m_api;
    InstallationStore& m_installations;
    const std::string m_productsDir;
    const DownloadEngine m_downloadEngine;
    const FolderFilter m_registeredFolderIds;
    ContentCSSCache m_cssCache;
};

}  // namespace VarnCoreKit
