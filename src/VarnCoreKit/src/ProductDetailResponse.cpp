#include "VarnCoreKit/ProductDetailResponse.h"

#include "WireDecoding.h"

using namespace VarnCoreKit;
using namespace PlatformKit::JsonField;

ProductDetailResponse ProductDetailResponse::fromJson(const nlohmann::json& json)
{
    WireDecoding::requireObject(json, "the product detail");
    return ProductDetailResponse{
        .detail_html = optionalString(json, "detail_html"),
        .ai_prompt_path = optionalString(json, "ai_prompt_path"),
        .usage_path = optionalString(json, "usage_path"),
        .architecture_path = optionalString(json, "architecture_path"),
        .hero_path = optionalString(json, "hero_path"),
        .gallery = WireDecoding::recordArray<GalleryImage>(json, "gallery", GalleryImage::fromJson),
    };
}
