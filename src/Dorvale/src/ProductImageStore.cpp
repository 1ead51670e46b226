/*
 * Keeps encoded pictures in memory by key, with one mutex guarding the map for every put, removal
 * and lookup. Decoding works on the bytes it is given and touches no member, so it runs without
 * the lock.
 */
#include "Dorvale/ProductImageStore.h"

#include "Dorvale/AppIconResolver.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <optional>

using namespace Dorvale;

void ProductImageStore::put(const QString& key, const QByteArray& bytes)
{
    const std::lock_guard lock(m_mutex);
    m_bytes.insert(key, bytes);
}

void ProductImageStore::removePrefix(const QString& prefix)
{
    const std::lock_guard lock(m_mutex);
    m_bytes.removeIf([&prefix](const auto& entry) { return entry.key().startsWith(prefix); });
}

QByteArray ProductImageStore::bytes(const QString& key) const
{
    const std::lock_guard lock(m_mutex);
    return m_bytes.value(key);
}

QImage ProductImageStore::decode(const QByteArray& picture, QSize fit) const
{
    QBuffer buffer;
    buffer.setData(picture);
    buffer.open(QIODevice::ReadOnly);
    const QSize size = QImageReader(&buffer).size();
    if (!size.isValid()) {
        return {};
    }
    // A side of zero or less sets no limit, and the picture is never enlarged: 1024x512 with a fit
    // of 0x64 gives a target of 128x64, so the decoder is asked for 128.
    const int width = fit.width() > 0 ? fit.width() : size.width();
    const int height = fit.height() > 0 ? fit.height() : size.height();
    // Scale factor that fits the size; the decoder scales to the longer side.
    const QSize target = size.scaled(std::min(width, size.width()), std::min(height, size.height()),
                                     Qt::KeepAspectRatio);
    const std::optional<QImage> image =
        AppIconResolver::imageIOThumbnail(picture, std::max(target.width(), target.height()));
    return image ? *image : QImage();
}
