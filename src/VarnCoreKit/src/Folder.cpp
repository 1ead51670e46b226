#include "VarnCoreKit/Folder.h"

#include "WireDecoding.h"

using namespace VarnCoreKit;
using namespace PlatformKit::JsonField;

Folder Folder::fromJson(const nlohmann::json& json)
{
    WireDecoding::requireObject(json, "a folder");
    return Folder{
        .id = WireDecoding::requiredUuid(json, "id"),
        .name = requiredString(json, "name"),
        .path = requiredString(json, "path"),
        .createdAt = WireDecoding::requiredDate(json, "createdAt"),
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
