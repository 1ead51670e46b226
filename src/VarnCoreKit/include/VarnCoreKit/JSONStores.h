#pragma once

#include "PlatformKit/Dates.h"
#include "PlatformKit/Json.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace VarnCoreKit {

/// How a store record type is read from and written to JSON. Records provide
/// `static T fromJson(const nlohmann::json&)` and `PlatformKit::JsonValue toJson() const`;
/// lists of records are JSON arrays.
template <class T>
struct JsonCoding {
    static T decode(const nlohmann::json& json) { return T::fromJson(json); }
    static PlatformKit::JsonValue encode(const T& value) { return value.toJson(); }
};

template <class T>
struct JsonCoding<std::vector<T>> {
    static std::vector<T> decode(const nlohmann::json& json)
    {
        if (!json.is_array()) {
            throw PlatformKit::JsonDecodeError("Expected an array of records.");
        }
        std::vector<T> values;
        values.reserve(json.size());
        for (const nlohmann::json& element : json) {
            values.push_back(JsonCoding<T>::decode(element));
        }
        return values;
    }
    static PlatformKit::JsonValue encode(const std::vector<T>& values)
    {
        PlatformKit::JsonValue array = PlatformKit::JsonValue::array();
        for (const T& value : values) {
            array.push_back(JsonCoding<T>::encode(value));
        }
        return array;
    }
};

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

/// Reads and parses the file; reports nothing.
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
        return LoadResult<T>{LoadOutcome::loaded, JsonCoding<T>::decode(raw.json), {}};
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

/// Creates the parent folder, encodes and writes the file atomically.
/// Throws PlatformKit::FileError; the old file then stays whole.
void persist(const std::string& file, const PlatformKit::JsonValue& value);

}  // namespace JSONStores

}  // namespace VarnCoreKit
