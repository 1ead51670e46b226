/*
 * Converts the record of an installed product from and to JSON under the same five keys. Reading
 * demands an object with an id, name, date and size, while the bundle digest may be absent.
 */
#include "VarnCoreKit/InstalledProduct.h"

#include "PlatformKit/JsonDecoder.h"

using namespace VarnCoreKit;

InstalledProduct InstalledProduct::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    decoder.requireObject();
    return InstalledProduct{
        .productId = decoder.requiredInt("productId"),
        .name = decoder.requiredString("name"),
        .bundleSha256 = decoder.optionalString("bundleSha256"),
        .installedAt = decoder.requiredDate("installedAt"),
        .sizeBytes = decoder.requiredInt("sizeBytes"),
    };
}

PlatformKit::JsonValue InstalledProduct::toJson() const
{
    PlatformKit::JsonValue json = PlatformKit::JsonValue::object();
    json["productId"] = productId;
    json["name"] = name;
    // An unknown digest leaves its key out instead of writing a null, and fromJson reads that key
    // as optional.
    if (bundleSha256) {
        json["bundleSha256"] = *bundleSha256;
    }
    json["installedAt"] = PlatformKit::formatISO8601(installedAt);
    json["sizeBytes"] = sizeBytes;
    return json;
}
