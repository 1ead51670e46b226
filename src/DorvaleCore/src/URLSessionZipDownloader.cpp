#include "DorvaleCore/URLSessionZipDownloader.h"

using namespace DorvaleCore;

PlatformKit::DownloadResponse URLSessionZipDownloader::download(const std::string& url) const
{
    PlatformKit::URLRequest request;
    request.url = url;
    return m_session.download(request);
}
