/*
 * Chooses how a product's hero image is decoded and at what pixel size, and builds its
 * identifiers.
 */
#include "DorvaleViewRules/HeroImage.h"

#include <algorithm>

using namespace DorvaleViewRules;

HeroImage::Plan HeroImage::plan(std::size_t byteCount, double side)
{
    // Three pixels per point, truncated, but at least 96: a side of 20 gives 96, a side of 100
    // gives 300.
    const int maxPixel = std::max(static_cast<int>(3 * side), 96);
    if (byteCount == 0) {
        return {Decode::none, maxPixel};
    }
    return {byteCount <= directDecodeLimit ? Decode::direct : Decode::thumbnail, maxPixel};
}

int HeroImage::requestedPixels(int maxPixel)
{
    return std::max(maxPixel, 32);
}

std::string HeroImage::drawingIdentity(std::int64_t productId, std::size_t byteCount)
{
    return "hero-" + std::to_string(productId) + "-" + std::to_string(byteCount);
}

std::string HeroImage::accessibilityIdentifier(std::int64_t productId)
{
    return "product-hero-" + std::to_string(productId);
}
