/*
 * Finds the encoded bytes for an id of the form productId/byteCount and decodes them for the
 * requested size.
 */
#include "Dorvale/HeroImageSource.h"

#include "Dorvale/HeroImageDecoder.h"

#include <algorithm>

using namespace Dorvale;

QByteArray HeroImageSource::encoded(const QString& id) const
{
    bool ok = false;
    const qlonglong productId = id.section(QLatin1Char('/'), 0, 0).toLongLong(&ok);
    if (!ok) {
        return {};
    }
    // A missing picture counts as zero bytes, so 42/1000 yields nothing then, just as when 1200
    // bytes are stored.
    QByteArray bytes = m_heroes.find(productId).value_or(QByteArray());
    // A stale address (the picture changed since) is not decoded from the new bytes.
    if (QString::number(bytes.size()) != id.section(QLatin1Char('/'), 1, 1)) {
        return {};
    }
    return bytes;
}

QImage HeroImageSource::decode(const QByteArray& bytes, QSize requestedSize) const
{
    // The longer side counts: 64 by 40 gives 64.
    const int side = requestedSize.isValid() ? std::max(requestedSize.width(), requestedSize.height()) : 52;
    return HeroImageDecoder::decode(bytes, side).image;
}
