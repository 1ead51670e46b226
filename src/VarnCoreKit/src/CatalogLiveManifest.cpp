/*
 * Stores the list of live product ids with the time it was generated, as a JSON file in the
 * support folder. Saving replaces the file as a whole, and loading answers nothing when it is
 * missing or does not decode, so callers need one path for both cases.
 */
#include "VarnCoreKit/CatalogLiveManifest.h"

#include "VarnCoreKit/AppPaths.h"
#include "VarnCoreKit/JSONStores.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/JsonDecoder.h"

using namespace VarnCoreKit;
using PlatformKit::JsonDecodeError;

// Drops duplicates and gives the set type that CatalogCachePruner::prune takes; the stored list
// keeps its order and repeats.
std::set<std::int64_t> CatalogLiveManifest::liveProductIDs() const
{
    return {productIDs.begin(), productIDs.end()};
}

PlatformKit::JsonValue CatalogLiveManifest::toJson() const
{
    PlatformKit::JsonValue json = PlatformKit::JsonValue::object();
    json["productIDs"] = productIDs;
    json["generatedAt"] = PlatformKit::formatISO8601(generatedAt);
    return json;
}

CatalogLiveManifest CatalogLiveManifest::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    CatalogLiveManifest manifest;
    manifest.productIDs = decoder.requiredValue<std::vector<std::int64_t>>("productIDs");
    // The nested decoder is kept for its path, so a malformed date is reported against its own
    // key, with the offending text.
    const PlatformKit::JsonDecoder date = decoder.required("generatedAt");
    const std::string text = date.string();
    const std::optional<PlatformKit::TimePoint> parsed = PlatformKit::parseISO8601WholeSeconds(text);
    if (!parsed) {
        throw JsonDecodeError(JsonDecodeError::Kind::invalid, date.path(), JsonDecodeError::Expected::date, text);
    }
    manifest.generatedAt = *parsed;
    return manifest;
}

std::string CatalogLiveManifestStore::fileURL(const std::string& folder)
{
    return PlatformKit::appendingPathComponent(folder, fileName);
}

std::string CatalogLiveManifestStore::defaultFileURL()
{
    return fileURL(AppPaths::support());
}

void CatalogLiveManifestStore::save(const CatalogLiveManifest& manifest, const std::string& path)
{
    PlatformKit::createDirectories(PlatformKit::deletingLastPathComponent(path));
    // Sorted keys keep the output stable for equal manifests. The folder must exist before this
    // write, hence the line above.
    PlatformKit::writeFileAtomically(path, PlatformKit::writeJson(manifest.toJson(), {.pretty = false, .sortedKeys = true}),
                                    JSONStores::fileMode);
}

std::optional<CatalogLiveManifest> CatalogLiveManifestStore::load(const std::string& path)
{
    const std::optional<std::string> bytes = PlatformKit::readFile(path);
    if (!bytes) {
        return std::nullopt;
    }
    try {
        return CatalogLiveManifest::fromJson(PlatformKit::parseJson(*bytes));
    } catch (const JsonDecodeError&) {
        return std::nullopt;
    }
}
