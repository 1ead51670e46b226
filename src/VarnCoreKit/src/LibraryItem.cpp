#include "VarnCoreKit/LibraryItem.h"

#include "WireDecoding.h"

#include "PlatformKit/HashCombine.h"

using namespace VarnCoreKit;
using namespace PlatformKit::JsonField;

LibraryItem LibraryItem::fromJson(const nlohmann::json& json)
{
    WireDecoding::requireObject(json, "a library item");
    const nlohmann::json* bundle = WireDecoding::optionalObject(json, "bundle");
    return LibraryItem{
        .product = LibraryProduct::fromJson(WireDecoding::requiredObject(json, "product")),
        .bundle = bundle != nullptr ? std::optional<BundleRef>(BundleRef::fromJson(*bundle)) : std::nullopt,
        .thumbnail_html = optionalString(json, "thumbnail_html"),
        .hero_path = optionalString(json, "hero_path"),
        .hero_alt = optionalString(json, "hero_alt"),
        .access_source = optionalString(json, "access_source"),
    };
}

std::size_t std::hash<LibraryItem>::operator()(const LibraryItem& value) const noexcept
{
    return PlatformKit::HashCombine::combined(value.product, value.bundle, value.thumbnail_html, value.hero_path, value.hero_alt,
                                 value.access_source);
}
