/*
 * Builds the error thrown when JSON does not decode: a runtime_error whose text is one English
 * sentence. Two constructors delegate to a third, which lets describe() compose that sentence from
 * kind, path, expected and found type, or from free text. The parts are stored beside the
 * sentence, so that within() can compose it anew once the outer path is known.
 */
#include "PlatformKit/JsonDecodeError.h"

#include <utility>

using namespace PlatformKit;

namespace {

std::string expectedText(JsonDecodeError::Expected expected)
{
    switch (expected) {
    case JsonDecodeError::Expected::value:
        return "a value";
    case JsonDecodeError::Expected::string:
        return "a string";
    case JsonDecodeError::Expected::integer:
        return "an integer in range";
    case JsonDecodeError::Expected::number:
        return "a number";
    case JsonDecodeError::Expected::boolean:
        return "a boolean";
    case JsonDecodeError::Expected::array:
        return "an array";
    case JsonDecodeError::Expected::object:
        return "an object";
    case JsonDecodeError::Expected::date:
        return "an ISO-8601 date";
    case JsonDecodeError::Expected::uuid:
        return "a UUID";
    }
    return "a value";
}

std::string subject(const JsonPath& path)
{
    return path.empty() ? std::string("The top-level value") : "The value for the key \"" + jsonPathText(path) + "\"";
}

std::string describe(JsonDecodeError::Kind kind, const JsonPath& path, JsonDecodeError::Expected expected,
                     const std::string& found, const std::string& freeText)
{
    // Free text takes the place of what kind and found would say. At the key "size", the text "too
    // big" reads: The value for the key "size" is not usable: too big.
    if (!freeText.empty()) {
        return path.empty() ? freeText : subject(path) + " is not usable: " + freeText;
    }
    // Missing and null say enough by themselves, so found may be empty for them; the other kinds
    // need it for the sentence below.
    switch (kind) {
    case JsonDecodeError::Kind::missing:
        return subject(path) + " is missing";
    case JsonDecodeError::Kind::null:
        return subject(path) + " is null";
    case JsonDecodeError::Kind::notJson:
    case JsonDecodeError::Kind::wrongType:
    case JsonDecodeError::Kind::invalid:
        break;
    }
    return subject(path) + " is " + found + ", not " + expectedText(expected);
}

}  // namespace

// Keys are joined by dots and an index gets brackets without a dot: the steps "items", 2, "name"
// give items[2].name. An empty path gives an empty text.
std::string PlatformKit::jsonPathText(const JsonPath& path)
{
    std::string text;
    for (const JsonPathStep& step : path) {
        if (const auto* key = std::get_if<std::string>(&step)) {
            if (!text.empty()) {
                text += '.';
            }
            text += *key;
        } else {
            text += '[' + std::to_string(std::get<std::size_t>(step)) + ']';
        }
    }
    return text;
}

// The path is empty, so a message that is not empty becomes the whole text of the error.
JsonDecodeError::JsonDecodeError(const std::string& message, Kind kind)
    : JsonDecodeError(kind, {}, Expected::value, {}, message)
{
}

JsonDecodeError::JsonDecodeError(Kind kind, JsonPath path, Expected expected, std::string found)
    : JsonDecodeError(kind, std::move(path), expected, std::move(found), {})
{
}

// The base class is initialised before the members, so describe() still reads path, found and
// freeText before they are moved from.
JsonDecodeError::JsonDecodeError(Kind kind, JsonPath path, Expected expected, std::string found,
                                 std::string freeText)
    : std::runtime_error(describe(kind, path, expected, found, freeText))
    , m_kind(kind)
    , m_path(std::move(path))
    , m_expected(expected)
    , m_found(std::move(found))
    , m_freeText(std::move(freeText))
{
}

// Puts the outer steps in front of the error's own: one at "name", seen within "items", 2, becomes
// one at items[2].name with a new sentence. A notJson error comes back unchanged.
JsonDecodeError JsonDecodeError::within(const JsonPath& outer) const
{
    if (outer.empty() || m_kind == Kind::notJson) {
        return *this;
    }
    JsonPath path = outer;
    path.insert(path.end(), m_path.begin(), m_path.end());
    return JsonDecodeError(m_kind, std::move(path), m_expected, m_found, m_freeText);
}
