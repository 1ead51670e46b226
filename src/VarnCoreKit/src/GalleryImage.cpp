/*
 * Reads a gallery image from a JSON object; the path is required, while the caption may be absent.
 */
#include "VarnCoreKit/GalleryImage.h"

#include "PlatformKit/JsonDecoder.h"

using namespace VarnCoreKit;

GalleryImage GalleryImage::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    decoder.requireObject();
    return GalleryImage{
        .path = decoder.requiredString("path"),
        .caption = decoder.optionalString("caption"),
    };
}
