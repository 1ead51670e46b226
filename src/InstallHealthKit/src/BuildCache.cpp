/*
 * Keeps a record of application builds as small JSON files in a folder under the home directory,
 * each named after the content hash of the sources it stands for. Looking up, storing and
 * invalidating all recompute that hash from the sources on disk, so editing a source leads to a
 * different file name and thereby to a miss. An entry that does not read or parse counts as a
 * miss, and a failed write is dropped.
 */
#include "InstallHealthKit/BuildCache.h"

#include "InstallHealthKit/InstallProvenance.h"

#include "PlatformKit/Dates.h"
#include "PlatformKit/Environment.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Json.h"
#include "PlatformKit/JsonDecoder.h"

#include <filesystem>
#include <system_error>

using namespace InstallHealthKit;

namespace {

// The fingerprint is hex digits only, so it can serve as a file name without escaping.
std::string entryFile(const std::string& fingerprint)
{
    return PlatformKit::appendingPathComponent(BuildCache::cacheDirectory(), fingerprint + ".json");
}

}  // namespace

PlatformKit::JsonValue BuildCache::CacheEntry::toJson() const
{
    PlatformKit::JsonValue json = PlatformKit::JsonValue::object();
    json["sourceHash"] = sourceHash;
    json["appPath"] = appPath;
    json["builtAt"] = builtAt;
    return json;
}

// An exception thrown here for an unusable entry is turned into a miss by hit.
BuildCache::CacheEntry BuildCache::CacheEntry::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    decoder.requireObject();
    return CacheEntry{
        .sourceHash = decoder.requiredString("sourceHash"),
        .appPath = decoder.requiredString("appPath"),
        .builtAt = decoder.requiredString("builtAt"),
    };
}

std::string BuildCache::cacheDirectory()
{
    return PlatformKit::appendingPathComponent(PlatformKit::homeDirectory(), ".agent-ops/build-cache");
}

// The file name is the match: the sourceHash inside the entry is returned but not compared again.
// Without a fingerprint there is no name to look up, hence a miss.
std::optional<BuildCache::CacheEntry> BuildCache::hit(const std::string& appPath, const std::string& root)
{
    const std::optional<std::string> fingerprint = InstallProvenance::sourceHash(appPath, root);
    if (!fingerprint) {
        return std::nullopt;
    }
    const std::optional<std::string> bytes = PlatformKit::readFile(entryFile(*fingerprint));
    if (!bytes) {
        return std::nullopt;
    }
    try {
        return CacheEntry::fromJson(PlatformKit::parseJson(*bytes));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The hash is taken during this call, so the entry vouches for the sources as they are now, not as
// they were when a build began.
void BuildCache::store(const std::string& appPath, const std::string& root)
{
    const std::optional<std::string> fingerprint = InstallProvenance::sourceHash(appPath, root);
    if (!fingerprint) {
        return;
    }
    try {
        PlatformKit::createDirectories(cacheDirectory());
    } catch (const std::exception&) {
        // The write below fails too then, and is ignored as well.
    }
    const CacheEntry entry{
        .sourceHash = *fingerprint,
        .appPath = appPath,
        .builtAt = PlatformKit::formatISO8601(PlatformKit::now()),
    };
    try {
        const std::string bytes = PlatformKit::writeJson(
            entry.toJson(), PlatformKit::JsonWriteOptions{.pretty = false, .sortedKeys = false, .escapeSlashes = true});
        PlatformKit::writeFileAtomically(entryFile(*fingerprint), bytes);
    } catch (const std::exception&) {
        // A cache that cannot be written only costs a rebuild.
    }
}

// Removes only the entry for the present sources; entries left by earlier states of the same
// application stay until purge.
void BuildCache::invalidate(const std::string& appPath, const std::string& root)
{
    const std::optional<std::string> fingerprint = InstallProvenance::sourceHash(appPath, root);
    if (!fingerprint) {
        return;
    }
    std::error_code ignored;
    std::filesystem::remove(entryFile(*fingerprint), ignored);
}

void BuildCache::purge()
{
    std::error_code ignored;
    // The folder itself goes too, which is why store creates it before each write.
    std::filesystem::remove_all(cacheDirectory(), ignored);
}
