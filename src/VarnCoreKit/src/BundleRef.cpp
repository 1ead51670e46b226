/*
 * Reads a bundle description from JSON and hashes it for use in unordered containers. Only the
 * availability flag is required; the other fields may be absent. A field added to the type needs a
 * place in both functions.
 */
#include "VarnCoreKit/BundleRef.h"

#include "PlatformKit/HashCombine.h"
#include "PlatformKit/JsonDecoder.h"

using namespace VarnCoreKit;

BundleRef BundleRef::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    decoder.requireObject();
    return BundleRef{
        .available = decoder.requiredBool("available"),
        .sha256 = decoder.optionalString("sha256"),
        .size = decoder.optionalInt("size"),
        .download_url = decoder.optionalString("download_url"),
    };
}

std::size_t std::hash<BundleRef>::operator()(const BundleRef& value) const noexcept
{
    return PlatformKit::HashCombine::combined(value.available, value.sha256, value.size, value.download_url);
}
