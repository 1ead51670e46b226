#include "PlatformKit/URLSession.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/URLError.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <unistd.h>

using namespace PlatformKit;

namespace {

using SteadyClock = std::chrono::steady_clock;

// How often a running transfer looks at its stop token and idle time.
constexpr int pollIntervalMilliseconds = 25;

void initializeCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Where the body goes: memory, or a file descriptor. Any received byte counts as activity.
struct Sink {
    std::string* memory = nullptr;
    int fd = -1;
    int writeError = 0;
    SteadyClock::time_point lastActivity = SteadyClock::now();
    curl_off_t lastDownloaded = 0;
    curl_off_t lastUploaded = 0;
};

size_t writeBody(char* data, size_t size, size_t count, void* context)
{
    auto* sink = static_cast<Sink*>(context);
    const size_t length = size * count;
    sink->lastActivity = SteadyClock::now();
    if (sink->memory != nullptr) {
        sink->memory->append(data, length);
        return length;
    }
    size_t written = 0;
    while (written < length) {
        const ssize_t result = ::write(sink->fd, data + written, length - written);
        if (result < 0) {
            if (errno == EINTR) {
                continue;
            }
            sink->writeError = errno;
            return 0;  // makes libcurl stop with CURLE_WRITE_ERROR
        }
        written += static_cast<size_t>(result);
    }
    return length;
}

size_t receiveHeader(char* /*data*/, size_t size, size_t count, void* context)
{
    static_cast<Sink*>(context)->lastActivity = SteadyClock::now();
    return size * count;
}

int progress(void* context, curl_off_t /*dltotal*/, curl_off_t dlnow, curl_off_t /*ultotal*/, curl_off_t ulnow)
{
    auto* sink = static_cast<Sink*>(context);
    if (dlnow != sink->lastDownloaded || ulnow != sink->lastUploaded) {
        sink->lastDownloaded = dlnow;
        sink->lastUploaded = ulnow;
        sink->lastActivity = SteadyClock::now();
    }
    return 0;
}

URLError mapCurlError(CURLcode code, long osErrno, const std::string& detail)
{
    const std::string text = detail.empty() ? curl_easy_strerror(code) : detail;
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return URLError(URLError::timedOut, "The request timed out.");
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return URLError(URLError::dnsLookupFailed, "A server with the specified hostname could not be found: " + text);
    case CURLE_COULDNT_CONNECT:
        if (osErrno == ENETUNREACH || osErrno == ENETDOWN) {
            return URLError(URLError::notConnectedToInternet, "The Internet connection appears to be offline.");
        }
        return URLError(URLError::cannotConnectToHost, "Could not connect to the server: " + text);
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return URLError(URLError::networkConnectionLost, "The network connection was lost: " + text);
    case CURLE_URL_MALFORMAT:
        return URLError(URLError::badURL, "Bad URL: " + text);
    case CURLE_UNSUPPORTED_PROTOCOL:
        return URLError(URLError::unsupportedURL, "Unsupported URL: " + text);
    case CURLE_TOO_MANY_REDIRECTS:
        return URLError(URLError::httpTooManyRedirects, "Too many HTTP redirects.");
    case CURLE_WEIRD_SERVER_REPLY:
        return URLError(URLError::badServerResponse, "The server's answer could not be read: " + text);
    case CURLE_PEER_FAILED_VERIFICATION:
        return URLError(URLError::serverCertificateUntrusted, "The server's certificate is not trusted: " + text);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
        return URLError(URLError::secureConnectionFailed, "A TLS error occurred: " + text);
    case CURLE_WRITE_ERROR:
        return URLError(URLError::cannotWriteToFile, "The download could not be written: " + text);
    default:
        return URLError(URLError::unknown, text);
    }
}

std::string temporaryFolder()
{
    const auto folder = environmentValue("TMPDIR");
    return folder && !folder->empty() ? *folder : std::string("/tmp");
}

// Runs one transfer to its end on the calling thread, watching the stop token and the
// request's idle time-out.
HTTPURLResponse perform(const URLRequest& request, double timeout, Sink& sink, std::stop_token stop)
{
    initializeCurlOnce();
    const URLParts url = URLSession::loadableURL(request.url);
    if (stop.stop_requested()) {
        throw URLError(URLError::cancelled, "cancelled");
    }

    const std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    const std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!easy || !multi) {
        throw URLError(URLError::unknown, "URL loading could not be started.");
    }
    std::unique_ptr<curl_slist, HeaderListDeleter> headers;
    auto addHeader = [&](const std::string& line) {
        curl_slist* extended = curl_slist_append(headers.get(), line.c_str());
        if (extended == nullptr) {
            throw URLError(URLError::unknown, "URL loading could not be started.");
        }
        (void)headers.release();  // the list grew in place; `extended` is its head
        headers.reset(extended);
    };
    for (const auto& [name, value] : request.headers) {
        addHeader(name + ": " + value);
    }
    const bool sendsBody = request.method == "POST"
        || (!request.body.empty() && request.method != "GET" && request.method != "HEAD");
    if (sendsBody) {
        addHeader("Expect:");  // no 100-continue round trip before the body
    }

    char errorText[CURL_ERROR_SIZE] = {};
    const auto timeoutMilliseconds = static_cast<long>(std::max(1.0, timeout * 1000.0));
    CURL* handle = easy.get();
    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    if (request.method == "GET") {
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
        curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    } else if (request.method != "POST") {
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    if (sendsBody) {
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.c_str());
    }
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    // A plain-http redirect would carry the rest of the exchange in the clear; only a
    // loopback test server may redirect to http.
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, url.isLoopbackHost() ? "http,https" : "https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, request.followsRedirects ? 1L : 0L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 16L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(handle, CURLOPT_USERAGENT, "Dorvale");
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, timeoutMilliseconds);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, receiveHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &sink);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &sink);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);

    curl_multi_add_handle(multi.get(), handle);
    const auto started = SteadyClock::now();
    sink.lastActivity = started;
    const auto idleLimit = std::chrono::duration<double>(timeout);
    int running = 1;
    while (true) {
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            curl_multi_remove_handle(multi.get(), handle);
            throw URLError(URLError::unknown, "URL loading failed.");
        }
        if (running == 0) {
            break;
        }
        if (stop.stop_requested()) {
            curl_multi_remove_handle(multi.get(), handle);
            throw URLError(URLError::cancelled, "cancelled");
        }
        const auto now = SteadyClock::now();
        const bool pastDeadline = request.resourceTimeout
            && now - started > std::chrono::duration<double>(*request.resourceTimeout);
        if (now - sink.lastActivity > idleLimit || pastDeadline) {
            curl_multi_remove_handle(multi.get(), handle);
            throw URLError(URLError::timedOut, "The request timed out.");
        }
        curl_multi_poll(multi.get(), nullptr, 0, pollIntervalMilliseconds, nullptr);
    }

    CURLcode result = CURLE_OK;
    int queued = 0;
    while (const CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
        if (message->msg == CURLMSG_DONE) {
            result = message->data.result;
        }
    }
    curl_multi_remove_handle(multi.get(), handle);
    if (result != CURLE_OK) {
        long osErrno = 0;
        curl_easy_getinfo(handle, CURLINFO_OS_ERRNO, &osErrno);
        if (result == CURLE_WRITE_ERROR && sink.writeError != 0) {
            throw URLError(URLError::cannotWriteToFile,
                           std::string("The download could not be written: ") + std::strerror(sink.writeError));
        }
        throw mapCurlError(result, osErrno, errorText);
    }

    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    char* effectiveURL = nullptr;
    curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &effectiveURL);
    return HTTPURLResponse{.statusCode = static_cast<int>(status),
                           .url = effectiveURL != nullptr ? effectiveURL : request.url};
}

}  // namespace

URLSession::URLSession(Configuration configuration) : m_configuration(configuration)
{
    initializeCurlOnce();
}

URLSession& URLSession::shared()
{
    static URLSession session;
    return session;
}

URLParts URLSession::loadableURL(std::string_view text)
{
    std::optional<URLParts> url = URLParts::parse(text);
    if (!url || !url->host || url->host->empty()) {
        throw URLError(URLError::badURL, "Bad URL: " + std::string(text));
    }
    if (url->scheme != "http" && url->scheme != "https") {
        throw URLError(URLError::unsupportedURL, "Unsupported URL: " + std::string(text));
    }
    // Keys, tokens and passwords never cross plain http to another machine.
    if (!url->isSecureOrLoopback()) {
        throw URLError(URLError::appTransportSecurityRequiresSecureConnection,
                       "A secure connection (https) is required: " + std::string(text));
    }
    return std::move(*url);
}

DataResponse URLSession::data(const URLRequest& request, std::stop_token stop) const
{
    const double timeout = std::min(request.timeout, m_configuration.timeoutLimit.value_or(request.timeout));
    DataResponse response;
    Sink sink;
    sink.memory = &response.body;
    const HTTPURLResponse http = perform(request, timeout, sink, std::move(stop));
    if (http.statusCode > 0) {
        response.response = http;
    }
    return response;
}

DownloadResponse URLSession::download(const URLRequest& request, std::stop_token stop) const
{
    const double timeout = std::min(request.timeout, m_configuration.timeoutLimit.value_or(request.timeout));
    std::string pathTemplate = temporaryFolder() + "/CFNetworkDownload_XXXXXX.tmp";
    const int fd = ::mkostemps(pathTemplate.data(), 4, O_CLOEXEC);
    if (fd < 0) {
        throw URLError(URLError::cannotCreateFile,
                       std::string("The download file could not be created: ") + std::strerror(errno));
    }
    Sink sink;
    sink.fd = fd;
    HTTPURLResponse http;
    try {
        http = perform(request, timeout, sink, std::move(stop));
    } catch (...) {
        ::close(fd);
        ::unlink(pathTemplate.c_str());
        throw;
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(pathTemplate.c_str());
        throw URLError(URLError::cannotWriteToFile,
                       std::string("The download could not be written: ") + std::strerror(error));
    }
    DownloadResponse response{.file = pathTemplate, .response = std::nullopt};
    if (http.statusCode > 0) {
        response.response = http;
    }
    return response;
}
