#pragma once

#include "PlatformKit/Dates.h"
#include "PlatformKit/Json.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Typed reading of JSON records beyond what PlatformKit::JsonField offers: nested
// objects, lists of records, ISO-8601 dates and UUIDs. Every failure is a
// PlatformKit::JsonDecodeError naming the key.
namespace VarnCoreKit::WireDecoding {

/// Throws unless the value is a JSON object; `what` names the record in the message.
void requireObject(const nlohmann::json& json, std::string_view what);

/// The member as an object; absent or null throws.
[[nodiscard]] const nlohmann::json& requiredObject(const nlohmann::json& object, std::string_view key);
/// The member as an object, or nothing when absent or null; another type throws.
[[nodiscard]] const nlohmann::json* optionalObject(const nlohmann::json& object, std::string_view key);

/// A list of records; absent or null gives an empty list; a non-array or a bad element throws.
template <class Record>
[[nodiscard]] std::vector<Record> recordArray(const nlohmann::json& object, std::string_view key,
                                              const std::function<Record(const nlohmann::json&)>& decode);

/// Every element of a top-level array decoded; a non-array throws.
template <class Record>
[[nodiscard]] std::vector<Record> topLevelArray(const nlohmann::json& json,
                                                const std::function<Record(const nlohmann::json&)>& decode);

/// An ISO-8601 date member; required.
[[nodiscard]] PlatformKit::TimePoint requiredDate(const nlohmann::json& object, std::string_view key);

/// A UUID member in canonical text (any letter case), answered upper-case; required.
[[nodiscard]] std::string requiredUuid(const nlohmann::json& object, std::string_view key);

/// The canonical upper-case form of a UUID text, or nothing when it is not one.
[[nodiscard]] std::optional<std::string> canonicalUuid(std::string_view text);

[[noreturn]] void fail(std::string_view key, std::string_view problem);

template <class Record>
std::vector<Record> recordArray(const nlohmann::json& object, std::string_view key,
                                const std::function<Record(const nlohmann::json&)>& decode)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return {};
    }
    if (!found->is_array()) {
        fail(key, "expected an array");
    }
    return topLevelArray<Record>(*found, decode);
}

template <class Record>
std::vector<Record> topLevelArray(const nlohmann::json& json,
                                  const std::function<Record(const nlohmann::json&)>& decode)
{
    if (!json.is_array()) {
        throw PlatformKit::JsonDecodeError("Expected an array of records.");
    }
    std::vector<Record> records;
    records.reserve(json.size());
    for (const nlohmann::json& element : json) {
        records.push_back(decode(element));
    }
    return records;
}

}  // namespace VarnCoreKit::WireDecoding
