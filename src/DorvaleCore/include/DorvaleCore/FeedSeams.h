#pragma once

#include "DorvaleCore/AppcastFetching.h"
#include "DorvaleCore/FennexZipDownloading.h"

namespace DorvaleCore {

/// How the software library service fetches update feeds and their zips; absent: over
/// its URL session. Feeds are addressed on the CDN's own host, so a fetcher is also
/// where a test stands its own CDN in.
struct FeedSeams {
    const NativeFennexReceive::AppcastFetching* fetcher = nullptr;
    const FennexZipDownloading* zipDownloader = nullptr;

    bool operator==(const FeedSeams&) const = default;
};

}  // namespace DorvaleCore
