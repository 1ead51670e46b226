#include "VarnCoreKit/InstalledProduct.h"

#include "WireDecoding.h"

using namespace VarnCoreKit;
using namespace PlatformKit::JsonField;

InstalledProduct InstalledProduct::fromJson(const nlohmann::json& json)
{
    WireDecoding::requireObject(json, "a ledger record");
    return InstalledProduct{
        .productId = requiredInt(json, "productId"),
        .name = requiredString(json, "name"),
        .bundleSha256 = optionalString(json, "bundleSha256"),
        .installedAt = WireDecoding::requiredDate(json, "installedAt"),
        .sizeBytes = requiredInt(json, "sizeBytes"),
    };
}

PlatformKit::JsonValue InstalledProduct::toJson() const
{
    PlatformKit::JsonValue json = PlatformKit::JsonValue::object();
    json["productId"] = productId;
    json["name"] = name;
    if (bundleSha256) {
        json["bundleSha256"] = *bundleSha256;
    }
    json["installedAt"] = PlatformKit::formatISO8601(installedAt);
    json["sizeBytes"] = sizeBytes;
    return json;
}
