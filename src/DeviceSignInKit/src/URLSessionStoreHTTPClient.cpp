/*
 * Sends a store request through the platform's URL session, after refusing a URL that does not
 * parse or is neither https nor loopback. The session's URLError becomes StoreTransportError with
 * the same text; other exceptions pass through unchanged.
 */
#include "DeviceSignInKit/URLSessionStoreHTTPClient.h"

#include "PlatformKit/URLError.h"
#include "PlatformKit/URL.h"

#include <utility>

using namespace DeviceSignInKit;

URLSessionStoreHTTPClient::URLSessionStoreHTTPClient(PlatformKit::URLSession& session) : m_session(session) {}

StoreHTTPResponse URLSessionStoreHTTPClient::send(const StoreHTTPRequest& request, std::stop_token stop)
{
    const std::optional<PlatformKit::URL> url = PlatformKit::URL::parse(request.url);
    if (!url || !url->isSecureOrLoopback()) {
        throw StoreTransportError("refusing a URL that is neither https nor plain http to this machine");
    }
    try {
        // Redirects stay off because their target would not have passed the check above.
        PlatformKit::DataResponse answer = m_session.data(
            PlatformKit::URLRequest{
                .method = request.method,
                .url = request.url,
                .headers = request.headers,
                .body = request.body,
                .timeout = request.timeout,
                .resourceTimeout = request.timeout,
                .followsRedirects = false,
                .maximumBodyBytes = signInAnswerMaximumBytes,
            },
            std::move(stop));
        // An answer without response details gets status 0, which the sign-in treats as a refusal,
        // being neither 200 nor 202.
        return StoreHTTPResponse{.statusCode = answer.response ? answer.response->statusCode : 0,
                                 .body = std::move(answer.body)};
    } catch (const PlatformKit::URLError& error) {
        throw StoreTransportError(error.what());
    }
}
