/*
 * Converts a folder record to a JSON object and back under the same four keys. Reading requires
 * all of them and takes the id as a UUID; the creation date is written as ISO 8601 text.
 */
#include "VarnCoreKit/Folder.h"

#include "PlatformKit/JsonDecoder.h"

using namespace VarnCoreKit;

Folder Folder::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    decoder.requireObject();
    return Folder{
        .id = decoder.requiredUuid("id"),
        .name = decoder.requiredString("name"),
        .path = decoder.requiredString("path"),
        .createdAt = decoder.requiredDate("createdAt"),
    };
}

PlatformKit::JsonValue Folder::toJson() const
{
    PlatformKit::JsonValue json = PlatformKit::JsonValue::object();
    json["id"] = id;
    json["name"] = name;
    json["path"] = path;
    json["createdAt"] = PlatformKit::formatISO8601(createdAt);
    return json;
}
