#pragma once

#include "Dorvale/StoredImages.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>

#include <mutex>

namespace Dorvale {

/// The encoded pictures of the open product detail sheets (heroes and gallery items),
/// by key, as served by "image://product/<key>". Written on the GUI thread, read by the
/// image provider's threads.
class ProductImageStore final : public StoredImages {
public:
    void put(const QString& key, const QByteArray& bytes);
    /// Drops every key that begins with the prefix (one sheet's pictures).
    void removePrefix(const QString& prefix);
    [[nodiscard]] QByteArray bytes(const QString& key) const;

    [[nodiscard]] QByteArray encoded(const QString& id) const override { return bytes(id); }
    /// The picture scaled so that it fits the size (the longer side when one side is 0),
    /// never enlarged; null when it does not decode.
    [[nodiscard]] QImage decode(const QByteArray& picture, QSize fit) const override;

private:
    mutable std::mutex m_mutex;
    QHash<QString, QByteArray> m_bytes;
};

}  // namespace Dorvale
