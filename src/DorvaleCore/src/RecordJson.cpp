/*
 * Reads typed fields out of JSON records and turns a missing or wrongly typed value into a decode
 * error. The scalar readers pass straight on to PlatformKit::JsonField, while requiredStrings()
 * builds on required() and fail() here. Callers check the record with requireObject() first, so
 * that a wrong shape is reported as such and not as a missing key.
 */
#include "RecordJson.h"

using namespace DorvaleCore;

void RecordJson::requireObject(const nlohmann::json& json, std::string_view what)
{
    if (!json.is_object()) {
        throw PlatformKit::JsonDecodeError("expected " + std::string(what) + " as a JSON object");
    }
}

void RecordJson::fail(std::string_view key, std::string_view problem)
{
    throw PlatformKit::JsonDecodeError("\"" + std::string(key) + "\": " + std::string(problem));
}

// Returns a reference into object, which must therefore outlive the result.
const nlohmann::json& RecordJson::required(const nlohmann::json& object, std::string_view key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        // fail() does not return, so the dereference below is never reached with an end iterator.
        fail(key, "key not found");
    }
    return *found;
}

std::string RecordJson::requiredString(const nlohmann::json& object, std::string_view key)
{
    return PlatformKit::JsonField::requiredString(object, key);
}

std::optional<std::string> RecordJson::optionalString(const nlohmann::json& object, std::string_view key)
{
    return PlatformKit::JsonField::optionalString(object, key);
}

bool RecordJson::requiredBool(const nlohmann::json& object, std::string_view key)
{
    return PlatformKit::JsonField::requiredBool(object, key);
}

long long RecordJson::requiredInt(const nlohmann::json& object, std::string_view key)
{
    return PlatformKit::JsonField::requiredInt(object, key);
}

std::optional<long long> RecordJson::optionalInt(const nlohmann::json& object, std::string_view key)
{
    return PlatformKit::JsonField::optionalInt(object, key);
}

// All or nothing: ["a", 1] throws at the second element and no partial list gets out, while an
// empty array is valid and gives an empty list.
std::vector<std::string> RecordJson::requiredStrings(const nlohmann::json& object, std::string_view key)
{
    const nlohmann::json& value = required(object, key);
    if (!value.is_array()) {
        fail(key, "expected an array");
    }
    std::vector<std::string> texts;
    for (const nlohmann::json& element : value) {
        if (!element.is_string()) {
            fail(key, "expected an array of strings");
        }
        texts.push_back(element.get<std::string>());
    }
    return texts;
}
