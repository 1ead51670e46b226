#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace Dorvale {

/// A store of encoded pictures that `StoreImageProvider` serves by address: what bytes
/// an address names, and how they decode for the size a view shows. Both are called on
/// the provider's threads.
class StoredImages {
public:
    virtual ~StoredImages() = default;

    /// The encoded picture behind the address; empty when it names none.
    [[nodiscard]] virtual QByteArray encoded(const QString& id) const = 0;
    /// The picture for a view that asks for `requestedSize` (invalid or 0 sides: the
    /// store's own choice); null when the bytes do not decode.
    [[nodiscard]] virtual QImage decode(const QByteArray& bytes, QSize requestedSize) const = 0;
};

}  // namespace Dorvale
