#pragma once

#include "PlatformKit/JsonDecodeError.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace PlatformKit {

/// Values to write keep their members in insertion order; the writer sorts on request.
using JsonValue = nlohmann::ordered_json;

struct JsonWriteOptions {
    bool pretty = true;         ///< two-space indent, "key" : value, one member per line
    bool sortedKeys = true;     ///< members by key (byte order), else insertion order
    bool escapeSlashes = true;  ///< "/" written as "\/"
};

/// A value that JSON cannot hold (a non-finite number, binary data); nothing is written.
class JsonEncodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The one JSON writer. Matches the platform encoder: pretty output uses two-space
/// indent and " : " between key and value; numbers in shortest round-trip form;
/// non-ASCII text written as UTF-8, not escaped. No trailing newline.
/// Throws JsonEncodeError for NaN, infinity or binary values.
[[nodiscard]] std::string writeJson(const JsonValue& value, const JsonWriteOptions& options = {});

/// Parses text strictly (no comments, no trailing commas); throws JsonDecodeError.
[[nodiscard]] nlohmann::json parseJson(std::string_view text);
/// Parses text; absent instead of an error.
[[nodiscard]] std::optional<nlohmann::json> parseJsonIfValid(std::string_view text);

/// Typed member access for decoding records. "required*" throw JsonDecodeError when the
/// member is absent, null or of the wrong type. "optional*" give absent for an absent or
/// null member and throw for a wrong type. "lenient*" give absent for anything unusable.
namespace JsonField {
[[nodiscard]] std::string requiredString(const nlohmann::json& object, std::string_view key);
[[nodiscard]] std::optional<std::string> optionalString(const nlohmann::json& object, std::string_view key);
[[nodiscard]] std::optional<std::string> lenientString(const nlohmann::json& object, std::string_view key);
[[nodiscard]] long long requiredInt(const nlohmann::json& object, std::string_view key);
[[nodiscard]] std::optional<long long> optionalInt(const nlohmann::json& object, std::string_view key);
[[nodiscard]] std::optional<long long> lenientInt(const nlohmann::json& object, std::string_view key);
[[nodiscard]] double requiredDouble(const nlohmann::json& object, std::string_view key);
[[nodiscard]] std::optional<double> optionalDouble(const nlohmann::json& object, std::string_view key);
[[nodiscard]] bool requiredBool(const nlohmann::json& object, std::string_view key);
[[nodiscard]] std::optional<bool> optionalBool(const nlohmann::json& object, std::string_view key);
[[nodiscard]] std::optional<bool> lenientBool(const nlohmann::json& object, std::string_view key);
[[nodiscard]] std::vector<std::string> stringArray(const nlohmann::json& object, std::string_view key); ///< absent/null → empty
[[nodiscard]] std::optional<std::vector<std::string>> optionalStringArray(const nlohmann::json& object, std::string_view key);
}  // namespace JsonField

}  // namespace PlatformKit
