#pragma once

#include "VarnCoreKit/LibraryItem.h"
#include "VarnCoreKit/ProductDetailResponse.h"

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace VarnCoreKit {

/// The store's HTTP API as the hub uses it. Every operation blocks until it has an answer
/// and throws on failure (APIError for HTTP failures); a stop request cancels it.
class VarnAPI {
public:
    virtual ~VarnAPI() = default;

    /// GET api/library: the account's catalogue, in the store's order.
    virtual std::vector<LibraryItem> library(std::stop_token stop) = 0;
    /// GET api/products/<id>/detail.
    virtual ProductDetailResponse productDetail(std::int64_t id, std::stop_token stop) = 0;
    /// GET api/products/<id>/content-assets/<path>: the bytes.
    virtual std::string contentAsset(std::int64_t id, const std::string& path, std::stop_token stop) = 0;
    /// GET api/product-content.css as text.
    virtual std::string productContentCss(std::stop_token stop) = 0;
    /// GET api/products/<id>/bundle into `file`, written there from the first byte (an
    /// install names it after its destination, so a killed download is found again).
    /// Whatever was at that name is replaced; after a failure nothing is left there. The
    /// caller owns and deletes the file.
    virtual void downloadBundle(std::int64_t id, const std::string& file, std::stop_token stop) = 0;
    /// The same, for a bundle whose size the catalogue declares: a client that bounds its
    /// downloads stops one that runs past it. Answers the SHA-256 of the bytes written
    /// (lower-case hex) where the client takes it as they arrive, so the file need not be
    /// read again; absent otherwise. By default the size is not used and no digest taken.
    virtual std::optional<std::string> downloadBundle(std::int64_t id, const std::string& file,
                                                      std::optional<std::int64_t> declaredSize, std::stop_token stop)
    {
        (void)declaredSize;
        downloadBundle(id, file, std::move(stop));
        return std::nullopt;
    }

    /// GET api/products/<id>/bundle into a new "varn-bundle-<id>-<UUID>.zip" in the
    /// temporary folder; answers its path. The caller owns and deletes the file.
    std::string downloadBundle(std::int64_t id, std::stop_token stop);

    std::vector<LibraryItem> library() { return library(std::stop_token{}); }
    ProductDetailResponse productDetail(std::int64_t id) { return productDetail(id, std::stop_token{}); }
    std::string contentAsset(std::int64_t id, const std::string& path) { return contentAsset(id, path, std::stop_token{}); }
    std::string productContentCss() { return productContentCss(std::stop_token{}); }
    std::string downloadBundle(std::int64_t id) { return downloadBundle(id, std::stop_token{}); }
};

}  // namespace VarnCoreKit
