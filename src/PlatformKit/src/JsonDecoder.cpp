/*
 * Reads typed values out of a parsed nlohmann::json tree and throws a JsonDecodeError with the
 * path when one does not fit. A decoder is a pointer to one value and the path that led there;
 * required(), optional() and elements() hand out decoders one step deeper. required() throws for a
 * missing or null member, while optional() returns nullopt for both. The lenient getters also
 * return nullopt for a wrong type or a parent that is not an object. Nothing of the tree is
 * copied, so it must outlive its decoders.
 */
#include "PlatformKit/JsonDecoder.h"

#include "PlatformKit/Uuid.h"

#include <cmath>
#include <cstdint>
#include <limits>

using namespace PlatformKit;

namespace {

using Expected = JsonDecodeError::Expected;
using Kind = JsonDecodeError::Kind;

// The article belongs to the name, because the text goes straight into the error's sentence: "is a
// string, not a boolean".
std::string typeName(const nlohmann::json& value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::null:
        return "null";
    case nlohmann::json::value_t::boolean:
        return "a boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
        return "a number";
    case nlohmann::json::value_t::string:
        return "a string";
    case nlohmann::json::value_t::array:
        return "an array";
    case nlohmann::json::value_t::object:
        return "an object";
    case nlohmann::json::value_t::binary:
        return "binary data";
    case nlohmann::json::value_t::discarded:
        return "nothing";
    }
    return "unknown";
}

// Gives a value only when it fits a long long exactly. Both integer() and lenientInt() rest on it,
// so they accept the same numbers.
std::optional<long long> asInteger(const nlohmann::json& value)
{
    // Unsigned comes first because is_number_integer() is true for unsigned values too:
    // 18446744073709551615 would otherwise come out of the branch below as -1.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<long long>::max())) {
            return static_cast<long long>(number);
        }
        return std::nullopt;
    }
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        // An integral double such as 3.0 or 1e3 is an integer; 3.5 is not.
        const double number = value.get<double>();
        // The bounds are -2^63 and 2^63, which a double holds exactly. The upper one is excluded:
        // it is one more than the largest long long, and casting it would be undefined.
        if (std::isfinite(number) && std::trunc(number) == number && number >= -9223372036854775808.0 &&
            number < 9223372036854775808.0) {
            return static_cast<long long>(number);
        }
    }
    return std::nullopt;
}

std::optional<std::string> asString(const nlohmann::json& value)
{
    return value.is_string() ? std::optional(value.get<std::string>()) : std::nullopt;
}

// Integers count as numbers here, so 3 gives 3.0; beyond 2^53 an integer may be rounded.
std::optional<double> asDouble(const nlohmann::json& value)
{
    return value.is_number() ? std::optional(value.get<double>()) : std::nullopt;
}

std::optional<bool> asBool(const nlohmann::json& value)
{
    return value.is_boolean() ? std::optional(value.get<bool>()) : std::nullopt;
}

}  // namespace

// Keeps the address of the value, not a copy: the caller must keep the tree alive and in place.
JsonDecoder::JsonDecoder(const nlohmann::json& value, JsonPath path)
    : m_value(&value)
    , m_path(std::move(path))
{
}

// Always throws. Callers rely on that: integer() dereferences its optional right after the call.
// Null gets a kind of its own, so the message says "is null" instead of naming a wrong type.
void JsonDecoder::failType(Expected expected) const
{
    if (m_value->is_null()) {
        throw JsonDecodeError(Kind::null, m_path, expected);
    }
    throw JsonDecodeError(Kind::wrongType, m_path, expected, typeName(*m_value));
}

void JsonDecoder::requireObject() const
{
    if (!m_value->is_object()) {
        failType(Expected::object);
    }
}

void JsonDecoder::requireArray() const
{
    if (!m_value->is_array()) {
        failType(Expected::array);
    }
}

std::string JsonDecoder::string() const
{
    if (!m_value->is_string()) {
        failType(Expected::string);
    }
    return m_value->get<std::string>();
}

// A number that is fractional or out of range fails as a wrong type too: 3.5 "is a number, not an
// integer in range".
long long JsonDecoder::integer() const
{
    const std::optional<long long> value = asInteger(*m_value);
    if (!value) {
        failType(Expected::integer);
    }
    return *value;
}

double JsonDecoder::number() const
{
    if (!m_value->is_number()) {
        failType(Expected::number);
    }
    return m_value->get<double>();
}

bool JsonDecoder::boolean() const
{
    if (!m_value->is_boolean()) {
        failType(Expected::boolean);
    }
    return m_value->get<bool>();
}

// Elements are read by string(), which throws for null or a number instead of converting it.
std::vector<std::string> JsonDecoder::strings() const
{
    return map([](const JsonDecoder& element) { return element.string(); });
}

// Throws unless the value is an array; an empty array gives an empty vector. Each decoder's path
// ends in its index, so that a later failure can name items[2] and not just items.
std::vector<JsonDecoder> JsonDecoder::elements() const
{
    requireArray();
    std::vector<JsonDecoder> decoders;
    decoders.reserve(m_value->size());
    for (std::size_t index = 0; index < m_value->size(); ++index) {
        JsonPath path = m_path;
        path.emplace_back(index);
        decoders.emplace_back((*m_value)[index], std::move(path));
    }
    return decoders;
}

JsonPath JsonDecoder::pathWith(std::string_view key) const
{
    JsonPath path = m_path;
    path.emplace_back(std::string(key));
    return path;
}

// Folds a missing key and a null value into nullptr, and throws when the value is not an object.
// The pointer leads into the tree.
const nlohmann::json* JsonDecoder::member(std::string_view key) const
{
    requireObject();
    const auto found = m_value->find(key);
    return found == m_value->end() || found->is_null() ? nullptr : &*found;
}

// Does not throw for a value that is not an object. A null member is returned as found; the as...
// helpers then turn it into nullopt, since null is none of their types.
const nlohmann::json* JsonDecoder::lenientMember(std::string_view key) const
{
    if (!m_value->is_object()) {
        return nullptr;
    }
    const auto found = m_value->find(key);
    return found == m_value->end() ? nullptr : &*found;
}

// False also for a key whose value is null.
bool JsonDecoder::has(std::string_view key) const
{
    return member(key) != nullptr;
}

JsonDecoder JsonDecoder::required(std::string_view key) const
{
    if (const nlohmann::json* found = member(key)) {
        return JsonDecoder(*found, pathWith(key));
    }
    // member() returned nullptr for both cases, so the key is looked up again to tell them apart:
    // {"a": null} reports null for "a", {} reports missing.
    throw JsonDecodeError(m_value->contains(key) ? Kind::null : Kind::missing, pathWith(key), Expected::value);
}

std::optional<JsonDecoder> JsonDecoder::optional(std::string_view key) const
{
    if (const nlohmann::json* found = member(key)) {
        return JsonDecoder(*found, pathWith(key));
    }
    return std::nullopt;
}

std::string JsonDecoder::requiredString(std::string_view key) const
{
    return required(key).string();
}

std::optional<std::string> JsonDecoder::optionalString(std::string_view key) const
{
    return optional(key, &JsonDecoder::string);
}

std::optional<std::string> JsonDecoder::lenientString(std::string_view key) const
{
    const nlohmann::json* found = lenientMember(key);
    return found == nullptr ? std::nullopt : asString(*found);
}

long long JsonDecoder::requiredInt(std::string_view key) const
{
    return required(key).integer();
}

std::optional<long long> JsonDecoder::optionalInt(std::string_view key) const
{
    return optional(key, &JsonDecoder::integer);
}

std::optional<long long> JsonDecoder::lenientInt(std::string_view key) const
{
    const nlohmann::json* found = lenientMember(key);
    return found == nullptr ? std::nullopt : asInteger(*found);
}

double JsonDecoder::requiredDouble(std::string_view key) const
{
    return required(key).number();
}

std::optional<double> JsonDecoder::optionalDouble(std::string_view key) const
{
    return optional(key, &JsonDecoder::number);
}

std::optional<double> JsonDecoder::lenientDouble(std::string_view key) const
{
    const nlohmann::json* found = lenientMember(key);
    return found == nullptr ? std::nullopt : asDouble(*found);
}

bool JsonDecoder::requiredBool(std::string_view key) const
{
    return required(key).boolean();
}

std::optional<bool> JsonDecoder::optionalBool(std::string_view key) const
{
    return optional(key, &JsonDecoder::boolean);
}

std::optional<bool> JsonDecoder::lenientBool(std::string_view key) const
{
    const nlohmann::json* found = lenientMember(key);
    return found == nullptr ? std::nullopt : asBool(*found);
}

std::vector<std::string> JsonDecoder::requiredStringArray(std::string_view key) const
{
    return required(key).strings();
}

// An absent array comes back as an empty list and can't be told from []; optionalStringArray()
// keeps the difference.
std::vector<std::string> JsonDecoder::stringArray(std::string_view key) const
{
    return optionalStringArray(key).value_or(std::vector<std::string>{});
}

std::optional<std::vector<std::string>> JsonDecoder::optionalStringArray(std::string_view key) const
{
    return optional(key, &JsonDecoder::strings);
}

// Fails in two stages: a value that is not a string throws from requiredString(), and text that
// does not parse throws as invalid with the text quoted: is "soon", not an ISO-8601 date.
TimePoint JsonDecoder::requiredDate(std::string_view key) const
{
    const std::string text = requiredString(key);
    const std::optional<TimePoint> date = parseISO8601(text);
    if (!date) {
        throw JsonDecodeError(Kind::invalid, pathWith(key), Expected::date, "\"" + text + "\"");
    }
    return *date;
}

// Only a missing or null member gives nullopt; text that is no date still throws.
std::optional<TimePoint> JsonDecoder::optionalDate(std::string_view key) const
{
    if (!has(key)) {
        return std::nullopt;
    }
    return requiredDate(key);
}

// Returns what canonicalUuid() made of the text, not the text as it stood in the JSON.
std::string JsonDecoder::requiredUuid(std::string_view key) const
{
    const std::string text = requiredString(key);
    std::optional<std::string> uuid = canonicalUuid(text);
    if (!uuid) {
        throw JsonDecodeError(Kind::invalid, pathWith(key), Expected::uuid, "\"" + text + "\"");
    }
    // *uuid is not a plain local variable, so without the move the string would be copied.
    return std::move(*uuid);
}

// Checks the type at once, so the error names this key. With required() alone, a string here would
// pass until the first member was read from it.
JsonDecoder JsonDecoder::requiredObject(std::string_view key) const
{
    JsonDecoder found = required(key);
    found.requireObject();
    return found;
}

std::optional<JsonDecoder> JsonDecoder::optionalObject(std::string_view key) const
{
    std::optional<JsonDecoder> found = optional(key);
    if (found) {
        found->requireObject();
    }
    return found;
}
