#include "Dorvale/AppIconResolver.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QSize>
#include <QThread>

#include "PlatformKit/FileSystem.h"

#include <algorithm>
#include <atomic>

using namespace Dorvale;

namespace {

std::atomic<std::size_t>& guiThreadDecodeCount()
{
    // A counter, not an assertion: a decode on the GUI thread is a stall, not a fault
    // worth ending the application for.
    static std::atomic<std::size_t> count{0};
    return count;
}

void noteDecodingThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    if (application && QThread::currentThread() == application->thread()) {
        ++guiThreadDecodeCount();
    }
}

}  // namespace

std::optional<QImage> AppIconResolver::imageIOThumbnail(const QByteArray& data, int maxPixel)
{
    if (data.isEmpty()) {
        return std::nullopt;
    }
    noteDecodingThread();
    const int limit = std::max(maxPixel, minimumMaxPixel);
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    if (!reader.canRead()) {
        return std::nullopt;
    }
    // Asking the reader for the small size lets JPEG and others skip the full decode.
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > limit || size.height() > limit)) {
        reader.setScaledSize(size.scaled(limit, limit, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return std::nullopt;
    }
    // Readers that ignore the scaled size still hand back the whole picture.
    if (image.width() > limit || image.height() > limit) {
        image = image.scaled(limit, limit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

std::optional<QByteArray> AppIconResolver::imageIOResizedPNG(const QByteArray& data, int maxPixel)
{
    const std::optional<QImage> thumbnail = imageIOThumbnail(data, maxPixel);
    if (!thumbnail) {
        return std::nullopt;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(*thumbnail)) {
        return std::nullopt;
    }
    return png;
}

std::optional<QByteArray> AppIconResolver::cachePNG(const QByteArray& data, int maxPixel)
{
    return cacheEntry(data, maxPixel).bytes;
}

AppIconResolver::CacheEntry AppIconResolver::cacheEntry(const QByteArray& data, int maxPixel)
{
    if (data.isEmpty()) {
        return {};
    }
    if (std::optional<QByteArray> png = imageIOResizedPNG(data, maxPixel); png && !png->isEmpty()) {
        return {std::move(png), true};
    }
    if (data.size() > passThroughLimit) {
        return {};
    }
    return {data, false};
}

std::optional<QImage> AppIconResolver::iconImage(const std::vector<std::string>& files, int maxPixel)
{
    for (const std::string& file : files) {
        // An unreadable file is as good as a missing one: the next source, or the generic icon.
        const std::optional<std::string> bytes = PlatformKit::readFile(file);
        if (!bytes) {
            continue;
        }
        if (std::optional<QImage> image = imageIOThumbnail(QByteArray::fromStdString(*bytes), maxPixel)) {
            return image;
        }
    }
    return std::nullopt;
}

std::size_t AppIconResolver::guiThreadDecodes()
{
    return guiThreadDecodeCount().load();
}
