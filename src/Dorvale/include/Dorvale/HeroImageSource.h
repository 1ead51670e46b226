#pragma once

#include "Dorvale/HeroImageCache.h"
#include "Dorvale/StoredImages.h"

namespace Dorvale {

/// The catalogue's hero pictures as served by "image://hero/<productId>/<byteCount>".
/// The byte count makes a newly arrived picture a new address, so the icon decodes it
/// afresh; an address whose count no longer matches the held bytes names nothing.
class HeroImageSource final : public StoredImages {
public:
    /// `heroes` outlives the source (the model outlives its windows' engine).
    explicit HeroImageSource(HeroImageCache& heroes) : m_heroes(heroes) {}

    [[nodiscard]] QByteArray encoded(const QString& id) const override;
    /// Decoded for an icon of the requested size's longer side (52 when none is asked).
    [[nodiscard]] QImage decode(const QByteArray& bytes, QSize requestedSize) const override;

private:
    HeroImageCache& m_heroes;
};

}  // namespace Dorvale
