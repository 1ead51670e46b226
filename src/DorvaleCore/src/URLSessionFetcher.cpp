/*
 * Fetches several URLs in one session call, giving each request the same time limit and feed size
 * cap. Requests are built one per URL in input order, so a repeated URL is requested again.
 */
#include "DorvaleCore/URLSessionFetcher.h"

#include "VarnCoreKit/DownloadBounds.h"

using namespace DorvaleCore;

std::vector<PlatformKit::DataResult>
NativeFennexReceive::URLSessionFetcher::dataAll(const std::vector<std::string>& urls) const
{
    std::vector<PlatformKit::URLRequest> requests;
    requests.reserve(urls.size());
    for (const std::string& url : urls) {
        PlatformKit::URLRequest request;
        request.url = url;
        request.timeout = timeoutSeconds;
        request.resourceTimeout = timeoutSeconds;
        request.maximumBodyBytes = VarnCoreKit::DownloadBounds::maximumFeedBytes;
        requests.push_back(std::move(request));
    }
    return m_session.dataAll(requests);
}
