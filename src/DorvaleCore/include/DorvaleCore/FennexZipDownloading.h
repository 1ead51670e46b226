#pragma once

#include "PlatformKit/URLSession.h"

#include <stop_token>
#include <string>

namespace DorvaleCore {

/// Downloads a release zip from the update CDN, without an authorization header.
class FennexZipDownloading {
public:
    virtual ~FennexZipDownloading() = default;

    /// The body in a new temporary file, the caller's to delete, and the response
    /// whatever its status. Throws the transport's error, leaving no file.
    [[nodiscard]] virtual PlatformKit::DownloadResponse download(const std::string& url, std::stop_token stop) const = 0;
};

}  // namespace DorvaleCore
