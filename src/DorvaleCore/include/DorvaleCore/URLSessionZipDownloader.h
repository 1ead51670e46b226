#pragma once

#include "DorvaleCore/FennexZipDownloading.h"

#include "PlatformKit/URLSession.h"

namespace DorvaleCore {

/// Zips over the URL session: a plain GET with the session's default time-outs.
class URLSessionZipDownloader final : public FennexZipDownloading {
public:
    /// The session must outlive the downloader.
    explicit URLSessionZipDownloader(const PlatformKit::URLSession& session = PlatformKit::URLSession::shared())
        : m_session(session)
    {
    }

    [[nodiscard]] PlatformKit::DownloadResponse download(const std::string& url, std::stop_token stop) const override;

private:
    const PlatformKit::URLSession& m_session;
};

}  // namespace DorvaleCore
