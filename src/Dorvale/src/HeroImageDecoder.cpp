/*
 * Turns encoded bytes into an image along the path that HeroImage::plan picks from the byte count
 * and the wanted side, and returns the path taken with the image.
 */
#include "Dorvale/HeroImageDecoder.h"

#include "Dorvale/AppIconResolver.h"

using namespace Dorvale;
namespace HeroImage = DorvaleViewRules::HeroImage;

HeroImageDecoder::Result HeroImageDecoder::decode(const QByteArray& bytes, int side)
{
    const HeroImage::Plan plan = HeroImage::plan(static_cast<std::size_t>(bytes.size()), side);
    Result result{{}, plan.decode};
    if (plan.decode == HeroImage::Decode::none) {
        return result;
    }
    if (plan.decode == HeroImage::Decode::direct) {
        if (auto image = AppIconResolver::imageIOThumbnail(bytes, side)) {
            result.image = std::move(*image);
            return result;
        }
        // A failed direct decode falls through to the thumbnail attempt; if that fails too, the
        // image stays null.
        result.path = HeroImage::Decode::thumbnail;
    }
    if (auto image = AppIconResolver::imageIOThumbnail(bytes, HeroImage::requestedPixels(plan.maxPixel))) {
        result.image = std::move(*image);
    }
    return result;
}
