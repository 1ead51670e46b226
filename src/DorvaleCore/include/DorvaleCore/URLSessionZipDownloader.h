#pragma once

#include "DorvaleCore/FennexZipDownloading.h"

#include "PlatformKit/URLSession.h"

namespace DorvaleCore {

/// Zips over the URL session: a plain GET with the session's default time-outs.
class URLSessionZipDownloader final : public FennexZipDownloading {
public:
    /// The session must outlive the downloader.
    explicit URLSessionZipDownloader(const PlatformKit::URLSession& session = PlatformKit::URLSession::shared())
        : m_session(session) {}
    URLSessionZipDownloader(const URLSessionZipDownloader&) = delete;
    URLSessionZipDownloader& operator=(const URLSessionZipDownloader&) = delete;

    [[nodiscard]] PlatformKit::DownloadResponse download(const std::string& url) const override;

private:
    const PlatformKit::URLSession& m_session;
};

}  // namespace DorvaleCore
