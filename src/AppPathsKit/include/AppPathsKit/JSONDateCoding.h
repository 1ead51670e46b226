#pragma once

#include "PlatformKit/Dates.h"
#include "PlatformKit/Json.h"

#include <concepts>

namespace AppPathsKit {

/// How dates inside a stored value are written and read.
enum class JSONDateCoding {
    deferred,  ///< a number: seconds since 2001-01-01 00:00:00 UTC
    iso8601,   ///< a string in ISO 8601 internet date-time form
};

/// The date in the chosen form.
[[nodiscard]] PlatformKit::JsonValue encodeDate(PlatformKit::TimePoint date, JSONDateCoding coding);
/// The date from the chosen form; the other form (or anything else) throws
/// PlatformKit::JsonDecodeError.
[[nodiscard]] PlatformKit::TimePoint decodeDate(const nlohmann::json& value, JSONDateCoding coding);

/// A record the JSON stores can keep: it writes itself as a JSON object with its field
/// names as keys and reads itself back (throwing on a bad shape), dates as told.
template <typename Value>
concept JSONStorable = std::copyable<Value> && requires(const Value& value, const nlohmann::json& json,
                                                        JSONDateCoding coding) {
    { value.toJson(coding) } -> std::convertible_to<PlatformKit::JsonValue>;
    { Value::fromJson(json, coding) } -> std::same_as<Value>;
};

}  // namespace AppPathsKit
