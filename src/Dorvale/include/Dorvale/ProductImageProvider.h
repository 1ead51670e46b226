#pragma once

#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QQuickAsyncImageProvider>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <cstdint>
#include <memory>
#include <mutex>

namespace Dorvale {

/// The encoded pictures of the open product detail sheets (heroes and gallery items),
/// by key. Written on the GUI thread, read by the image provider's threads.
class ProductImageStore final {
public:
    /// Pictures above this many pixels (width × height of the encoded image) are not
    /// decoded: the view shows its fallback instead of a huge allocation.
    static constexpr std::int64_t maxPixels = 40'000'000;

    void put(const QString& key, const QByteArray& bytes);
    /// Drops every key that begins with the prefix (one sheet's pictures).
    void removePrefix(const QString& prefix);
    [[nodiscard]] QByteArray bytes(const QString& key) const;

private:
    mutable std::mutex m_mutex;
    QHash<QString, QByteArray> m_bytes;
};

/// Serves "image://product/<key>" from the store: decoded on the provider's own threads
/// to the size the view asks for (its source size), kept in a cache bounded in bytes.
/// Unknown keys, bytes that do not decode and pictures over the pixel limit answer an
/// empty image, which the views take for their fallback.
class ProductImageProvider final : public QQuickAsyncImageProvider {
public:
    static constexpr const char* providerId = "product";

    explicit ProductImageProvider(std::shared_ptr<ProductImageStore> store, qint64 cacheKilobytes = 48 * 1024);
    ~ProductImageProvider() override;

    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

    /// Provider threads: the cached or freshly decoded picture, or a null image.
    [[nodiscard]] QImage imageFor(const QString& id, QSize requestedSize);
    /// Decodes made so far (cache hits do not decode).
    [[nodiscard]] int decodeCount() const;

    /// The picture scaled so that it fits the size (the longer side when one side is 0),
    /// never enlarged; null for no picture or one over `ProductImageStore::maxPixels`.
    [[nodiscard]] static QImage decode(const QByteArray& bytes, QSize fit);

private:
    std::shared_ptr<ProductImageStore> m_store;
    mutable std::mutex m_mutex;
    QCache<QString, QImage> m_cache;
    int m_decodes = 0;
    QThreadPool m_pool;
};

}  // namespace Dorvale
