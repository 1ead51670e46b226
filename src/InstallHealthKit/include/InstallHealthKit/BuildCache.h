#pragma once

#include "PlatformKit/Json.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

/// Remembers that an application's current sources have been built, so a build step can
/// be skipped while the source fingerprint (InstallProvenance::sourceHash) stays the
/// same: one small JSON file per fingerprint in cacheDirectory(). Entries are keyed by
/// the fingerprint alone, so applications with equal sources share one file and the last
/// store wins; an old fingerprint's file stays until purge(). No operation fails or
/// throws: every file-system or coding failure is swallowed, and nothing is written out.
/// No lock is taken; files are replaced atomically, so a reader sees the old file or the
/// new one.
namespace InstallHealthKit::BuildCache {

/// One cache file: a compact JSON object with the keys in this order, slashes escaped.
struct CacheEntry {
    std::string sourceHash{};  ///< the fingerprint it was stored under
    std::string appPath{};     ///< as given to store()
    std::string builtAt{};     ///< when it was stored, "YYYY-MM-DDTHH:MM:SSZ"

    bool operator==(const CacheEntry&) const = default;

    [[nodiscard]] PlatformKit::JsonValue toJson() const;
    /// All three keys, each a string; throws PlatformKit::JsonDecodeError otherwise.
    [[nodiscard]] static CacheEntry fromJson(const nlohmann::json& json);
};

/// <home>/.agent-ops/build-cache: always the home folder, never the state root.
[[nodiscard]] std::string cacheDirectory();

/// The entry stored under the current fingerprint of `appPath` (relative to `root`), as
/// stored (its appPath is not compared); absent when there is no fingerprint or no
/// readable, decodable entry.
[[nodiscard]] std::optional<CacheEntry> hit(const std::string& appPath, const std::string& root);

/// Stores an entry for the current fingerprint, built now, replacing any earlier one.
/// Without a fingerprint the disk is not touched.
void store(const std::string& appPath, const std::string& root);

/// Deletes the current fingerprint's entry (an old fingerprint's stays). Without a
/// fingerprint the disk is not touched.
void invalidate(const std::string& appPath, const std::string& root);

/// Deletes the cache folder with everything in it.
void purge();

}  // namespace InstallHealthKit::BuildCache
