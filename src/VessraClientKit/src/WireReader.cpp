/*
 * Reads typed values out of a JSON tree and throws a VessraDecodingError naming the place when a
 * value does not fit. Keyed reads go through find(), which first insists on an object, and a
 * member is then read with its key added to the path. Readers point into the tree and copy only
 * the path, so the tree must outlive them and stay unchanged while they are in use.
 */
#include "WireReader.h"

#include <utility>

using namespace VessraClientKit;

namespace {

constexpr const char* stringType = "String";
constexpr const char* boolType = "Bool";
constexpr const char* arrayType = "Array<Any>";
constexpr const char* objectType = "Dictionary<String, Any>";

}  // namespace

// Keeps the address of the value, so a temporary passed here would leave the reader dangling.
WireReader::WireReader(const nlohmann::json& value, std::vector<std::string> path)
    : m_value(&value)
    , m_path(std::move(path))
{
}

// Null gets its own kind: where a string is expected, null gives valueNotFound and 3 gives
// typeMismatch. Callers can therefore test for the right type alone and leave null to this
// function.
void WireReader::failType(std::vector<std::string> path, const nlohmann::json& found, std::string expected)
{
    if (found.is_null()) {
        throw VessraDecodingError(VessraDecodingError::Kind::valueNotFound, std::move(path), std::move(expected));
    }
    throw VessraDecodingError(VessraDecodingError::Kind::typeMismatch, std::move(path), std::move(expected));
}

// The path stays that of the containing object and the key becomes the subject, the same split
// that VessraDecodingError::from makes.
void WireReader::failMissing(std::string_view key) const
{
    throw VessraDecodingError(VessraDecodingError::Kind::keyNotFound, m_path, std::string(key));
}

void WireReader::requireObject() const
{
    if (!m_value->is_object()) {
        failType(m_path, *m_value, objectType);
    }
}

void WireReader::requireArray() const
{
    if (!m_value->is_array()) {
        failType(m_path, *m_value, arrayType);
    }
}

// An absent key gives nullptr, but a key holding null gives a pointer to that null. Required reads
// need the difference to report the right kind; optional reads treat both as absent.
const nlohmann::json* WireReader::find(std::string_view key) const
{
    requireObject();
    const auto found = m_value->find(key);
    return found == m_value->end() ? nullptr : &*found;
}

std::vector<std::string> WireReader::pathWith(std::string_view key) const
{
    std::vector<std::string> path = m_path;
    path.emplace_back(key);
    return path;
}

std::string WireReader::stringValue() const
{
    if (!m_value->is_string()) {
        failType(m_path, *m_value, stringType);
    }
    return m_value->get<std::string>();
}

// Absent fails as keyNotFound on the object's path. Null passes this check and then fails in
// stringValue() as valueNotFound, on a path that includes the key.
std::string WireReader::requiredString(std::string_view key) const
{
    const nlohmann::json* member = find(key);
    if (member == nullptr) {
        failMissing(key);
    }
    return WireReader(*member, pathWith(key)).stringValue();
}

// The fallback replaces an absent or null member only; a number under the key still throws.
std::string WireReader::defaultedString(std::string_view key, std::string fallback) const
{
    return optionalString(key).value_or(std::move(fallback));
}

std::optional<std::string> WireReader::optionalString(std::string_view key) const
{
    const nlohmann::json* member = find(key);
    if (member == nullptr || member->is_null()) {
        return std::nullopt;
    }
    return WireReader(*member, pathWith(key)).stringValue();
}

bool WireReader::requiredBool(std::string_view key) const
{
    const nlohmann::json* member = find(key);
    if (member == nullptr) {
        failMissing(key);
    }
    // Null is not a boolean either, so it lands here and is reported as valueNotFound.
    if (!member->is_boolean()) {
        failType(pathWith(key), *member, boolType);
    }
    return member->get<bool>();
}

bool WireReader::defaultedBool(std::string_view key, bool fallback) const
{
    return optionalBool(key).value_or(fallback);
}

std::optional<bool> WireReader::optionalBool(std::string_view key) const
{
    const nlohmann::json* member = find(key);
    if (member == nullptr || member->is_null()) {
        return std::nullopt;
    }
    if (!member->is_boolean()) {
        failType(pathWith(key), *member, boolType);
    }
    return member->get<bool>();
}

// Absent or null gives an empty list, but the elements themselves must be strings: for "tags":
// ["a", 3] the read throws typeMismatch at "tags", "Index 1".
std::vector<std::string> WireReader::defaultedStringList(std::string_view key) const
{
    const std::optional<WireReader> member = optionalMember(key);
    if (!member) {
        return {};
    }
    std::vector<std::string> strings;
    for (const WireReader& element : member->elements()) {
        strings.push_back(element.stringValue());
    }
    return strings;
}

std::optional<PlatformKit::TimePoint> WireReader::optionalDate(std::string_view key) const
{
    const std::optional<std::string> text = optionalString(key);
    if (!text) {
        return std::nullopt;
    }
    const std::optional<PlatformKit::TimePoint> date = PlatformKit::parseISO8601(*text);
    // The member is a string here, so its type is right and its content is not; hence
    // dataCorrupted and not typeMismatch.
    if (!date) {
        throw VessraDecodingError(VessraDecodingError::Kind::dataCorrupted, pathWith(key), "Date");
    }
    return date;
}

std::optional<WireReader> WireReader::optionalMember(std::string_view key) const
{
    const nlohmann::json* member = find(key);
    if (member == nullptr || member->is_null()) {
        return std::nullopt;
    }
    return WireReader(*member, pathWith(key));
}

WireReader WireReader::requiredMember(std::string_view key) const
{
    const nlohmann::json* member = find(key);
    if (member == nullptr) {
        failMissing(key);
    }
    return WireReader(*member, pathWith(key));
}

// The readers refer to the elements in place. They remain valid after this reader is gone, as long
// as the JSON tree lives.
std::vector<WireReader> WireReader::elements() const
{
    requireArray();
    std::vector<WireReader> readers;
    readers.reserve(m_value->size());
    for (std::size_t index = 0; index < m_value->size(); ++index) {
        std::vector<std::string> path = m_path;
        path.push_back("Index " + std::to_string(index));
        readers.emplace_back((*m_value)[index], std::move(path));
    }
    return readers;
}
