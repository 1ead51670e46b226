#include "VarnCoreKit/GalleryImage.h"

#include "WireDecoding.h"

using namespace VarnCoreKit;
using namespace PlatformKit::JsonField;

GalleryImage GalleryImage::fromJson(const nlohmann::json& json)
{
    WireDecoding::requireObject(json, "a gallery image");
    return GalleryImage{
        .path = requiredString(json, "path"),
        .caption = optionalString(json, "caption"),
    };
}
