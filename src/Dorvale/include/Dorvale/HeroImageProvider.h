#pragma once

#include "Dorvale/HeroImageDecoder.h"

#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QQuickAsyncImageProvider>
#include <QThreadPool>

#include <cstdint>
#include <mutex>

namespace Dorvale {

/// Serves "image://hero/<productId>/<byteCount>" from the hero bytes the model holds:
/// decoded on the provider's own threads to the requested size, and kept in a cache
/// bounded by bytes. The byte count in the address makes a newly arrived image a new
/// address, so the icon decodes it afresh. An unknown id, undecodable bytes or an image
/// over the limits answer an error, and the icon shows its fallback.
class HeroImageProvider final : public QQuickAsyncImageProvider {
public:
    static constexpr const char* providerId = "hero";

    explicit HeroImageProvider(HeroImageDecoder::Limits limits = {}, qint64 cacheKilobytes = 32 * 1024);
    ~HeroImageProvider() override;

    /// GUI thread: the bytes now held for the product (empty removes them).
    void setImage(std::int64_t productId, const QByteArray& bytes);

    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

    /// Decodes made so far (cache hits do not decode).
    [[nodiscard]] int decodeCount() const;

private:
    friend class HeroImageResponse;
    /// Provider threads: the cached or freshly decoded image, or a null image.
    QImage imageFor(const QString& id, QSize requestedSize);

    HeroImageDecoder::Limits m_limits;
    mutable std::mutex m_mutex;
    QHash<std::int64_t, QByteArray> m_bytes;
    QCache<QString, QImage> m_cache;
    int m_decodes = 0;
    QThreadPool m_pool;
};

}  // namespace Dorvale
