#include "VarnCoreKit/BundleRef.h"

#include "WireDecoding.h"

#include "PlatformKit/HashCombine.h"

using namespace VarnCoreKit;
using namespace PlatformKit::JsonField;

BundleRef BundleRef::fromJson(const nlohmann::json& json)
{
    WireDecoding::requireObject(json, "a bundle");
    return BundleRef{
        .available = requiredBool(json, "available"),
        .sha256 = optionalString(json, "sha256"),
        .size = optionalInt(json, "size"),
        .download_url = optionalString(json, "download_url"),
    };
}

std::size_t std::hash<BundleRef>::operator()(const BundleRef& value) const noexcept
{
    return PlatformKit::HashCombine::combined(value.available, value.sha256, value.size, value.download_url);
}
