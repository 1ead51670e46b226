#pragma once

#include "PlatformKit/Dates.h"
#include "PlatformKit/Json.h"
#include "PlatformKit/JsonDecoder.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <sys/types.h>
#include <string>
#include <vector>

namespace VarnCoreKit {

/// The one convention of the support folder's JSON files: pretty printed, sorted keys,
/// ISO-8601 dates in whole seconds, no key for an absent value, written atomically.
namespace JSONStores {

/// The writer options of every store file (pretty, sorted keys, "/" escaped as the
/// platform's encoder does by default).
[[nodiscard]] PlatformKit::JsonWriteOptions encoder();

/// The current moment in whole seconds, as a store file keeps it, so that a record made
/// now equals the same record read back from the file.
[[nodiscard]] PlatformKit::TimePoint currentMoment();

/// The bytes of a store file for a value.
[[nodiscard]] std::string encode(const PlatformKit::JsonValue& value);

enum class LoadOutcome { missing, loaded, failed };

/// What reading a store file found; `error` describes a failure.
struct RawLoad {
    LoadOutcome outcome = LoadOutcome::missing;
    nlohmann::json json;
    std::string error{};
};

template <class T>
struct LoadResult {
    LoadOutcome outcome = LoadOutcome::missing;
    std::optional<T> value{};
    std::string error{};
};

/// A store file's value: a record that reads itself (`T::fromJson`), or a list of them.
template <class T>
[[nodiscard]] T decode(const nlohmann::json& json)
{
    if constexpr (requires { T::fromJson(json); }) {
        return T::fromJson(json);
    } else {
        return PlatformKit::JsonDecoder(json).map(T::value_type::fromJson);
    }
}

/// The largest store file read: the stores hold a few records per product, so anything
/// near this is not one of ours (a link to /dev/zero, say) and must not fill the memory.
inline constexpr std::size_t maximumFileBytes = 16 * 1024 * 1024;

/// Reads and parses the file; reports nothing. Only a regular file of the user's, not over
/// maximumFileBytes, is read (PlatformKit::readOwnRegularFileIfExists, which follows the
/// user's own link); anything else there (a FIFO, a device, another user's file) is a
/// failure, found without blocking.
[[nodiscard]] RawLoad readRaw(const std::string& file);

/// Writes "warning: failed to load <file name>: <error>" to standard error.
void warnLoadFailure(const std::string& file, const std::string& error);

/// Reads the file as a T without reporting anything.
template <class T>
[[nodiscard]] LoadResult<T> loadQuietly(const std::string& file)
{
    RawLoad raw = readRaw(file);
    if (raw.outcome != LoadOutcome::loaded) {
        return LoadResult<T>{raw.outcome, std::nullopt, std::move(raw.error)};
    }
    try {
        return LoadResult<T>{LoadOutcome::loaded, decode<T>(raw.json), {}};
    } catch (const std::exception& error) {
        return LoadResult<T>{LoadOutcome::failed, std::nullopt, error.what()};
    }
}

/// The file's value, or nothing: silently when no file exists, with one warning line
/// naming the file when it cannot be read or decoded. Never throws.
template <class T>
[[nodiscard]] std::optional<T> load(const std::string& file)
{
    LoadResult<T> result = loadQuietly<T>(file);
    if (result.outcome == LoadOutcome::failed) {
        warnLoadFailure(file, result.error);
    }
    return std::move(result.value);
}

/// The mode of every store file in the support folder, whatever the umask: they are the
/// user's own business.
inline constexpr mode_t fileMode = 0600;

/// Creates the parent folder, encodes and writes the file atomically with fileMode, behind
/// the user's own link where readRaw reads through it (PlatformKit::ownFileWritePath).
/// Throws PlatformKit::FileError; the old file then stays whole.
void persist(const std::string& file, const PlatformKit::JsonValue& value);

}  // namespace JSONStores

}  // namespace VarnCoreKit
