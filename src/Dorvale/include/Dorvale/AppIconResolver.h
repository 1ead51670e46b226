#pragma once

#include <QByteArray>
#include <QImage>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

/// Scaling of image bytes for the hub's icons and the model's hero cache, over Qt's image
/// readers and writers. Decoding takes time in proportion to the picture, so callers run
/// these on worker threads; every function is safe to call from any thread.
namespace Dorvale::AppIconResolver {

/// No image is asked for with a longer side below this many pixels.
inline constexpr int minimumMaxPixel = 32;
/// Bytes that do not decode are kept for the hero cache only up to this size: anything
/// larger is no picture we can show and would only fill the cache.
inline constexpr qsizetype passThroughLimit = 1024 * 1024;

/// The picture of the bytes, turned as its orientation says and scaled down (never up)
/// so that its longer side is at most max(`maxPixel`, 32) pixels; formats that can
/// decode at a reduced size do so. Absent when the bytes are no image the readers know,
/// or when decoding would pass the reader's allocation limit.
[[nodiscard]] std::optional<QImage> imageIOThumbnail(const QByteArray& data, int maxPixel);

/// That thumbnail encoded as PNG; absent when there is no thumbnail or encoding fails.
[[nodiscard]] std::optional<QByteArray> imageIOResizedPNG(const QByteArray& data, int maxPixel);

/// What the hero cache keeps of fetched bytes: absent for empty bytes; the resized PNG
/// when the bytes decode; else the bytes unchanged when they are at most 1 MiB; else
/// absent.
[[nodiscard]] std::optional<QByteArray> cachePNG(const QByteArray& data, int maxPixel);

/// cachePNG's answer with whether the bytes decoded at all, so that a caller can remember
/// a picture that never will instead of fetching and decoding it again.
struct CacheEntry {
    std::optional<QByteArray> bytes{};
    bool decoded = false;
};
[[nodiscard]] CacheEntry cacheEntry(const QByteArray& data, int maxPixel);

/// The first of the image files (.icns, .png or any format the readers know) that
/// decodes, as imageIOThumbnail gives it; absent when none does: the caller shows the
/// generic application icon.
[[nodiscard]] std::optional<QImage> iconImage(const std::vector<std::string>& files, int maxPixel);

/// How many decodes have run on the application's GUI thread since the process started;
/// tests and benchmarks check that it stays 0 while the model loads pictures.
[[nodiscard]] std::size_t guiThreadDecodes();

}  // namespace Dorvale::AppIconResolver
