/*
 * Derives a download's byte cap and time limit from its declared size; a missing or negative size
 * gets the fixed cap, without the margin.
 */
#include "VarnCoreKit/DownloadBounds.h"

#include <algorithm>

using namespace VarnCoreKit;

std::int64_t DownloadBounds::maximumBytes(std::optional<std::int64_t> declaredSize)
{
    if (!declaredSize || *declaredSize < 0) {
        return undeclaredMaximumBytes;
    }
    return std::min(*declaredSize, undeclaredMaximumBytes) + sizeMarginBytes;
}

double DownloadBounds::deadlineSeconds(std::optional<std::int64_t> declaredSize)
{
    return deadlineBaseSeconds + static_cast<double>(maximumBytes(declaredSize)) / floorBytesPerSecond;
}
