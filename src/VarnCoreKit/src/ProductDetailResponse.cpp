/*
 * Turns the JSON answer about a product into a struct of optional texts and a gallery, each image
 * decoded by GalleryImage::fromJson.
 */
#include "VarnCoreKit/ProductDetailResponse.h"

#include "PlatformKit/JsonDecoder.h"

using namespace VarnCoreKit;

ProductDetailResponse ProductDetailResponse::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    // Comes first because the fields below are looked up by key, which only an object has.
    decoder.requireObject();
    return ProductDetailResponse{
        .detail_html = decoder.optionalString("detail_html"),
        .ai_prompt_path = decoder.optionalString("ai_prompt_path"),
        .usage_path = decoder.optionalString("usage_path"),
        .architecture_path = decoder.optionalString("architecture_path"),
        .hero_path = decoder.optionalString("hero_path"),
        .gallery = decoder.array("gallery", GalleryImage::fromJson),
    };
}
