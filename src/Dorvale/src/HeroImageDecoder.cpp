#include "Dorvale/HeroImageDecoder.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QThread>

#include <algorithm>

using namespace Dorvale;
namespace HeroImage = DorvaleViewRules::HeroImage;

namespace {

std::atomic<int> guiDecodes{0};

/// Scales `source` so that it covers `target` (fill) or fits in it, keeping its shape;
/// never scales up.
QSize scaledSize(QSize source, QSize target, Qt::AspectRatioMode mode)
{
    if (source.width() <= target.width() && source.height() <= target.height()) {
        return source;
    }
    QSize scaled = source.scaled(target, mode);
    return scaled.boundedTo(source).expandedTo(QSize(1, 1));
}

/// Reads the bytes to a size derived from the encoded one; a null image when the image
/// is unreadable or above the limits.
template <typename Target>
QImage read(const QByteArray& bytes, const HeroImageDecoder::Limits& limits, QSize& decodedFrom, Target target)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(limits.allocationLimitMB);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    decodedFrom = size;
    if (!size.isValid() || static_cast<std::int64_t>(size.width()) * size.height() > limits.maxPixels) {
        return {};
    }
    reader.setScaledSize(target(size));
    QImage image;
    if (!reader.read(&image)) {
        return {};
    }
    return image;
}

}  // namespace

HeroImageDecoder::Result HeroImageDecoder::decode(const QByteArray& bytes, int side, const Limits& limits)
{
    if (QCoreApplication* app = QCoreApplication::instance(); app != nullptr && QThread::currentThread() == app->thread()) {
        ++guiDecodes;
    }
    Result result;
    const HeroImage::Plan plan = HeroImage::plan(static_cast<std::size_t>(bytes.size()), side);
    result.path = plan.decode;
    if (plan.decode == HeroImage::Decode::none) {
        return result;
    }
    if (plan.decode == HeroImage::Decode::direct) {
        result.image = read(bytes, limits, result.decodedFrom, [side](QSize size) {
            return scaledSize(size, QSize(side, side), Qt::KeepAspectRatioByExpanding);
        });
        if (!result.image.isNull()) {
            return result;
        }
        result.path = HeroImage::Decode::thumbnail;
    }
    const int pixels = HeroImage::requestedPixels(plan.maxPixel);
    result.image = read(bytes, limits, result.decodedFrom,
                        [pixels](QSize size) { return scaledSize(size, QSize(pixels, pixels), Qt::KeepAspectRatio); });
    return result;
}

int HeroImageDecoder::guiThreadDecodes()
{
    return guiDecodes.load();
}
