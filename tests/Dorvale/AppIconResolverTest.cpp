/*
 * Checks how picture bytes are turned into thumbnails and cached PNGs, using pictures encoded in
 * memory so that no files are needed. One helper encodes the input, another reads results back
 * through Qt, and a third forges a PNG header that claims a huge size. The tests cover the
 * resulting sizes, what is kept of bytes that are no picture, the refusal of oversized pictures,
 * and the count of decodes made on the GUI thread.
 */
#include "Dorvale/AppIconResolver.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <cstdint>
#include <future>
#include <optional>
#include <string>

using namespace Dorvale;

namespace {

// Width and height are those of the stored pixels. For a JPEG the transformation is written as
// orientation metadata, so a 40 × 20 picture turned by 90 degrees is still stored as 40 × 20 and
// only a reader that honours the metadata sees 20 × 40.
QByteArray encoded(int width, int height, const char* format,
                   QImageIOHandler::Transformation transformation = QImageIOHandler::TransformationNone)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setTransformation(transformation);
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return bytes;
}

/// What the bytes decode to, read plainly (no orientation applied).
std::optional<std::pair<QSize, QByteArray>> decoded(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Asked for before read(), while the buffer still stands at its start.
    const QByteArray format = reader.format();
    const QImage image = reader.read();
    if (image.isNull()) {
        return std::nullopt;
    }
    return std::pair{image.size(), format};
}

std::uint32_t crc32(const QByteArray& bytes)
{
    std::uint32_t crc = 0xffffffffu;
    for (const char byte : bytes) {
        // char may be signed; without the cast a byte such as 0xff would widen to 0xffffffff and
        // disturb the upper bits.
        crc ^= static_cast<std::uint8_t>(byte);
        for (int bit = 0; bit < 8; ++bit) {
            // 0u - (crc & 1u) is all ones when the lowest bit is set and zero otherwise, so the
            // polynomial is applied only for a set bit, without a branch.
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

/// A valid PNG whose header claims a picture of that many pixels.
QByteArray pngClaiming(std::uint32_t width, std::uint32_t height)
{
    QByteArray bytes = encoded(1, 1, "png");
    // PNG numbers are big-endian: 100000 is 0x000186a0 and is written as 00 01 86 a0.
    const auto put = [&bytes](int at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            bytes[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xff);
        }
    };
    // Signature (8), length (4), "IHDR" (4), then width and height; the CRC covers type and data.
    put(16, width);
    put(20, height);
    // The 17 bytes are the type (4) and the header data (13), from offset 12 up to the CRC at 29.
    // It has to be computed after both sizes are in place, or the header would be rejected as
    // corrupt before its size mattered.
    put(29, crc32(bytes.mid(12, 17)));
    return bytes;
}

}  // namespace

TEST(AppIconResolverTest, ThumbnailsShrinkToTheLimitAndNeverGrow)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        int maxPixel;
        QSize expected;
    };
    // The limit bounds the longer side: 400 × 200 at 128 scales by 0.32 to 128 × 64. For the
    // strip, 2 × 64 / 3000 is about 0.04 rows, which is held at 1.
    const Case cases[] = {
        {"wide PNG", encoded(400, 200, "png"), 128, {128, 64}},
        {"tall JPEG", encoded(100, 300, "jpeg"), 150, {50, 150}},
        {"small stays small", encoded(20, 10, "png"), 128, {20, 10}},
        {"a limit below 32 asks for 32", encoded(400, 200, "png"), 10, {32, 16}},
        {"a thin strip keeps one row", encoded(3000, 2, "png"), 64, {64, 1}},
        {"orientation is applied", encoded(40, 20, "jpeg", QImageIOHandler::TransformationRotate90), 128, {20, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QImage> thumbnail = AppIconResolver::imageIOThumbnail(c.bytes, c.maxPixel);
        ASSERT_TRUE(thumbnail.has_value());
        EXPECT_EQ(thumbnail->size(), c.expected);
        const std::optional<QByteArray> png = AppIconResolver::imageIOResizedPNG(c.bytes, c.maxPixel);
        ASSERT_TRUE(png.has_value());
        // decoded() applies no orientation, so the rotated case passes only if the turn is in the
        // PNG's pixels.
        EXPECT_EQ(decoded(*png), (std::pair{c.expected, QByteArray("png")}));
    }
}

TEST(AppIconResolverTest, CachePNGKeepsOnlySmallBytesThatAreNoImage)
{
    // Exactly at the limit, so the case with one more byte tests the other side of the boundary.
    const QByteArray junk(AppIconResolver::passThroughLimit, 'x');
    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<QByteArray> expected;  ///< absent: a PNG of the picture is expected
        // Separates two meanings of an absent `expected`: true wants a PNG, false wants nothing
        // kept, as for empty input.
        bool expectPNG;
    };
    const Case cases[] = {
        {"empty", QByteArray(), std::nullopt, false},
        {"no image", QByteArray("not an image"), QByteArray("not an image"), false},
        {"no image of exactly 1 MiB", junk, junk, false},
        {"no image over 1 MiB", junk + 'x', std::nullopt, false},
        {"a JPEG becomes a PNG", encoded(300, 300, "jpeg"), std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QByteArray> kept = AppIconResolver::cachePNG(c.bytes, 128);
        if (c.expectPNG) {
            ASSERT_TRUE(kept.has_value());
            EXPECT_EQ(decoded(*kept), (std::pair{QSize(128, 128), QByteArray("png")}));
        } else {
            EXPECT_EQ(kept, c.expected);
        }
    }
}

TEST(AppIconResolverTest, APictureTooLargeToDecodeGivesNothing)
{
    // 100,000 × 100,000 pixels would take 40 GB (more than the sanitizer's allocator
    // allows, so a full-size decode would fail this build loudly).
    const QByteArray bomb = pngClaiming(100000, 100000);
    // The file itself is tiny; only its header is large, so the refusal has to come from the
    // claimed size.
    EXPECT_FALSE(AppIconResolver::imageIOThumbnail(bomb, 128).has_value());
    EXPECT_FALSE(AppIconResolver::imageIOResizedPNG(bomb, 128).has_value());
}

TEST(AppIconResolverTest, CountsDecodesOnTheGuiThreadOnly)
{
    const QByteArray picture = encoded(64, 64, "png");
    // The counter is shared by the whole process, so only the difference counts.
    const std::size_t before = AppIconResolver::guiThreadDecodes();
    // launch::async forces another thread; a deferred call would run inside get() on this one and
    // be counted.
    std::async(std::launch::async, [&] { (void)AppIconResolver::cachePNG(picture, 32); }).get();
    EXPECT_EQ(AppIconResolver::guiThreadDecodes(), before);
    (void)AppIconResolver::cachePNG(picture, 32);
    EXPECT_EQ(AppIconResolver::guiThreadDecodes(), before + 1);
}
