#pragma once

#include "PlatformKit/URLSession.h"

#include <cstdint>
#include <optional>
#include <string>

namespace DorvaleCore {

/// Downloads a release zip. Zips are public: no request carries an Authorization header.
class FennexZipDownloading {
public:
    virtual ~FennexZipDownloading() = default;

    /// The body stored in a new temporary file, which the caller removes, and the
    /// response. Throws what the transfer throws (PlatformKit::URLError); then nothing
    /// is left on disk.
    [[nodiscard]] virtual PlatformKit::DownloadResponse download(const std::string& url) const = 0;
    /// The same for an enclosure whose feed declares its `length`: a downloader that bounds
    /// its downloads stops one that runs past it. By default the length is not used.
    [[nodiscard]] virtual PlatformKit::DownloadResponse download(const std::string& url,
                                                                 std::optional<std::int64_t> declaredLength) const
    {
        (void)declaredLength;
        return download(url);
    }
};

}  // namespace DorvaleCore
