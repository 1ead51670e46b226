#include "Dorvale/HeroImageProvider.h"

#include "Dorvale/HeroImageDecoder.h"

#include <QQuickTextureFactory>
#include <QRunnable>

using namespace Dorvale;

namespace Dorvale {

/// One request: decoded on the provider's pool, finished from there (Qt queues the
/// finished signal to the GUI thread).
class HeroImageResponse final : public QQuickImageResponse {
public:
    HeroImageResponse(HeroImageProvider& provider, QString id, QSize requestedSize)
        : m_provider(provider)
        , m_id(std::move(id))
        , m_requestedSize(requestedSize)
    {
    }

    void run()
    {
        m_image = m_provider.imageFor(m_id, m_requestedSize);
        Q_EMIT finished();
    }

    QQuickTextureFactory* textureFactory() const override
    {
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }
    // No error even for a null image: the icon shows its fallback without a warning.
    QString errorString() const override { return {}; }

private:
    HeroImageProvider& m_provider;
    QString m_id;
    QSize m_requestedSize;
    QImage m_image;
};

}  // namespace Dorvale

namespace {

/// "<productId>/<byteCount>"; the id alone is enough to find the bytes.
std::optional<std::int64_t> productIdOf(const QString& id)
{
    bool ok = false;
    const qlonglong value = id.section(QLatin1Char('/'), 0, 0).toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(value) : std::nullopt;
}

}  // namespace

HeroImageProvider::HeroImageProvider(HeroImageCache& heroes, qint64 cacheKilobytes)
    : m_heroes(heroes)
{
    m_cache.setMaxCost(cacheKilobytes);
    m_pool.setMaxThreadCount(2);
}

HeroImageProvider::~HeroImageProvider()
{
    m_pool.waitForDone();
}

QQuickImageResponse* HeroImageProvider::requestImageResponse(const QString& id, const QSize& requestedSize)
{
    auto* response = new HeroImageResponse(*this, id, requestedSize);
    m_pool.start([response] { response->run(); });
    return response;
}

int HeroImageProvider::decodeCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_decodes;
}

QImage HeroImageProvider::imageFor(const QString& id, QSize requestedSize)
{
    const auto productId = productIdOf(id);
    if (!productId) {
        return {};
    }
    const int side = requestedSize.isValid() ? std::max(requestedSize.width(), requestedSize.height()) : 52;
    const QString key = id + QLatin1Char('@') + QString::number(side);
    {
        const std::lock_guard lock(m_mutex);
        if (const QImage* cached = m_cache.object(key)) {
            return *cached;
        }
    }
    const QByteArray bytes = m_heroes.find(*productId).value_or(QByteArray());
    // A stale address (the picture changed since) is not decoded from the new bytes.
    if (QString::number(bytes.size()) != id.section(QLatin1Char('/'), 1, 1)) {
        return {};
    }
    {
        const std::lock_guard lock(m_mutex);
        ++m_decodes;
    }
    QImage image = HeroImageDecoder::decode(bytes, side).image;
    if (!image.isNull()) {
        const std::lock_guard lock(m_mutex);
        m_cache.insert(key, new QImage(image), std::max<qint64>(1, image.sizeInBytes() / 1024));
    }
    return image;
}
