#pragma once

#include "AppPathsKit/JSONDateCoding.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace AppPathsKit {

namespace Detail {
/// The file's bytes; absent when nothing is at the path. Throws PlatformKit::FileError
/// when something is there but cannot be read.
[[nodiscard]] std::optional<std::string> readStoreFile(const std::string& path);
/// Writes the value pretty, with sorted keys and "/" escaped, atomically, after creating
/// the parent folders. Throws PlatformKit::FileError or PlatformKit::JsonEncodeError.
void writeStoreFile(const std::string& path, const PlatformKit::JsonValue& value);
}  // namespace Detail

/// One value in one JSON file, loaded and saved whole, without a lock (the last save
/// wins). For read-modify-write by several processes use LockedRevisionJSONStore.
template <JSONStorable Value>
struct JSONStateStore {
    std::string url;  ///< the file's path
    JSONDateCoding dateCoding = JSONDateCoding::deferred;

    [[nodiscard]] static JSONStateStore iso8601(std::string url) { return {std::move(url), JSONDateCoding::iso8601}; }

    /// The stored value; absent when no file exists. Throws PlatformKit::FileError when
    /// the file cannot be read and PlatformKit::JsonDecodeError (or the value's own
    /// decoding error) when it does not hold the value.
    [[nodiscard]] std::optional<Value> loadIfPresent() const
    {
        const std::optional<std::string> bytes = Detail::readStoreFile(url);
        if (!bytes)
            return std::nullopt;
        return Value::fromJson(PlatformKit::parseJson(*bytes), dateCoding);
    }

    /// The stored value, or the default (made only when needed) when the file is missing
    /// or cannot be read or decoded. Writes nothing.
    [[nodiscard]] Value load(const std::function<Value()>& makeDefault) const
    {
        try {
            if (std::optional<Value> value = loadIfPresent())
                return std::move(*value);
        } catch (const std::exception&) {
            // A broken file reads as no file; it is left as it is.
        }
        return makeDefault();
    }

    /// Replaces the file with the value. Throws PlatformKit::FileError or
    /// PlatformKit::JsonEncodeError; the old file is then unchanged.
    void save(const Value& value) const { Detail::writeStoreFile(url, value.toJson(dateCoding)); }
};

}  // namespace AppPathsKit
