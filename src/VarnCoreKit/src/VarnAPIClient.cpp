/*
 * Talks to the store's HTTP API with a bearer key: small answers are returned in memory by send(),
 * bundles are written to a file by downloadBundle(). Both build their URL first and then run their
 * request inside withRetries(), which repeats passing failures with growing waits under one
 * deadline for the whole operation. The attempt callbacks judge the HTTP status, while
 * withRetries() judges transport errors. What finally fails leaves as APIError or URLError.
 */
#include "VarnCoreKit/VarnAPIClient.h"

#include "VarnCoreKit/APIError.h"
#include "VarnCoreKit/DownloadBounds.h"
#include "VarnCoreKit/LibraryResponse.h"

#include "PlatformKit/Json.h"
#include "PlatformKit/OperationDeadline.h"
#include "PlatformKit/Sleep.h"
#include "PlatformKit/Text.h"
#include "PlatformKit/URLError.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string_view>

using namespace VarnCoreKit;
using PlatformKit::URLError;

namespace {

constexpr const char* notHTTPText = "응답이 HTTP 가 아닙니다";
constexpr const char* bundleNotHTTPText = "번들 응답이 HTTP 가 아닙니다";
// Seconds, multiplied by the number of the attempt that just failed: three attempts wait 0.15 and
// then 0.3.
constexpr double dataRetryStep = 0.15;
constexpr double bundleRetryStep = 0.2;

// Gateway and availability failures that may pass by themselves. Other failing statuses, 500 among
// them, are reported on the first attempt.
bool isRetryableStatus(int status)
{
    return status == 502 || status == 503 || status == 504;
}

bool isRetryableTransportError(int code)
{
    return code == URLError::timedOut || code == URLError::cannotConnectToHost
        || code == URLError::networkConnectionLost || code == URLError::dnsLookupFailed
        || code == URLError::notConnectedToInternet;
}

// Waits between attempts; a stop request ends the wait and the operation.
void waitBeforeRetry(double seconds, const std::stop_token& stop)
{
    if (!PlatformKit::interruptibleSleep(std::chrono::duration<double>(seconds), stop)) {
        throw URLError(URLError::cancelled, "cancelled");
    }
}

// Error text for an APIError: a body that is not valid UTF-8 is dropped whole instead of being
// passed on as broken text.
std::string bodyText(const std::string& bytes)
{
    return PlatformKit::isValidUtf8(bytes) ? bytes : std::string();
}

bool isHTTPSuccess(int status)
{
    return status >= 200 && status <= 299;
}

// A "." or ".." segment would move the request, with the key, to another path of the
// store host once the URL is normalized.
bool hasDotSegment(std::string_view path)
{
    while (true) {
        const std::size_t slash = path.find('/');
        // Without a slash the count is npos, so the last segment is the whole rest. "a/../b" is
        // caught at its second segment, while "a..b" is one ordinary segment and passes.
        const std::string_view segment = path.substr(0, slash);
        if (segment == "." || segment == "..") {
            return true;
        }
        if (slash == std::string_view::npos) {
            return false;
        }
        path.remove_prefix(slash + 1);
    }
}

}  // namespace

VarnAPIClient::VarnAPIClient(std::string baseURL, PlatformKit::URLSession& session, int maxAttempts, APIKeyProvider apiKey)
    : m_baseURL(std::move(baseURL))
    , m_session(session)
    , m_maxAttempts(maxAttempts < 2 ? 1 : maxAttempts)
    , m_apiKey(std::move(apiKey))
{
}

// Runs `attempt` until it yields a value or throws. An empty result asks for another try, and
// nothing here counts those, so a callback may return it only while its attempt number is below
// m_maxAttempts. Only transport errors are counted against the limit in this loop.
template <class Result, class Attempt>
Result VarnAPIClient::withRetries(double step, bool timeoutIsStatus504, double deadline, const std::stop_token& stop,
                                  Attempt&& attempt) const
{
    // Created once, outside the loop, so attempts and waits all draw on the same time.
    const PlatformKit::OperationDeadline limit(m_session, operationDeadline(deadline, step));
    for (int number = 1;; ++number) {
        try {
            const double left = limit.remainingSeconds();
            if (left <= 0) {
                throw APIError(504, timedOutText);
            }
            if (std::optional<Result> result = attempt(number, left)) {
                return std::move(*result);
            }
        } catch (const APIError&) {
            // A judged answer or a spent deadline is final: the callbacks turn a retryable status
            // into an empty result while attempts remain.
            throw;
        } catch (const URLError& error) {
            // Tells the end of the whole operation from the timeout of one request. The first is a
            // 504 for every caller and ends the loop, the second may still be retried below.
            if (error.code() == URLError::timedOut && limit.remainingSeconds() <= 0) {
                throw APIError(504, timedOutText);
            }
            if (isRetryableTransportError(error.code()) && number < m_maxAttempts) {
                // A stop during this wait throws out of the handler and so leaves the function;
                // the handlers beside it do not catch it.
                waitBeforeRetry(number * step, stop);
                continue;
            }
            // Reached when the last attempt timed out with operation time left: send() reports
            // that as status 504, a bundle download passes the URLError on.
            if (timeoutIsStatus504 && error.code() == URLError::timedOut) {
                throw APIError(504, timedOutText);
            }
            throw;
        }
        waitBeforeRetry(number * step, stop);
    }
}

double VarnAPIClient::operationDeadline(double deadline, double step) const
{
    // The waits come after every attempt but the last: step × (1 + 2 + … + (n − 1)).
    const double attempts = m_maxAttempts;
    const double waits = step * attempts * (attempts - 1) / 2;
    // The given deadline is raised where it would not leave room for every attempt at its full
    // timeout plus the waits. With three attempts and a step of 0.2 the waits are 0.2 × 3 × 2 / 2
    // = 0.6 seconds, that is 0.2 + 0.4.
    return std::max(deadline, attempts * (requestTimeout + attemptSetUpSeconds) + waits);
}

std::string VarnAPIClient::encodeAssetPath(const std::string& path)
{
    // The slash is among the listed characters, so a nested path keeps its segments. "?" and "#"
    // are not, since they would end the path and start a query or a fragment.
    return PlatformKit::URL::percentEncoded(path, "-._~!$&'()*+,;=:@/");
}

std::string VarnAPIClient::requestURL(const std::string& relativePath) const
{
    // Checked before the key is asked for: the bearer key must not cross the network in
    // the clear.
    return PlatformKit::URLSession::loadableURL(m_baseURL).appendingPath(relativePath).text();
}

// Built anew for each attempt: the key provider is asked every time, and the resource timeout
// shrinks to what the operation has left, while the request timeout stays the same.
PlatformKit::URLRequest VarnAPIClient::makeRequest(const std::string& url, double remainingSeconds,
                                                   std::int64_t maximumBytes) const
{
    return PlatformKit::URLRequest{
        .url = url,
        .headers = {{"Authorization", "Bearer " + m_apiKey()}, {"Accept", "application/json"}},
        .timeout = requestTimeout,
        .resourceTimeout = remainingSeconds,
        .maximumBodyBytes = maximumBytes,
    };
}

std::string VarnAPIClient::send(const std::string& relativePath, std::stop_token stop) const
{
    const std::string url = requestURL(relativePath);
    return withRetries<std::string>(dataRetryStep, true, dataDeadline, stop,
                                    [&](int attempt, double left) -> std::optional<std::string> {
        PlatformKit::DataResponse answer = m_session.data(makeRequest(url, left, maximumAnswerBytes), stop);
        if (!answer.response) {
            throw APIError(-1, notHTTPText);
        }
        const int status = answer.response->statusCode;
        if (isHTTPSuccess(status)) {
            return std::move(answer.body);
        }
        // On the last attempt a retryable status falls through, so the caller gets the real status
        // and body.
        if (isRetryableStatus(status) && attempt < m_maxAttempts) {
            return std::nullopt;
        }
        throw APIError(status, bodyText(answer.body));
    });
}

std::vector<LibraryItem> VarnAPIClient::library(std::stop_token stop)
{
    return LibraryResponse::fromJson(PlatformKit::parseJson(send("api/library", std::move(stop)))).items;
}

ProductDetailResponse VarnAPIClient::productDetail(std::int64_t id, std::stop_token stop)
{
    const std::string body = send("api/products/" + std::to_string(id) + "/detail", std::move(stop));
    return ProductDetailResponse::fromJson(PlatformKit::parseJson(body));
}

std::string VarnAPIClient::contentAsset(std::int64_t id, const std::string& path, std::stop_token stop)
{
    // Has to be checked here, because encodeAssetPath() leaves dots and slashes as they are.
    if (hasDotSegment(path)) {
        throw URLError(URLError::badURL, "Bad URL: content asset path " + path);
    }
    return send("api/products/" + std::to_string(id) + "/content-assets/" + encodeAssetPath(path), std::move(stop));
}

std::string VarnAPIClient::productContentCss(std::stop_token stop)
{
    // Invalid bytes in the style sheet are replaced, so they do not fail the call.
    return PlatformKit::decodeUtf8Lossy(send("api/product-content.css", std::move(stop)));
}

void VarnAPIClient::downloadBundle(std::int64_t id, const std::string& file, std::stop_token stop)
{
    // No size is known here, so the bounds are those DownloadBounds gives without one, and the
    // digest is dropped.
    downloadBundle(id, file, std::nullopt, std::move(stop));
}

// Returns the SHA-256 the session reports for the successful attempt. Every attempt writes to the
// same `file`, and the declared size sets both the byte limit and the deadline.
std::optional<std::string> VarnAPIClient::downloadBundle(std::int64_t id, const std::string& file,
                                                         std::optional<std::int64_t> declaredSize, std::stop_token stop)
{
    const std::string url = requestURL("api/products/" + std::to_string(id) + "/bundle");
    std::string digest;
    const std::int64_t maximumBytes = DownloadBounds::maximumBytes(declaredSize);
    withRetries<bool>(bundleRetryStep, false, DownloadBounds::deadlineSeconds(declaredSize), stop,
                      [&](int attempt, double left) -> std::optional<bool> {
        PlatformKit::DownloadResponse answer;
        try {
            answer = m_session.download(makeRequest(url, left, maximumBytes), file, stop);
        } catch (const URLError& error) {
            if (error.code() == URLError::dataLengthExceedsMaximum && declaredSize) {
                // Only the message changes. The code is kept, and as it is not a retryable one,
                // withRetries() ends at once.
                throw URLError(error.code(), "The bundle runs past the " + std::to_string(*declaredSize)
                                                 + " bytes the catalogue gives for it.");
            }
            throw;
        }
        const int status = answer.response ? answer.response->statusCode : -1;
        if (!answer.response || !isHTTPSuccess(status)) {
            std::remove(file.c_str());  // the body of a failed attempt is of no use
        }
        if (!answer.response) {
            throw APIError(-1, bundleNotHTTPText);
        }
        if (isHTTPSuccess(status)) {
            digest = std::move(answer.sha256);
            return true;
        }
        if (isRetryableStatus(status) && attempt < m_maxAttempts) {
            return std::nullopt;
        }
        // The body went to the file that was just removed, so there is no text to pass on.
        throw APIError(status, "");
    });
    return digest;
}
