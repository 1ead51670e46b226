#pragma once

#include "Dorvale/StoredImages.h"

#include <QCache>
#include <QImage>
#include <QQuickAsyncImageProvider>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <cstdint>
#include <memory>
#include <mutex>

namespace Dorvale {

/// Serves "image://<provider>/<address>" from one picture store (the catalogue's heroes,
/// the detail sheets' pictures): each request decoded on the provider's own threads to
/// the size the view asks for, and kept in a cache bounded in kilobytes. An unknown
/// address, bytes that do not decode and a picture over the pixel limit answer a null
/// image without an error, and the view shows its fallback.
class StoreImageProvider final : public QQuickAsyncImageProvider {
public:
    static constexpr const char* heroProviderId = "hero";
    static constexpr const char* productProviderId = "product";
    /// Pictures whose header claims more pixels than this are not decoded at all: the
    /// view shows its fallback instead of a huge allocation.
    static constexpr std::int64_t maxPixels = 40'000'000;

    /// `images` is shared with its owner, as the engine may outlive it or not.
    StoreImageProvider(std::shared_ptr<const StoredImages> images, qint64 cacheKilobytes);
    ~StoreImageProvider() override;
    StoreImageProvider(const StoreImageProvider&) = delete;
    StoreImageProvider& operator=(const StoreImageProvider&) = delete;

    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

    /// Provider threads: the cached or freshly decoded picture, or a null image.
    [[nodiscard]] QImage imageFor(const QString& id, QSize requestedSize);
    /// Decodes made so far (cache hits do not decode).
    [[nodiscard]] int decodeCount() const;

    /// Whether the header of the encoded picture claims more than `maxPixels`.
    [[nodiscard]] static bool overPixelLimit(const QByteArray& bytes);

private:
    std::shared_ptr<const StoredImages> m_images;
    mutable std::mutex m_mutex;
    QCache<QString, QImage> m_cache;
    int m_decodes = 0;
    // Last: joined before the cache and the store go.
    QThreadPool m_pool;
};

}  // namespace Dorvale
