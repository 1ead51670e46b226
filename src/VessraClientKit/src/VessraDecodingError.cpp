/*
 * Turns a JSON decoding failure into an exception that carries a general message, a coding path
 * and a subject. The subject is the missing key, the expected type's name, or "JSON" when the text
 * could not be parsed. from() converts the helper decoder's error: keysOf() flattens its path to
 * text and typeName() names the expected type. The what() text depends on the kind alone, so the
 * place of the failure has to be read from pathText() and the subject.
 */
#include "VessraClientKit/VessraDecodingError.h"

#include <utility>
#include <variant>

using namespace VessraClientKit;

namespace {

const char* describe(VessraDecodingError::Kind kind)
{
    switch (kind) {
    case VessraDecodingError::Kind::keyNotFound:
    case VessraDecodingError::Kind::valueNotFound:
        return "The data couldn’t be read because it is missing.";
    case VessraDecodingError::Kind::typeMismatch:
    case VessraDecodingError::Kind::dataCorrupted:
        return "The data couldn’t be read because it isn’t in the correct format.";
    }
    // Reached only by a value that is none of the enumerators; without it such a value would run
    // off the end of the function.
    return "The data couldn’t be read.";
}

// The names the helper's own decoder gives the types it expected.
std::string typeName(PlatformKit::JsonDecodeError::Expected expected)
{
    using Expected = PlatformKit::JsonDecodeError::Expected;
    switch (expected) {
    case Expected::string:
    case Expected::uuid:
        return "String";
    case Expected::boolean:
        return "Bool";
    case Expected::integer:
        return "Int";
    case Expected::number:
        return "Double";
    case Expected::array:
        return "Array<Any>";
    case Expected::object:
        return "Dictionary<String, Any>";
    case Expected::date:
        return "Date";
    // A decoder that expected no particular type shares the "Any" result below with out-of-range
    // values.
    case Expected::value:
        break;
    }
    return "Any";
}

// Object keys stay as they are and array positions become "Index n", so the steps "items", 2, "id"
// give {"items", "Index 2", "id"}.
std::vector<std::string> keysOf(const PlatformKit::JsonPath& path)
{
    std::vector<std::string> keys;
    keys.reserve(path.size());
    for (const PlatformKit::JsonPathStep& step : path) {
        if (const auto* key = std::get_if<std::string>(&step)) {
            keys.push_back(*key);
        } else {
            keys.push_back("Index " + std::to_string(std::get<std::size_t>(step)));
        }
    }
    return keys;
}

}  // namespace

VessraDecodingError::VessraDecodingError(Kind kind, std::vector<std::string> codingPath, std::string subject)
    : std::runtime_error(describe(kind))
    , m_kind(kind)
    , m_codingPath(std::move(codingPath))
    , m_subject(std::move(subject))
{
}

// Joins the keys with dots: {"items", "Index 2"} gives "items.Index 2", and an empty path gives an
// empty text.
std::string VessraDecodingError::pathText() const
{
    std::string text;
    for (const std::string& key : m_codingPath) {
        if (!text.empty()) {
            text += '.';
        }
        text += key;
    }
    return text;
}

VessraDecodingError VessraDecodingError::from(const PlatformKit::JsonDecodeError& error)
{
    using JsonKind = PlatformKit::JsonDecodeError::Kind;
    std::vector<std::string> path = keysOf(error.path());
    switch (error.kind()) {
    case JsonKind::missing: {
        // The path leads to the container; the subject is the missing key.
        std::string key = path.empty() ? std::string() : std::move(path.back());
        // pop_back() on an empty vector is undefined, so a missing-key error without a path keeps
        // an empty path and an empty subject.
        if (!path.empty()) {
            path.pop_back();
        }
        return VessraDecodingError(Kind::keyNotFound, std::move(path), std::move(key));
    }
    case JsonKind::null:
        return VessraDecodingError(Kind::valueNotFound, std::move(path), typeName(error.expected()));
    case JsonKind::wrongType:
        return VessraDecodingError(Kind::typeMismatch, std::move(path), typeName(error.expected()));
    case JsonKind::invalid:
        return VessraDecodingError(Kind::dataCorrupted, std::move(path), typeName(error.expected()));
    case JsonKind::notJson:
        break;
    }
    // Text that is not JSON has no position in a document, so the path is empty, as in the error
    // VessraJSON::parse throws.
    return VessraDecodingError(Kind::dataCorrupted, {}, "JSON");
}
