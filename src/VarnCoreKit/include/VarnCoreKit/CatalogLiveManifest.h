#pragma once

#include "PlatformKit/Dates.h"
#include "PlatformKit/Json.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace VarnCoreKit {

/// Which product ids the catalogue held, and when: the live set the cache pruner takes.
struct CatalogLiveManifest {
    std::vector<std::int64_t> productIDs{};  ///< in the catalogue's order
    PlatformKit::TimePoint generatedAt{};

    [[nodiscard]] std::set<std::int64_t> liveProductIDs() const;

    /// "generatedAt" as ISO-8601 text in UTC with whole seconds.
    [[nodiscard]] PlatformKit::JsonValue toJson() const;
    /// Both keys required; a date that is not ISO-8601 text with whole seconds fails.
    /// Throws PlatformKit::JsonDecodeError.
    [[nodiscard]] static CatalogLiveManifest fromJson(const nlohmann::json& json);

    bool operator==(const CatalogLiveManifest&) const = default;
};

/// The manifest's file, `catalog-live.json`, compact JSON with sorted keys.
namespace CatalogLiveManifestStore {

inline constexpr std::string_view fileName = "catalog-live.json";

/// The file named `fileName` in the folder.
[[nodiscard]] std::string fileURL(const std::string& folder);
/// `fileName` in the store client's support folder.
[[nodiscard]] std::string defaultFileURL();

/// Creates the parent folders and writes the file atomically. Throws PlatformKit::FileError
/// (or PlatformKit::JsonEncodeError).
void save(const CatalogLiveManifest& manifest, const std::string& path);
/// Absent on any failure (missing, unreadable, not the manifest's shape).
[[nodiscard]] std::optional<CatalogLiveManifest> load(const std::string& path);

}  // namespace CatalogLiveManifestStore

}  // namespace VarnCoreKit
