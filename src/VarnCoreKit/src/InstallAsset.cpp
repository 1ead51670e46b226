/*
 * Converts an install asset to JSON and back, and hashes it for unordered containers. A
 * download_url that is not set is left out of the object, not written as null.
 */
#include "VarnCoreKit/InstallAsset.h"

#include "PlatformKit/HashCombine.h"
#include "PlatformKit/JsonDecoder.h"

using namespace VarnCoreKit;

InstallAsset InstallAsset::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    decoder.requireObject();
    return InstallAsset{
        .platform = decoder.requiredString("platform"),
        .label = decoder.requiredString("label"),
        .path = decoder.requiredString("path"),
        .download_url = decoder.optionalString("download_url"),
    };
}

PlatformKit::JsonValue InstallAsset::toJson() const
{
    PlatformKit::JsonValue json = PlatformKit::JsonValue::object();
    json["platform"] = platform;
    json["label"] = label;
    json["path"] = path;
    if (download_url) {
        json["download_url"] = *download_url;
    }
    return json;
}

std::size_t std::hash<InstallAsset>::operator()(const InstallAsset& value) const noexcept
{
    // Equal assets must give equal hashes, so each field hashed here has to count in the equality
    // comparison too.
    return PlatformKit::HashCombine::combined(value.platform, value.label, value.path, value.download_url);
}
