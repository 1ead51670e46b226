/*
 * Carries out one HTTP exchange per call with libcurl, blocking the calling thread. send first
 * checks the URL and the stop token, then builds a fresh handle, sets its options and runs the
 * transfer, during which libcurl calls back to append the body and to look at the stop token.
 * Calls share only the one-time libcurl setup. Refusals, cancellation and libcurl errors come out
 * as StoreTransportError, while an HTTP error status is an ordinary response.
 */
#include "DeviceSignInKit/CurlStoreHTTPClient.h"

#include "StoreURL.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

using namespace DeviceSignInKit;

namespace {

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

void initializeCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// libcurl callbacks must not let exceptions through: they only append and check.
std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* userData)
{
    static_cast<std::string*>(userData)->append(data, size * count);
    // Any other count would make libcurl fail the transfer with a write error.
    return size * count;
}

int checkStop(void* userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A non-zero answer aborts the transfer with CURLE_ABORTED_BY_CALLBACK.
    return static_cast<const std::stop_token*>(userData)->stop_requested() ? 1 : 0;
}

void require(CURLcode code)
{
    if (code != CURLE_OK) {
        throw StoreTransportError(curl_easy_strerror(code));
    }
}

}  // namespace

StoreHTTPResponse CurlStoreHTTPClient::send(const StoreHTTPRequest& request, std::stop_token stop)
{
    if (!StoreURL::isSafeToUse(request.url)) {
        throw StoreTransportError("refusing a URL that is neither https nor plain http to this machine");
    }
    if (stop.stop_requested()) {
        throw StoreTransportError("cancelled");
    }
    initializeCurlOnce();
    const std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) {
        throw StoreTransportError("cannot start an HTTP request");
    }
    CURL* handle = easy.get();

    std::unique_ptr<curl_slist, HeaderListDeleter> headers;
    auto addHeader = [&](const std::string& line) {
        curl_slist* extended = curl_slist_append(headers.get(), line.c_str());
        if (extended == nullptr) {
            throw StoreTransportError("cannot build the request headers");
        }
        (void)headers.release();
        // The append returns the list's head, usually the pointer already held, so ownership is
        // released first: resetting to the same pointer would free the list. When the append
        // fails, the old list is still owned and freed.
        headers.reset(extended);
    };
    for (const auto& [name, value] : request.headers) {
        addHeader(name + ": " + value);
    }
    addHeader("Expect:");  // no 100-continue round trip for small bodies

    std::string body;
    require(curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str()));
    require(curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https"));
    // A redirect target would not have passed the URL check above, so a 3xx comes back as the
    // response.
    require(curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L));
    require(curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L));
    require(curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L));
    require(curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L));
    // Seconds become whole milliseconds: 60 gives 60000. libcurl reads 0 as no limit.
    require(curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout * 1000)));
    require(curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get()));
    require(curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, appendBody));
    require(curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body));
    // Without this, libcurl would not call checkStop at all.
    require(curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L));
    require(curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, checkStop));
    require(curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &stop));
    if (request.method == "POST") {
        require(curl_easy_setopt(handle, CURLOPT_POST, 1L));
        require(curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size())));
        // libcurl keeps this pointer without copying, so request.body must stay unchanged until
        // the transfer ends. The explicit size lets the body contain zero bytes.
        require(curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.c_str()));
    } else if (request.method != "GET") {
        require(curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str()));
    }

    require(curl_easy_perform(handle));
    long status = 0;
    require(curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status));
    return StoreHTTPResponse{.statusCode = static_cast<int>(status), .body = std::move(body)};
}
