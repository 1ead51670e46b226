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
/// non-ASCII text written as UTF-8, except that every character the one-line terminal
/// rule shows visibly (visibleControlCharactersOnOneLine: controls with DEL and C1,
/// bidi, format and default-ignorable characters) is escaped as \uXXXX, as a surrogate
/// pair beyond U+FFFF, so that the text reads back the same and cannot spoof a viewer.
/// No trailing newline.
/// Throws JsonEncodeError for NaN, infinity or binary values.
[[nodiscard]] std::string writeJson(const JsonValue& value, const JsonWriteOptions& options = {});

/// Records that write themselves (`toJson()`) as a JSON array, in order.
template <class T>
[[nodiscard]] JsonValue encodeJsonArray(const std::vector<T>& values)
{
    JsonValue array = JsonValue::array();
    for (const T& value : values) {
        array.push_back(value.toJson());
    }
    return array;
}

/// Parses text strictly (no comments, no trailing commas); throws JsonDecodeError. A
/// \u escape of a lone surrogate ("\ud800") reads as U+FFFD in its string rather than
/// failing the whole document.
[[nodiscard]] nlohmann::json parseJson(std::string_view text);
/// Parses text (a lone surrogate escape as above); absent instead of an error.
[[nodiscard]] std::optional<nlohmann::json> parseJsonIfValid(std::string_view text);

}  // namespace PlatformKit
