#pragma once

#include "Dorvale/HeroImageCache.h"

#include <QByteArray>
#include <QCache>
#include <QImage>
#include <QQuickAsyncImageProvider>
#include <QThreadPool>

#include <cstdint>
#include <mutex>

namespace Dorvale {

/// Serves "image://hero/<productId>/<byteCount>" from the model's hero cache:
/// decoded on the provider's own threads to the requested size, and kept in a cache
/// bounded by bytes. The byte count in the address makes a newly arrived image a new
/// address, so the icon decodes it afresh. An unknown id, undecodable bytes or an image
/// over the limits answer an error, and the icon shows its fallback.
class HeroImageProvider final : public QQuickAsyncImageProvider {
public:
    static constexpr const char* providerId = "hero";

    /// `heroes` outlives the provider (the model outlives its windows' engine).
    explicit HeroImageProvider(HeroImageCache& heroes, qint64 cacheKilobytes = 16 * 1024);
    ~HeroImageProvider() override;

    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

    /// Decodes made so far (cache hits do not decode).
    [[nodiscard]] int decodeCount() const;

private:
    friend class HeroImageResponse;
    /// Provider threads: the cached or freshly decoded image, or a null image.
    QImage imageFor(const QString& id, QSize requestedSize);

    HeroImageCache& m_heroes;
    mutable std::mutex m_mutex;
    QCache<QString, QImage> m_cache;
    int m_decodes = 0;
    QThreadPool m_pool;
};

}  // namespace Dorvale
