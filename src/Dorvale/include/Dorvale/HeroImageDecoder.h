#pragma once

#include "DorvaleViewRules/HeroImage.h"

#include <QByteArray>
#include <QImage>

namespace Dorvale {

/// Decodes a product's hero bytes for an icon of a given side: never the full image
/// first, always about the size shown, and nothing the image reader's allocation limit
/// refuses (the icon then shows its fallback). Runs on image-provider threads.
namespace HeroImageDecoder {

struct Result {
    QImage image;  ///< null: nothing decoded, show the fallback
    DorvaleViewRules::HeroImage::Decode path = DorvaleViewRules::HeroImage::Decode::none;

    bool operator==(const Result&) const = default;
};

/// `side` is the icon's side as the view asks for it (its source size). Small bytes (up
/// to 199,999) are read at most `side` on their longer side; larger ones, or small ones
/// that did not decode, as a thumbnail of max(3 × side, 96), never under 32.
[[nodiscard]] Result decode(const QByteArray& bytes, int side);

}  // namespace HeroImageDecoder

}  // namespace Dorvale
