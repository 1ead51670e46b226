/*
 * Decodes one catalogue entry from JSON and hashes it, so that items can serve as keys in
 * unordered containers. The nested product and bundle are decoded by their own types.
 */
#include "VarnCoreKit/LibraryItem.h"

#include "PlatformKit/HashCombine.h"
#include "PlatformKit/JsonDecoder.h"

using namespace VarnCoreKit;

// Only "product" is required; the other members stay empty when the entry leaves them out.
LibraryItem LibraryItem::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    decoder.requireObject();
    return LibraryItem{
        .product = decoder.required("product", LibraryProduct::fromJson),
        .bundle = decoder.optional("bundle", BundleRef::fromJson),
        .thumbnail_html = decoder.optionalString("thumbnail_html"),
        .hero_path = decoder.optionalString("hero_path"),
        .hero_alt = decoder.optionalString("hero_alt"),
        .access_source = decoder.optionalString("access_source"),
    };
}

std::size_t std::hash<LibraryItem>::operator()(const LibraryItem& value) const noexcept
{
    // Covers the same six members that fromJson fills.
    return PlatformKit::HashCombine::combined(value.product, value.bundle, value.thumbnail_html, value.hero_path, value.hero_alt,
                                 value.access_source);
}
