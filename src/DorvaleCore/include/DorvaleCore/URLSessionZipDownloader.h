#pragma once

#include "DorvaleCore/FennexZipDownloading.h"

#include "VarnCoreKit/AppPaths.h"

#include "PlatformKit/URLSession.h"

#include <string>

namespace DorvaleCore {

/// Zips over the URL session: a plain GET with the session's idle time-out, bounded in
/// size and time by VarnCoreKit::DownloadBounds (the declared length, or the stated
/// maximum without one). Running out of time is URLError::timedOut with the store
/// client's time-out text; running past the bound, URLError::dataLengthExceedsMaximum.
class URLSessionZipDownloader final : public FennexZipDownloading {
public:
    /// The session must outlive the downloader. Zips are written to the per-user download
    /// folder of `supportFolder` (VarnCoreKit::InstallDestination::downloadFolder), never
    /// to a shared temporary folder.
    explicit URLSessionZipDownloader(const PlatformKit::URLSession& session = PlatformKit::URLSession::shared(),
                                     std::string supportFolder = VarnCoreKit::AppPaths::support())
        : m_session(session), m_supportFolder(std::move(supportFolder)) {}
    URLSessionZipDownloader(const URLSessionZipDownloader&) = delete;
    URLSessionZipDownloader& operator=(const URLSessionZipDownloader&) = delete;

    [[nodiscard]] PlatformKit::DownloadResponse download(const std::string& url) const override;
    [[nodiscard]] PlatformKit::DownloadResponse download(const std::string& url,
                                                         std::optional<std::int64_t> declaredLength) const override;

private:
    const PlatformKit::URLSession& m_session;
    std::string m_supportFolder;
};

}  // namespace DorvaleCore
