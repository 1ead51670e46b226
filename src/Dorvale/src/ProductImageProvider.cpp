/*
 * Serves product pictures to Qt Quick from encoded bytes held in a store shared under its own
 * mutex. Each request becomes a response that runs on the provider's pool, where imageFor looks in
 * the cache of decoded images, then decodes the stored bytes to fit the requested size. The
 * provider's mutex guards the cache and the decode counter, but is not held while decoding.
 */
#include "Dorvale/ProductImageProvider.h"

#include "Dorvale/AppIconResolver.h"

#include <QBuffer>
#include <QImageReader>
#include <QQuickTextureFactory>

#include <algorithm>
#include <utility>

using namespace Dorvale;

void ProductImageStore::put(const QString& key, const QByteArray& bytes)
{
    const std::lock_guard lock(m_mutex);
    m_bytes.insert(key, bytes);
}

void ProductImageStore::removePrefix(const QString& prefix)
{
    const std::lock_guard lock(m_mutex);
    // An empty prefix matches every key and so clears the store.
    m_bytes.removeIf([&prefix](const auto& entry) { return entry.key().startsWith(prefix); });
}

QByteArray ProductImageStore::bytes(const QString& key) const
{
    const std::lock_guard lock(m_mutex);
    // An unknown key gives an empty array, which decode turns into a null image.
    return m_bytes.value(key);
}

namespace {

/// One request, decoded on the provider's pool (Qt hands `finished` to the GUI thread).
class ProductImageResponse final : public QQuickImageResponse {
public:
    ProductImageResponse(ProductImageProvider& provider, QString id, QSize requestedSize)
        : m_provider(provider)
        , m_id(std::move(id))
        , m_requestedSize(requestedSize)
    {
    }

    void run()
    {
        // The image must be set before the signal, as textureFactory reads it once the engine
        // hears of the finish.
        m_image = m_provider.imageFor(m_id, m_requestedSize);
        Q_EMIT finished();
    }

    QQuickTextureFactory* textureFactory() const override
    {
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }
    // A missing picture is no error worth a warning: the view shows its fallback.
    QString errorString() const override { return {}; }

private:
    ProductImageProvider& m_provider;
    QString m_id;
    QSize m_requestedSize;
    QImage m_image;
};

}  // namespace

ProductImageProvider::ProductImageProvider(std::shared_ptr<ProductImageStore> store, qint64 cacheKilobytes)
    : m_store(std::move(store))
{
    m_cache.setMaxCost(cacheKilobytes);
    m_pool.setMaxThreadCount(2);
}

ProductImageProvider::~ProductImageProvider()
{
    // Queued and running tasks hold a reference to this provider, so they must end before its
    // members go.
    m_pool.waitForDone();
}

QQuickImageResponse* ProductImageProvider::requestImageResponse(const QString& id, const QSize& requestedSize)
{
    auto* response = new ProductImageResponse(*this, id, requestedSize);
    m_pool.start([response] { response->run(); });
    return response;
}

int ProductImageProvider::decodeCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_decodes;
}

QImage ProductImageProvider::imageFor(const QString& id, QSize requestedSize)
{
    // The requested size is part of the key, so one picture shown at two sizes takes two entries.
    const QString cacheKey = id + QLatin1Char('@') + QString::number(requestedSize.width()) + QLatin1Char('x') +
                             QString::number(requestedSize.height());
    {
        const std::lock_guard lock(m_mutex);
        if (const QImage* cached = m_cache.object(cacheKey)) {
            // Copied under the lock, since another thread's insert could evict and delete the
            // cached object.
            return *cached;
        }
        ++m_decodes;
    }
    // Decoding runs unlocked so the two pool threads can work side by side; two equal requests may
    // therefore both decode.
    QImage image = decode(m_store->bytes(id), requestedSize);
    // A null image is not cached, so a later request tries again.
    if (!image.isNull()) {
        const std::lock_guard lock(m_mutex);
        // The cache owns its copy and may drop it at once if it exceeds the limit, so the local
        // image is returned. Cost is in kilobytes, at least 1, so small images still count.
        m_cache.insert(cacheKey, new QImage(image), std::max<qint64>(1, image.sizeInBytes() / 1024));
    }
    return image;
}

QImage ProductImageProvider::decode(const QByteArray& bytes, QSize fit)
{
    if (bytes.isEmpty()) {
        return {};
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // The header is enough to refuse a picture whose full decode would be huge.
    if (!size.isValid() || std::int64_t(size.width()) * size.height() > ProductImageStore::maxPixels) {
        return {};
    }
    // A side of zero or less sets no limit. A 1000 by 500 picture with fit 200 by 0 gets a target
    // of 200 by 100, while a 100 by 50 one is not enlarged.
    const int width = fit.width() > 0 ? fit.width() : size.width();
    const int height = fit.height() > 0 ? fit.height() : size.height();
    // Scale factor that fits the size; the decoder scales to the longer side.
    const QSize target = size.scaled(std::min(width, size.width()), std::min(height, size.height()),
                                     Qt::KeepAspectRatio);
    const std::optional<QImage> image =
        AppIconResolver::imageIOThumbnail(bytes, std::max(target.width(), target.height()));
    return image ? *image : QImage();
}
