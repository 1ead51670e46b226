#include "VarnCoreKit/BundleRef.h"

#include "WireDecoding.h"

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
