#include "VarnCoreKit/InstallAsset.h"

#include "WireDecoding.h"

#include "PlatformKit/HashCombine.h"

using namespace VarnCoreKit;
using namespace PlatformKit::JsonField;

InstallAsset InstallAsset::fromJson(const nlohmann::json& json)
{
    WireDecoding::requireObject(json, "an install asset");
    return InstallAsset{
        .platform = requiredString(json, "platform"),
        .label = requiredString(json, "label"),
        .path = requiredString(json, "path"),
        .download_url = optionalString(json, "download_url"),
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
    return PlatformKit::HashCombine::combined(value.platform, value.label, value.path, value.download_url);
}
