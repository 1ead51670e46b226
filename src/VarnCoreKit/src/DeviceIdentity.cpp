#include "VarnCoreKit/DeviceIdentity.h"

#include "WireDecoding.h"

using namespace VarnCoreKit;
using namespace PlatformKit::JsonField;

DeviceIdentity DeviceIdentity::fromJson(const nlohmann::json& json)
{
    WireDecoding::requireObject(json, "a device identity");
    return DeviceIdentity{
        .deviceId = requiredString(json, "deviceId"),
        .os = requiredString(json, "os"),
        .hostname = requiredString(json, "hostname"),
        .registeredAt = WireDecoding::requiredDate(json, "registeredAt"),
    };
}

PlatformKit::JsonValue DeviceIdentity::toJson() const
{
    PlatformKit::JsonValue json = PlatformKit::JsonValue::object();
    json["deviceId"] = deviceId;
    json["os"] = os;
    json["hostname"] = hostname;
    json["registeredAt"] = PlatformKit::formatISO8601(registeredAt);
    return json;
}
