#include "PlatformKit/URLSession.h"

#include "CurlURLHandle.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/Sha256.h"
#include "PlatformKit/TemporaryDirectory.h"
#include "PlatformKit/SystemError.h"
#include "PlatformKit/Text.h"
#include "PlatformKit/URLError.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <unistd.h>

using namespace PlatformKit;

namespace {

using SteadyClock = std::chrono::steady_clock;

// How often a running transfer looks at its stop token and idle time.
constexpr int pollIntervalMilliseconds = 25;
constexpr long downloadBufferBytes = 512L * 1024;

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
// Where the body goes: memory, or a file descriptor. Any received byte counts as activity.
struct Sink {
    std::string* memory = nullptr;
    int fd = -1;
    // The digest of what goes to the file, so its reader need not read it again.
    Sha256* digest = nullptr;
    int writeError = 0;
    // Whatever the body's consumer threw; it must not unwind through libcurl.
    std::exception_ptr failure{};
    SteadyClock::time_point lastActivity = SteadyClock::now();
    curl_off_t lastDownloaded = 0;
    curl_off_t lastUploaded = 0;
    // The answer's body bound and what the running hop has kept of it so far.
    std::optional<std::int64_t> maximumBytes{};
    std::int64_t kept = 0;
    // The running hop, to tell a redirect we follow (its body is of no use) from the answer.
    CURL* easy = nullptr;
    bool followsRedirects = true;
    std::optional<bool> discardsBody{};

    void startHop()
    {
        lastActivity = SteadyClock::now();
        lastDownloaded = 0;
        lastUploaded = 0;
        kept = 0;
        discardsBody.reset();
    }

    size_t consume(const char* data, size_t length)
    {
        kept += static_cast<std::int64_t>(length);
        if (maximumBytes && kept > *maximumBytes) {
            throw URLError(URLError::dataLengthExceedsMaximum,
                           "The answer is larger than the " + std::to_string(*maximumBytes) + " bytes it may hold.");
        }
        if (memory != nullptr) {
            memory->append(data, length);
            return length;
        }
        size_t written = 0;
        while (written < length) {
            const ssize_t result = ::write(fd, data + written, length - written);
            if (result < 0) {
                if (errno == EINTR) {
                    continue;
                }
                writeError = errno;
                return CURL_WRITEFUNC_ERROR;  // libcurl stops with CURLE_WRITE_ERROR
            }
            written += static_cast<size_t>(result);
        }
        if (digest != nullptr) {
            digest->update(std::string_view(data, length));
        }
        return length;
    }
};

bool isFollowedStatus(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Whether the answer of the running or finished hop is a redirect this exchange follows.
bool isFollowedRedirect(CURL* easy, bool followsRedirects)
{
    long status = 0;
    curl_header* location = nullptr;
    return followsRedirects && curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK
        && isFollowedStatus(status) && curl_easy_header(easy, "Location", 0, CURLH_HEADER, -1, &location) == CURLHE_OK;
}

size_t writeBody(char* data, size_t size, size_t count, void* context) noexcept
{
    auto* sink = static_cast<Sink*>(context);
    const size_t length = size * count;
    sink->lastActivity = SteadyClock::now();
    try {
        if (!sink->discardsBody) {
            sink->discardsBody = isFollowedRedirect(sink->easy, sink->followsRedirects);
        }
        return *sink->discardsBody ? length : sink->consume(data, length);
    } catch (...) {
        sink->failure = std::current_exception();
        return CURL_WRITEFUNC_ERROR;
    }
}

size_t receiveHeader(char* /*data*/, size_t size, size_t count, void* context) noexcept
{
    static_cast<Sink*>(context)->lastActivity = SteadyClock::now();
    return size * count;
}

int progress(void* context, curl_off_t /*dltotal*/, curl_off_t dlnow, curl_off_t /*ultotal*/, curl_off_t ulnow) noexcept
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

// A new file "CFNetworkDownload_<6 letters>.tmp" in `folder`, under the download's
// exclusive flock from before it has that name: made nameless (O_TMPFILE), locked, then
// linked in, so a sweep of the folder never finds a running download's file unlocked.
// Where the file system makes no nameless file, it is made under its name and locked at
// once. Answers the descriptor (-1 with errno) and sets `path`.
int createLockedDownloadFile(const std::string& folder, std::string& path)
{
    if (UniqueFd nameless(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600)); nameless.valid()) {
        ::flock(nameless.get(), LOCK_EX | LOCK_NB);  // no one else can open it yet
        static thread_local std::mt19937 generator{std::random_device{}()};
        static constexpr std::string_view alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
        const std::string self = "/proc/self/fd/" + std::to_string(nameless.get());
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string letters;
            for (int i = 0; i < 6; ++i) {
                letters += alphabet[pick(generator)];
            }
            path = folder + "/CFNetworkDownload_" + letters + ".tmp";
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                return nameless.release();
            }
            if (errno != EEXIST) {
                break;
            }
        }
    }
    path = folder + "/CFNetworkDownload_XXXXXX.tmp";
    const int fd = ::mkostemps(path.data(), 4, O_CLOEXEC);
    if (fd >= 0) {
        ::flock(fd, LOCK_EX | LOCK_NB);
    }
    return fd;
}

[[noreturn]] void failToStart(const std::string& reason)
{
    throw URLError(URLError::unknown, "URL loading could not be started: " + reason);
}

// Every option is checked: one that libcurl refuses could leave verification, protocol,
// redirect or proxy rules other than ours, so the request fails before it is sent.
template <class Value>
void setOption(CURL* easy, CURLoption option, Value value)
{
    if (const CURLcode code = curl_easy_setopt(easy, option, value); code != CURLE_OK) {
        failToStart(curl_easy_strerror(code));
    }
}

struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

void appendHeader(HeaderList& list, const std::string& line)
{
    curl_slist* extended = curl_slist_append(list.get(), line.c_str());
    if (extended == nullptr) {
        failToStart("out of memory");
    }
    (void)list.release();  // the list grew in place; `extended` is its head
    list.reset(extended);
}

// Headers that identify the user go to the origin the request was made for only.
bool isCredentialHeader(const std::string& name)
{
    const std::string lowered = asciiLowercased(name);
    return lowered == "authorization" || lowered == "cookie";
}

// One request of the exchange: the first, or one redirect.
struct Hop {
    URL url;
    std::string method;
    std::string body;

    [[nodiscard]] bool sendsBody() const
    {
        return method == "POST" || (!body.empty() && method != "GET" && method != "HEAD");
    }

    // The request a redirect with `status` to `target` asks for: 303 turns all but HEAD
    // into GET, 301 and 302 turn POST into GET; the others repeat method and body.
    [[nodiscard]] Hop redirected(URL target, long status) const
    {
        const bool becomesGet = (status == 303 && method != "HEAD") || ((status == 301 || status == 302) && method == "POST");
        if (becomesGet) {
            return Hop{.url = std::move(target), .method = "GET", .body = {}};
        }
        return Hop{.url = std::move(target), .method = method, .body = body};
    }
};

// A redirect target, judged like a request; a request to another machine never goes on
// over plain http, even to this one.
URL judgedRedirect(const URL& origin, std::string_view target)
{
    URL next = URLSession::loadableURL(target);
    if (!origin.isLoopbackHost() && next.scheme() != "https") {
        throw URLError(URLError::appTransportSecurityRequiresSecureConnection,
                       "A secure connection (https) is required: " + std::string(target));
    }
    return next;
}

HeaderList headerLines(const URLRequest& request, const Hop& hop, const URL& origin)
{
    HeaderList lines;
    const bool sameOrigin = hop.url.isSameOrigin(origin);
    for (const auto& [name, value] : request.headers) {
        if (sameOrigin || !isCredentialHeader(name)) {
            appendHeader(lines, name + ": " + value);
        }
    }
    if (hop.sendsBody()) {
        appendHeader(lines, "Expect:");  // no 100-continue round trip before the body
    }
    return lines;
}

void configure(CURL* easy, const Hop& hop, curl_slist* headers, long timeoutMilliseconds, Sink& sink,
               char* errorText)
{
    curl_easy_reset(easy);
    setOption(easy, CURLOPT_CURLU, curlHandle(hop.url));
    if (hop.method == "GET") {
        setOption(easy, CURLOPT_HTTPGET, 1L);
    } else if (hop.method == "HEAD") {
        setOption(easy, CURLOPT_NOBODY, 1L);
    } else if (hop.method != "POST") {
        setOption(easy, CURLOPT_CUSTOMREQUEST, hop.method.c_str());
    }
    if (hop.sendsBody()) {
        setOption(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(hop.body.size()));
        setOption(easy, CURLOPT_POSTFIELDS, hop.body.c_str());
    }
    setOption(easy, CURLOPT_HTTPHEADER, headers);
    setOption(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    setOption(easy, CURLOPT_FOLLOWLOCATION, 0L);  // redirects are judged and followed here
    setOption(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    setOption(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (hop.url.scheme() == "http") {
        // Plain http goes to this machine only; a proxy would see the request, keys
        // included, in the clear.
        setOption(easy, CURLOPT_NOPROXY, "*");
    }
    setOption(easy, CURLOPT_NOSIGNAL, 1L);
    setOption(easy, CURLOPT_ACCEPT_ENCODING, "");
    setOption(easy, CURLOPT_USERAGENT, "Dorvale");
    setOption(easy, CURLOPT_CONNECTTIMEOUT_MS, timeoutMilliseconds);
    setOption(easy, CURLOPT_ERRORBUFFER, errorText);
    setOption(easy, CURLOPT_WRITEFUNCTION, writeBody);
    setOption(easy, CURLOPT_WRITEDATA, &sink);
    if (sink.memory == nullptr) {
        // A download to a file: larger pieces mean fewer writes and digest steps.
        setOption(easy, CURLOPT_BUFFERSIZE, downloadBufferBytes);
    }
    setOption(easy, CURLOPT_HEADERFUNCTION, receiveHeader);
    setOption(easy, CURLOPT_HEADERDATA, &sink);
    setOption(easy, CURLOPT_XFERINFOFUNCTION, progress);
    setOption(easy, CURLOPT_XFERINFODATA, &sink);
    setOption(easy, CURLOPT_NOPROGRESS, 0L);
}

// One whole exchange: the request and the redirects it follows, one hop at a time, on
// an easy handle that a multi handle drives. Many run on one multi handle at once.
class Transfer final {
public:
    Transfer(const URLRequest& request, double timeout, std::optional<double> deadline, Sink& sink)
        : m_request(request)
        , m_timeout(timeout)
        , m_deadline(deadline)
        , m_sink(sink)
    {
    }
    ~Transfer() { detach(); }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // Judges the URL and starts the first hop in `multi`. Throws URLError.
    void begin(CURLM* multi)
    {
        m_origin.emplace(URLSession::loadableURL(m_request.url));
        m_easy.reset(curl_easy_init());
        if (!m_easy) {
            failToStart("out of memory");
        }
        m_sink.easy = m_easy.get();
        m_sink.followsRedirects = m_request.followsRedirects;
        m_sink.maximumBytes = m_request.maximumBodyBytes;
        m_hop.emplace(Hop{.url = *m_origin, .method = m_request.method, .body = m_request.body});
        startHop(multi);
    }

    [[nodiscard]] CURL* easy() const { return m_easy.get(); }

    // The running hop has ended with `result`: true when the exchange is over (response()
    // holds the answer), false when it went on to a redirect. Throws the exchange's failure.
    bool hopEnded(CURLcode result)
    {
        CURLM* const multi = m_multi;
        detach();
        if (m_sink.failure) {
            std::rethrow_exception(m_sink.failure);
        }
        if (result != CURLE_OK) {
            long osErrno = 0;
            curl_easy_getinfo(m_easy.get(), CURLINFO_OS_ERRNO, &osErrno);
            if (result == CURLE_WRITE_ERROR && m_sink.writeError != 0) {
                throw URLError(URLError::cannotWriteToFile,
                               std::string("The download could not be written: ") + PlatformKit::errnoText(m_sink.writeError));
            }
            throw mapCurlError(result, osErrno, m_errorText);
        }
        long status = 0;
        curl_easy_getinfo(m_easy.get(), CURLINFO_RESPONSE_CODE, &status);
        if (!isFollowedRedirect(m_easy.get(), m_request.followsRedirects)) {
            char* effectiveURL = nullptr;
            curl_easy_getinfo(m_easy.get(), CURLINFO_EFFECTIVE_URL, &effectiveURL);
            m_response = HTTPURLResponse{.statusCode = static_cast<int>(status),
                                         .url = effectiveURL != nullptr ? effectiveURL : m_hop->url.text()};
            return true;
        }
        if (m_redirects == maximumRedirects) {
            throw URLError(URLError::httpTooManyRedirects, "Too many HTTP redirects.");
        }
        ++m_redirects;
        // libcurl resolves the Location against the hop's URL; one it cannot read is
        // handed over as it was, and judged a bad URL.
        char* target = nullptr;
        curl_easy_getinfo(m_easy.get(), CURLINFO_REDIRECT_URL, &target);
        Hop next = m_hop->redirected(judgedRedirect(*m_origin, target != nullptr ? target : ""), status);
        // A body (a password, say) is meant for the origin it was addressed to; a 307 or
        // 308 elsewhere would hand it over, and a body dropped silently would change the
        // request, so the exchange ends here.
        if (next.sendsBody() && !next.url.isSameOrigin(*m_origin)) {
            throw URLError(URLError::badServerResponse,
                           "A redirect would send the request body to another origin: " + next.url.text());
        }
        m_hop.emplace(std::move(next));
        startHop(multi);
        return false;
    }

    // Throws URLError::timedOut when the hop has been idle too long or the whole exchange
    // has run past its limit.
    void checkTime(SteadyClock::time_point now) const
    {
        const bool pastDeadline = m_deadline && now - m_started > std::chrono::duration<double>(*m_deadline);
        if (now - m_sink.lastActivity > std::chrono::duration<double>(m_timeout) || pastDeadline) {
            throw URLError(URLError::timedOut, "The request timed out.");
        }
    }

    // Takes the easy handle out of its multi handle; the transfer stops where it is.
    void detach()
    {
        if (m_multi != nullptr) {
            curl_multi_remove_handle(m_multi, m_easy.get());
            m_multi = nullptr;
        }
    }

    [[nodiscard]] const HTTPURLResponse& response() const { return m_response; }

private:
    static constexpr int maximumRedirects = 16;

    void startHop(CURLM* multi)
    {
        m_headers = headerLines(m_request, *m_hop, *m_origin);
        m_errorText[0] = '\0';
        configure(m_easy.get(), *m_hop, m_headers.get(), static_cast<long>(std::max(1.0, m_timeout * 1000.0)), m_sink,
                  m_errorText);
        m_sink.startHop();
        if (curl_multi_add_handle(multi, m_easy.get()) != CURLM_OK) {
            failToStart("the transfer could not be queued");
        }
        m_multi = multi;
    }

    const URLRequest& m_request;
    const double m_timeout;
    const std::optional<double> m_deadline;
    Sink& m_sink;
    const SteadyClock::time_point m_started = SteadyClock::now();
    std::optional<URL> m_origin{};
    std::optional<Hop> m_hop{};
    int m_redirects = 0;
    std::unique_ptr<CURL, EasyDeleter> m_easy{};
    HeaderList m_headers{};     // the running hop's; outlives its attachment
    CURLM* m_multi = nullptr;   // the multi handle the running hop is in
    HTTPURLResponse m_response{};
    char m_errorText[CURL_ERROR_SIZE] = {};  // outlives the easy handle that writes to it
};

// A transfer and how it ended: its response, or the failure it would throw.
struct Running {
    Transfer* transfer = nullptr;
    std::exception_ptr failure{};
    bool ended = false;
};

// Drives every transfer on one multi handle on the calling thread, watching the stop
// token and each transfer's time-outs, until each has its response or its failure.
void runTogether(std::vector<Running>& transfers, const std::stop_token& stop)
{
    const auto end = [](Running& running, std::exception_ptr failure) {
        running.transfer->detach();
        running.failure = std::move(failure);
        running.ended = true;
    };
    const std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    for (Running& running : transfers) {
        try {
            if (!multi) {
                failToStart("out of memory");
            }
            running.transfer->begin(multi.get());
        } catch (...) {
            end(running, std::current_exception());
        }
    }
    const auto unfinished = [&] {
        return std::any_of(transfers.begin(), transfers.end(), [](const Running& running) { return !running.ended; });
    };
    while (unfinished()) {
        if (stop.stop_requested()) {
            for (Running& running : transfers) {
                if (!running.ended) {
                    end(running, std::make_exception_ptr(URLError(URLError::cancelled, "cancelled")));
                }
            }
            break;
        }
        int active = 0;
        if (curl_multi_perform(multi.get(), &active) != CURLM_OK) {
            for (Running& running : transfers) {
                if (!running.ended) {
                    end(running, std::make_exception_ptr(URLError(URLError::unknown, "URL loading failed.")));
                }
            }
            break;
        }
        // Read all messages first: ending a hop takes its handle out of the multi handle,
        // and a redirect puts it back.
        std::vector<std::pair<CURL*, CURLcode>> done;
        int queued = 0;
        while (const CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
            if (message->msg == CURLMSG_DONE) {
                done.emplace_back(message->easy_handle, message->data.result);
            }
        }
        for (const auto& [easy, result] : done) {
            const auto found = std::find_if(transfers.begin(), transfers.end(), [easy = easy](const Running& running) {
                return !running.ended && running.transfer->easy() == easy;
            });
            if (found == transfers.end()) {
                continue;
            }
            try {
                if (found->transfer->hopEnded(result)) {
                    found->ended = true;
                }
            } catch (...) {
                end(*found, std::current_exception());
            }
        }
        const auto now = SteadyClock::now();
        for (Running& running : transfers) {
            if (running.ended) {
                continue;
            }
            try {
                running.transfer->checkTime(now);
            } catch (...) {
                end(running, std::current_exception());
            }
        }
        if (unfinished()) {
            curl_multi_poll(multi.get(), nullptr, 0, pollIntervalMilliseconds, nullptr);
        }
    }
}

// One exchange on its own: its response, or its failure thrown.
HTTPURLResponse runAlone(const URLRequest& request, double timeout, std::optional<double> deadline, Sink& sink,
                         const std::stop_token& stop)
{
    Transfer transfer(request, timeout, deadline, sink);
    std::vector<Running> transfers{Running{.transfer = &transfer}};
    runTogether(transfers, stop);
    if (transfers.front().failure) {
        std::rethrow_exception(transfers.front().failure);
    }
    return transfer.response();
}

}  // namespace

URLSession::URLSession(Configuration configuration) : m_configuration(configuration)
{
    initializeCurlOnce();
}

URLSession& URLSession::shared()
{
    static URLSession session(
        Configuration{.timeoutLimit = std::nullopt, .deadlineScale = deadlineScaleFromEnvironment()});
    return session;
}

double URLSession::deadlineScaleFromEnvironment()
{
    const std::optional<std::string> text = environmentValue(deadlineScaleVariable);
    if (!text) {
        return 1;
    }
    char* end = nullptr;
    const double scale = std::strtod(text->c_str(), &end);
    // Only ever shorter: a value that would stretch or switch off the deadlines is ignored.
    return end != text->c_str() && *end == '\0' && scale > 0 && scale <= 1 ? scale : 1;
}

std::optional<double> URLSession::deadline(const URLRequest& request) const
{
    if (!request.resourceTimeout) {
        return std::nullopt;
    }
    return *request.resourceTimeout * m_configuration.deadlineScale;
}

URL URLSession::loadableURL(std::string_view text)
{
    std::optional<URL> url = URL::parse(text);
    if (!url || url->host().empty()) {
        throw URLError(URLError::badURL, "Bad URL: " + std::string(text));
    }
    const std::string scheme = url->scheme();
    if (scheme != "http" && scheme != "https") {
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
    const HTTPURLResponse http = runAlone(request, timeout, deadline(request), sink, stop);
    if (http.statusCode > 0) {
        response.response = http;
    }
    return response;
}

const DataResponse& DataResult::value() const
{
    if (!response) {
        std::rethrow_exception(failure ? failure : std::make_exception_ptr(URLError(URLError::unknown, "no response")));
    }
    return *response;
}

std::vector<DataResult> URLSession::dataAll(const std::vector<URLRequest>& requests, std::stop_token stop) const
{
    // Sized once: the sinks point at the bodies and libcurl at the sinks.
    std::vector<std::string> bodies(requests.size());
    std::vector<Sink> sinks(requests.size());
    std::vector<std::unique_ptr<Transfer>> owned;
    std::vector<Running> transfers;
    owned.reserve(requests.size());
    transfers.reserve(requests.size());
    for (std::size_t index = 0; index < requests.size(); ++index) {
        const URLRequest& request = requests[index];
        sinks[index].memory = &bodies[index];
        owned.push_back(std::make_unique<Transfer>(
            request, std::min(request.timeout, m_configuration.timeoutLimit.value_or(request.timeout)), deadline(request),
            sinks[index]));
        transfers.push_back(Running{.transfer = owned.back().get()});
    }
    runTogether(transfers, stop);

    std::vector<DataResult> results(requests.size());
    for (std::size_t index = 0; index < requests.size(); ++index) {
        if (transfers[index].failure) {
            results[index].failure = transfers[index].failure;
            continue;
        }
        DataResponse& response = results[index].response.emplace();
        response.body = std::move(bodies[index]);
        if (const HTTPURLResponse& http = owned[index]->response(); http.statusCode > 0) {
            response.response = http;
        }
    }
    return results;
}

DownloadResponse URLSession::download(const URLRequest& request, std::stop_token stop) const
{
    return downloadInFolder(request, temporaryDirectory(), std::move(stop));
}

DownloadResponse URLSession::downloadInFolder(const URLRequest& request, const std::string& folder,
                                              std::stop_token stop) const
{
    std::string path;
    const int fd = createLockedDownloadFile(folder, path);
    if (fd < 0) {
        throw URLError(URLError::cannotCreateFile,
                       std::string("The download file could not be created: ") + PlatformKit::errnoText(errno));
    }
    return downloadInto(request, fd, path, std::move(stop));
}

DownloadResponse URLSession::download(const URLRequest& request, const std::string& file, std::stop_token stop) const
{
    // The name is known in advance, so whatever holds it now goes, and a link put there
    // (the temporary folder may be shared) is never written through.
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
        throw URLError(URLError::cannotCreateFile, "The download file could not be created: " + file + ": "
                                                       + PlatformKit::errnoText(errno));
    }
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw URLError(URLError::cannotCreateFile, "The download file could not be created: " + file + ": "
                                                       + PlatformKit::errnoText(errno));
    }
    return downloadInto(request, fd, file, std::move(stop));
}

DownloadResponse URLSession::downloadInto(const URLRequest& request, int fd, const std::string& file,
                                          std::stop_token stop) const
{
    // Taken on a new file nobody else has opened yet (or held already), so it never waits.
    ::flock(fd, LOCK_EX | LOCK_NB);
    const double timeout = std::min(request.timeout, m_configuration.timeoutLimit.value_or(request.timeout));
    Sink sink;
    sink.fd = fd;
    HTTPURLResponse http;
    std::string sha256;
    try {
        Sha256 digest;
        sink.digest = &digest;
        http = runAlone(request, timeout, deadline(request), sink, stop);
        sha256 = hexLowercase(digest.finish());
    } catch (...) {
        ::close(fd);
        ::unlink(file.c_str());
        throw;
    }
    // A second descriptor of the same open file keeps the flock once the writing one is
    // closed (whose close can still report a failed write).
    auto lock = std::make_shared<UniqueFd>(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(file.c_str());
        throw URLError(URLError::cannotWriteToFile,
                       std::string("The download could not be written: ") + PlatformKit::errnoText(error));
    }
    DownloadResponse response{.file = file, .response = std::nullopt, .sha256 = std::move(sha256)};
    if (lock->valid()) {
        response.lock = std::move(lock);
    }
    if (http.statusCode > 0) {
        response.response = http;
    }
    return response;
}
