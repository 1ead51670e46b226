#pragma once

#include "DorvaleViewRules/HeroImage.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <atomic>
#include <cstdint>

namespace Dorvale {

/// Decodes a product's hero bytes for an icon of a given side: never the full image
/// first, always to about the size shown, and nothing above the pixel and allocation
/// limits (the icon then shows its fallback). Runs on image-provider threads.
namespace HeroImageDecoder {

struct Limits {
    std::int64_t maxPixels = 50'000'000;  ///< width × height of the encoded image
    int allocationLimitMB = 128;          ///< what the image reader may allocate
};

struct Result {
    QImage image;  ///< null: nothing decoded, show the fallback
    DorvaleViewRules::HeroImage::Decode path = DorvaleViewRules::HeroImage::Decode::none;
    QSize decodedFrom;  ///< the encoded image's size (invalid when unreadable)
};

/// `side` is the icon's side as the view asks for it (its source size). Small bytes (up to 199,999) are read scaled to cover the
/// side; larger ones, or small ones that did not decode, as a thumbnail whose longer
/// side is max(3 × side, 96), never under 32.
[[nodiscard]] Result decode(const QByteArray& bytes, int side, const Limits& limits = {});

/// Decodes made on the GUI thread so far; scrolling must leave it at zero.
[[nodiscard]] int guiThreadDecodes();

}  // namespace HeroImageDecoder

}  // namespace Dorvale
