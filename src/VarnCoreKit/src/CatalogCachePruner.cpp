/*
 * Deletes cached product folders whose ids are no longer in the live catalog, and reports what was
 * removed, what failed and how many bytes were freed. Folder names are parsed into ids, compared
 * with the live set, sorted, then measured and removed one by one. A dry run takes the same path
 * but stops short of deleting. The report converts to and from JSON.
 */
#include "VarnCoreKit/CatalogCachePruner.h"

#include "PlatformKit/FileOperations.h"
#include "PlatformKit/FileStatus.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/JsonDecoder.h"
#include "PlatformKit/SymbolicLink.h"
#include "PlatformKit/SystemError.h"
#include "PlatformKit/Text.h"

#include <algorithm>

using namespace VarnCoreKit;

PlatformKit::JsonValue CatalogCachePruner::Report::toJson() const
{
    PlatformKit::JsonValue json = PlatformKit::JsonValue::object();
    json["dryRun"] = dryRun;
    json["liveProductCount"] = liveProductCount;
    json["removedProductIDs"] = removedProductIDs;
    json["freedBytes"] = freedBytes;
    json["failedProductIDs"] = failedProductIDs;
    // Absent optionals leave their key out instead of writing null, and fromJson() accepts the
    // missing key.
    if (failureMessage) {
        json["failureMessage"] = *failureMessage;
    }
    if (skippedReason) {
        json["skippedReason"] = *skippedReason;
    }
    return json;
}

CatalogCachePruner::Report CatalogCachePruner::Report::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    Report report;
    report.dryRun = decoder.requiredBool("dryRun");
    report.liveProductCount = decoder.requiredInt("liveProductCount");
    report.removedProductIDs = decoder.requiredValue<std::vector<std::int64_t>>("removedProductIDs");
    report.freedBytes = decoder.requiredInt("freedBytes");
    report.failedProductIDs = decoder.requiredValue<std::vector<std::int64_t>>("failedProductIDs");
    report.failureMessage = decoder.optionalString("failureMessage");
    report.skippedReason = decoder.optionalString("skippedReason");
    return report;
}

std::vector<CatalogCachePruner::CachedFolder> CatalogCachePruner::cachedFolders(const std::string& productsDir)
{
    std::vector<CachedFolder> found;
    for (const std::string& name : PlatformKit::directoryEntries(productsDir).value_or(std::vector<std::string>{})) {
        // Names that are not decimal numbers are left out, so pruning never touches them. The name
        // is kept beside the id because "7" and "007" both parse to 7.
        if (const std::optional<std::int64_t> id = PlatformKit::parseDecimalInt64(name)) {
            found.push_back({*id, name});
        }
    }
    return found;
}

// An id appears once per folder, so it can repeat when two names parse to the same number.
std::vector<std::int64_t> CatalogCachePruner::cachedProductIDs(const std::string& productsDir)
{
    std::vector<std::int64_t> ids;
    for (const CachedFolder& folder : cachedFolders(productsDir)) {
        ids.push_back(folder.id);
    }
    return ids;
}

// Adds up file sizes recursively; a directory contributes only its contents. Files of 100 and 50
// bytes beside a subfolder holding 25 give 175. Whatever has no status counts as 0, so an entry
// that vanishes meanwhile does not stop the sum.
std::int64_t CatalogCachePruner::measure(const std::string& path)
{
    const std::optional<PlatformKit::FileStatus> status = PlatformKit::linkStatus(path);
    if (!status) {
        return 0;
    }
    if (status->type != PlatformKit::FileType::directory) {
        return status->type == PlatformKit::FileType::other ? 0 : static_cast<std::int64_t>(status->size);
    }
    std::int64_t total = 0;
    for (const std::string& name : PlatformKit::directoryEntries(path).value_or(std::vector<std::string>{})) {
        total += measure(PlatformKit::appendingPathComponent(path, name));
    }
    return total;
}

CatalogCachePruner::Report CatalogCachePruner::prune(const std::set<std::int64_t>& liveProductIDs,
                                                     const std::string& productsDir, bool dryRun)
{
    Report report;
    report.dryRun = dryRun;
    if (!PlatformKit::fileExists(productsDir)) {
        report.liveProductCount = static_cast<std::int64_t>(liveProductIDs.size());
        return report;
    }
    // With no live ids every cached folder would look stale and the whole cache would go, so an
    // empty catalog ends the run with a reason instead.
    if (liveProductIDs.empty()) {
        report.skippedReason = "empty-catalog";
        return report;
    }
    report.liveProductCount = static_cast<std::int64_t>(liveProductIDs.size());

    std::vector<CachedFolder> stale;
    for (CachedFolder& folder : cachedFolders(productsDir)) {
        if (!liveProductIDs.contains(folder.id)) {
            stale.push_back(std::move(folder));
        }
    }
    // Directory listings have no fixed order; sorting by id, then name, makes reports repeatable,
    // with "007" before "7".
    std::sort(stale.begin(), stale.end(), [](const CachedFolder& a, const CachedFolder& b) {
        return a.id != b.id ? a.id < b.id : a.name < b.name;
    });

    for (const CachedFolder& folder : stale) {
        // The name as listed: "007" is its own folder, not a missing "7".
        const std::string path = PlatformKit::appendingPathComponent(productsDir, folder.name);
        // Measured before the removal, since afterwards there is nothing left to measure.
        const std::int64_t size = measure(path);
        if (dryRun) {
            report.freedBytes += size;
            report.removedProductIDs.push_back(folder.id);
            continue;
        }
        std::error_code error;
        PlatformKit::removeTree(path, error);
        if (error) {
            // A failure does not stop the loop. The folder's size is not counted as freed, and the
            // message kept is that of the last failure.
            report.failedProductIDs.push_back(folder.id);
            report.failureMessage = "Cannot remove " + path + ": " + PlatformKit::errnoText(error.value());
        } else {
            report.freedBytes += size;
            report.removedProductIDs.push_back(folder.id);
        }
    }
    return report;
}
