/*
 * Converts a device identity to a JSON object and back. Both directions use the same four keys,
 * and reading requires all of them, so a record that lacks one is rejected instead of being filled
 * in.
 */
#include "VarnCoreKit/DeviceIdentity.h"

#include "PlatformKit/JsonDecoder.h"

using namespace VarnCoreKit;

DeviceIdentity DeviceIdentity::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    decoder.requireObject();
    return DeviceIdentity{
        .deviceId = decoder.requiredString("deviceId"),
        .os = decoder.requiredString("os"),
        .hostname = decoder.requiredString("hostname"),
        .registeredAt = decoder.requiredDate("registeredAt"),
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
