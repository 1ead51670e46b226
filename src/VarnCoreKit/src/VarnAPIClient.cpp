#include "VarnCoreKit/VarnAPIClient.h"

#include "VarnCoreKit/APIError.h"
#include "VarnCoreKit/LibraryResponse.h"

#include "PlatformKit/Json.h"
#include "PlatformKit/Sleep.h"
#include "PlatformKit/Text.h"
#include "PlatformKit/URLError.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string_view>

using namespace VarnCoreKit;
using PlatformKit::URLError;

namespace {

constexpr const char* notHTTPText = "응답이 HTTP 가 아닙니다";
constexpr const char* bundleNotHTTPText = "번들 응답이 HTTP 가 아닙니다";
constexpr const char* timedOutText = "요청 시간 초과 — 네트워크/서버 부하 가능";
constexpr double dataRetryStep = 0.15;
constexpr double bundleRetryStep = 0.2;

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

template <class Result, class Attempt>
Result VarnAPIClient::withRetries(double step, bool timeoutIsStatus504, const std::stop_token& stop,
                                  Attempt&& attempt) const
{
    for (int number = 1;; ++number) {
        try {
            if (std::optional<Result> result = attempt(number)) {
                return std::move(*result);
            }
        } catch (const APIError&) {
            throw;
        } catch (const URLError& error) {
            if (isRetryableTransportError(error.code()) && number < m_maxAttempts) {
                waitBeforeRetry(number * step, stop);
                continue;
            }
            if (timeoutIsStatus504 && error.code() == URLError::timedOut) {
                throw APIError(504, timedOutText);
            }
            throw;
        }
        waitBeforeRetry(number * step, stop);
    }
}

std::string VarnAPIClient::encodeAssetPath(const std::string& path)
{
    return PlatformKit::URL::percentEncoded(path, "-._~!$&'()*+,;=:@/");
}

std::string VarnAPIClient::requestURL(const std::string& relativePath) const
{
    // Checked before the key is asked for: the bearer key must not cross the network in
    // the clear.
    return PlatformKit::URLSession::loadableURL(m_baseURL).appendingPath(relativePath).text();
}

PlatformKit::URLRequest VarnAPIClient::makeRequest(const std::string& url) const
{
    return PlatformKit::URLRequest{
        .url = url,
        .headers = {{"Authorization", "Bearer " + m_apiKey()}, {"Accept", "application/json"}},
        .timeout = requestTimeout,
    };
}

std::string VarnAPIClient::send(const std::string& relativePath, std::stop_token stop) const
{
    const std::string url = requestURL(relativePath);
    return withRetries<std::string>(dataRetryStep, true, stop, [&](int attempt) -> std::optional<std::string> {
        PlatformKit::DataResponse answer = m_session.data(makeRequest(url), stop);
        if (!answer.response) {
            throw APIError(-1, notHTTPText);
        }
        const int status = answer.response->statusCode;
        if (isHTTPSuccess(status)) {
            return std::move(answer.body);
        }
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
    if (hasDotSegment(path)) {
        throw URLError(URLError::badURL, "Bad URL: content asset path " + path);
    }
    return send("api/products/" + std::to_string(id) + "/content-assets/" + encodeAssetPath(path), std::move(stop));
}

std::string VarnAPIClient::productContentCss(std::stop_token stop)
{
    return PlatformKit::decodeUtf8Lossy(send("api/product-content.css", std::move(stop)));
}

void VarnAPIClient::downloadBundle(std::int64_t id, const std::string& file, std::stop_token stop)
{
    const std::string url = requestURL("api/products/" + std::to_string(id) + "/bundle");
    withRetries<bool>(bundleRetryStep, false, stop, [&](int attempt) -> std::optional<bool> {
        const PlatformKit::DownloadResponse answer = m_session.download(makeRequest(url), file, stop);
        const int status = answer.response ? answer.response->statusCode : -1;
        if (!answer.response || !isHTTPSuccess(status)) {
            std::remove(file.c_str());  // the body of a failed attempt is of no use
        }
        if (!answer.response) {
            throw APIError(-1, bundleNotHTTPText);
        }
        if (isHTTPSuccess(status)) {
            return true;
        }
        if (isRetryableStatus(status) && attempt < m_maxAttempts) {
            return std::nullopt;
        }
        throw APIError(status, "");
    });
}
