#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

/// How a product's hero bytes are decoded for its icon, and the identifiers the icon
/// carries.
namespace DorvaleViewRules::HeroImage {

/// Bytes up to this size are decoded directly; larger ones only as a thumbnail.
inline constexpr std::size_t directDecodeLimit = 199'999;

enum class Decode {
    none,       ///< no bytes: progress while loading, else the placeholder
    direct,     ///< decode as they are; a thumbnail when that fails
    thumbnail,  ///< a thumbnail of `maxPixel`, never the full image first
};
struct Plan {
    Decode decode = Decode::none;
    int maxPixel = 0;  ///< the thumbnail's longer side, for `direct`'s fallback too

    bool operator==(const Plan&) const = default;
};
/// The thumbnail's size is the larger of 3 × side and 96 pixels.
[[nodiscard]] Plan plan(std::size_t byteCount, double side);
/// What the decoder is asked for: never under 32 pixels.
[[nodiscard]] int requestedPixels(int maxPixel);

/// "hero-<id>-<bytes>": changes when a new image arrives, so the drawing is rebuilt.
[[nodiscard]] std::string drawingIdentity(std::int64_t productId, std::size_t byteCount);
/// "product-hero-<id>".
[[nodiscard]] std::string accessibilityIdentifier(std::int64_t productId);

}  // namespace DorvaleViewRules::HeroImage
