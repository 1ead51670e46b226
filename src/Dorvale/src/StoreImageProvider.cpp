/*
 * Serves images by id and requested size: each request is handed to a pool of two threads, looks
 * in a cost-limited cache, and on a miss fetches the encoded bytes, checks their pixel count and
 * decodes them. One mutex guards the cache and the decode counter; it is not held while fetching
 * or decoding, so a slow picture does not hold up the other worker.
 */
#include "Dorvale/StoreImageProvider.h"

#include "PooledImageResponse.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <utility>

using namespace Dorvale;

StoreImageProvider::StoreImageProvider(std::shared_ptr<const StoredImages> images, qint64 cacheKilobytes)
    : m_images(std::move(images))
{
    m_cache.setMaxCost(cacheKilobytes);
    m_pool.setMaxThreadCount(2);
}

StoreImageProvider::~StoreImageProvider()
{
    // The pooled work uses this object, so it must end before the members are destroyed.
    m_pool.waitForDone();
}

QQuickImageResponse* StoreImageProvider::requestImageResponse(const QString& id, const QSize& requestedSize)
{
    return PooledImageResponse::start(m_pool, [this, id, requestedSize] { return imageFor(id, requestedSize); });
}

int StoreImageProvider::decodeCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_decodes;
}

QImage StoreImageProvider::imageFor(const QString& id, QSize requestedSize)
{
    const QString cacheKey = id + QLatin1Char('@') + QString::number(requestedSize.width()) + QLatin1Char('x') +
                             QString::number(requestedSize.height());
    {
        const std::lock_guard lock(m_mutex);
        if (const QImage* cached = m_cache.object(cacheKey)) {
            return *cached;
        }
    }
    const QByteArray bytes = m_images->encoded(id);
    if (bytes.isEmpty() || overPixelLimit(bytes)) {
        return {};
    }
    {
        const std::lock_guard lock(m_mutex);
        ++m_decodes;
    }
    QImage image = m_images->decode(bytes, requestedSize);
    if (!image.isNull()) {
        const std::lock_guard lock(m_mutex);
        // The cache owns a QImage of its own and counts in kilobytes; a 400-byte image would round
        // down to 0, so the cost is at least 1.
        m_cache.insert(cacheKey, new QImage(image), std::max<qint64>(1, image.sizeInBytes() / 1024));
    }
    return image;
}

bool StoreImageProvider::overPixelLimit(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // The header is enough; a reader that cannot tell the size leaves it to the decoder
    // and the image reader's own allocation limit.
    const QSize size = QImageReader(&buffer).size();
    // Widened before multiplying, as 65536 x 65536 does not fit in 32 bits.
    return size.isValid() && std::int64_t(size.width()) * size.height() > maxPixels;
}
