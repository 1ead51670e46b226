#pragma once

#include "PlatformKit/Json.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

/// Keeps the product cache (one folder per product id under the products folder) in step
/// with the catalogue: the folders of ids that are no longer live are removed, or in a
/// dry run only listed. The caller names the live ids; the pruner never guesses them.
namespace VarnCoreKit::CatalogCachePruner {

/// What one run did.
struct Report {
    bool dryRun = false;
    std::int64_t liveProductCount = 0;  ///< ids in the live set passed
    std::vector<std::int64_t> removedProductIDs{};  ///< removed (in a dry run: would be), ascending
    std::int64_t freedBytes = 0;  ///< bytes of the folders removed (in a dry run: that would be)
    std::vector<std::int64_t> failedProductIDs{};  ///< removal failed; ascending
    std::optional<std::string> failureMessage{};   ///< the last removal failure
    std::optional<std::string> skippedReason{};    ///< "empty-catalog"

    [[nodiscard]] bool hasWork() const { return !removedProductIDs.empty(); }

    /// The two optional members only when present.
    [[nodiscard]] PlatformKit::JsonValue toJson() const;
    /// The first five keys required. Throws PlatformKit::JsonDecodeError.
    [[nodiscard]] static Report fromJson(const nlohmann::json& json);

    bool operator==(const Report&) const = default;
};

/// One cached product folder: the id its name reads as, and the name as listed.
struct CachedFolder {
    std::int64_t id = 0;
    std::string name;

    bool operator==(const CachedFolder&) const = default;
};

/// The entries whose whole name reads as a base-10 integer (optional sign, digits, 64-bit
/// range), in listing order; empty when the folder cannot be listed.
[[nodiscard]] std::vector<CachedFolder> cachedFolders(const std::string& productsDir);
/// The ids of `cachedFolders`, duplicates included.
[[nodiscard]] std::vector<std::int64_t> cachedProductIDs(const std::string& productsDir);

/// Nothing at the products folder: an empty report. An empty live set: "empty-catalog",
/// nothing listed. Otherwise every cached folder whose id is not live, by id, is measured
/// and (unless a dry run) removed under the name it was listed with. Symbolic links are
/// never followed: a link is measured and removed as itself. Never throws.
[[nodiscard]] Report prune(const std::set<std::int64_t>& liveProductIDs, const std::string& productsDir, bool dryRun);

/// The bytes of the regular files (and links, as themselves) below the path, links not
/// followed; 0 for what cannot be read.
[[nodiscard]] std::int64_t measure(const std::string& path);

}  // namespace VarnCoreKit::CatalogCachePruner
