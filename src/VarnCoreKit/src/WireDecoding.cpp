/*
 * Strict readers for JSON fields, which return a checked value or throw a JsonDecodeError naming
 * the key or the object concerned. The readers of single fields report through fail() and rely on
 * it never returning, since they use the value right after the check.
 */
#include "WireDecoding.h"

#include <cctype>

using namespace VarnCoreKit;

void WireDecoding::fail(std::string_view key, std::string_view problem)
{
    throw PlatformKit::JsonDecodeError("Key \"" + std::string(key) + "\": " + std::string(problem) + ".");
}

void WireDecoding::requireObject(const nlohmann::json& json, std::string_view what)
{
    if (!json.is_object()) {
        throw PlatformKit::JsonDecodeError("Expected " + std::string(what) + " to be a JSON object.");
    }
}

// An explicit null counts as missing. The reference points into `object`, which has to outlive it.
const nlohmann::json& WireDecoding::requiredObject(const nlohmann::json& object, std::string_view key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        fail(key, "required value is missing");
    }
    if (!found->is_object()) {
        fail(key, "expected an object");
    }
    return *found;
}

// Absent and null both give a null pointer, but a value of another type still throws, so a
// malformed field is not mistaken for an omitted one. The pointer refers into `object`.
const nlohmann::json* WireDecoding::optionalObject(const nlohmann::json& object, std::string_view key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return nullptr;
    }
    if (!found->is_object()) {
        fail(key, "expected an object");
    }
    return &*found;
}

PlatformKit::TimePoint WireDecoding::requiredDate(const nlohmann::json& object, std::string_view key)
{
    const std::string text = PlatformKit::JsonField::requiredString(object, key);
    const auto date = PlatformKit::parseISO8601(text);
    if (!date) {
        fail(key, "expected an ISO-8601 date, found \"" + text + "\"");
    }
    return *date;
}

std::optional<std::string> WireDecoding::canonicalUuid(std::string_view text)
{
    // 32 hex digits and 4 dashes. The fixed length also means that the dash positions below exist.
    if (text.size() != 36) {
        return std::nullopt;
    }
    std::string result(text);
    for (std::size_t i = 0; i < result.size(); ++i) {
        const bool dashPosition = i == 8 || i == 13 || i == 18 || i == 23;
        // The character functions need an unsigned value: a negative char would be undefined
        // behaviour.
        const auto c = static_cast<unsigned char>(result[i]);
        if (dashPosition ? c != '-' : std::isxdigit(c) == 0) {
            return std::nullopt;
        }
        // Upper case is the one spelling returned, so "ab" and "AB" compare equal afterwards. A
        // dash is left unchanged.
        result[i] = static_cast<char>(std::toupper(c));
    }
    return result;
}

// Returns the upper-case form, not the text as received; the error quotes the received text.
std::string WireDecoding::requiredUuid(const nlohmann::json& object, std::string_view key)
{
    const std::string text = PlatformKit::JsonField::requiredString(object, key);
    auto uuid = canonicalUuid(text);
    if (!uuid) {
        fail(key, "expected a UUID, found \"" + text + "\"");
    }
    return std::move(*uuid);
}
