#include "DorvaleCore/URLSessionFetcher.h"

using namespace DorvaleCore;

std::vector<PlatformKit::DataResult> NativeFennexReceive::URLSessionFetcher::data(const std::vector<std::string>& urls,
                                                                                  std::stop_token stop) const
{
    std::vector<PlatformKit::URLRequest> requests;
    requests.reserve(urls.size());
    for (const std::string& url : urls) {
        requests.push_back(PlatformKit::URLRequest{.url = url, .timeout = requestTimeout});
    }
    return m_session.dataAll(requests, std::move(stop));
}
