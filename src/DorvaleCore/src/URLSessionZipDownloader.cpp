#include "DorvaleCore/URLSessionZipDownloader.h"

using namespace DorvaleCore;

PlatformKit::DownloadResponse URLSessionZipDownloader::download(const std::string& url, std::stop_token stop) const
{
    return m_session.download(PlatformKit::URLRequest{.url = url}, std::move(stop));
}
