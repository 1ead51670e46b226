/*
 * Runs URLSession against small HTTP servers on this machine and checks what is sent, what comes
 * back and which URLError code a failure carries. A test scripts replies by method and path, sends
 * requests through data(), dataAll() or download(), and then reads what the server recorded.
 * Several tests prove that something did not happen, by finding no request at a server that must
 * not be asked. Downloads without a given name go to the fixture's own temporary folder, so an
 * empty folder shows that nothing was left behind.
 */
#include "PlatformKit/URLSession.h"

#include "PlatformKit/URLError.h"

#include "FaultInjection.h"
#include "LoopbackServer.h"
#include "PollUntil.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <sys/file.h>
#include <thread>
#include <vector>

using namespace PlatformKit;
using TestSupport::ScriptedReply;
namespace fs = std::filesystem;

namespace {

// GoogleTest builds a new fixture for each test, so scripted replies and recorded requests do not
// carry over. Members are destroyed in reverse order: first the session, then the server, then the
// home folder.
class URLSessionTest : public ::testing::Test {
protected:
    TestSupport::TempHome home;
    TestSupport::LoopbackServer server;
    URLSession session;

    void SetUp() override
    {
        // The folder must exist before a download, which otherwise fails with cannotCreateFile.
        // Being private to the test, it can be checked with is_empty without other programs' files
        // getting in the way.
        fs::create_directories(home.file("tmp"));
        home.setEnv("TMPDIR", home.file("tmp"));
    }

    /// The code of the URLError the request ends with; fails the test when it succeeds.
    [[nodiscard]] int failureCode(const URLRequest& request, std::stop_token stop = {})
    {
        return failureCode(session, request, std::move(stop));
    }

    /// The same, through another session.
    [[nodiscard]] static int failureCode(const URLSession& through, const URLRequest& request, std::stop_token stop = {})
    {
        // Only URLError is turned into a code; any other exception leaves the helper and fails the
        // test. ADD_FAILURE does not return by itself, so the 0 at the end is just a value to
        // return once the failure is recorded.
        try {
            (void)through.data(request, std::move(stop));
        } catch (const URLError& error) {
            return error.code();
        }
        ADD_FAILURE() << "loaded " << request.url;
        return 0;
    }
};

/// Connections this process holds open to the loopback port: established, or closed by the
/// server only. A client closes its end once it has read the whole answer (the server ends
/// each connection after one answer), so the count drops as each answer is taken in.
int unreadConnectionsTo(int port)
{
    int count = 0;
    // Both tables are read, because a connection to an IPv4 address made through an IPv6 socket is
    // listed in tcp6.
    for (const char* table : {"/proc/self/net/tcp", "/proc/self/net/tcp6"}) {
        std::ifstream lines(table);
        std::string line;
        std::getline(lines, line);  // the column names
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            // The tables write an endpoint as hexadecimal address and port with a colon between,
            // so the port is the text after the last colon read in base 16: "1F90" is 8080.
            const int remotePort = std::stoi(remote.substr(remote.rfind(':') + 1), nullptr, 16);
            // The kernel writes the state as a hexadecimal number: 01 is ESTABLISHED and 08 is
            // CLOSE_WAIT, where the peer has closed and this side has not yet.
            const bool established = state == "01";
            const bool closedByThePeer = state == "08";
            // Only the remote port is compared. The server's end of the same connection has this
            // port as its local one, so a connection is counted once although both ends are on
            // this machine.
            if (remotePort == port && (established || closedByThePeer))
                ++count;
        }
    }
    return count;
}

// A file that cannot be opened gives an empty string, the same as an empty file, so callers
// compare with the content they expect.
std::string fileContents(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    return bytes.str();
}

TEST_F(URLSessionTest, SendsMethodHeadersAndBody)
{
    struct Case {
        std::string method;
        std::string body;
    };
    for (const Case& c : {Case{"GET", ""}, Case{"POST", R"({"a":1})"}, Case{"POST", ""}, Case{"PUT", "put body"},
                          Case{"DELETE", ""}}) {
        SCOPED_TRACE(c.method + " " + c.body);
        server.reply(c.method, "/echo", ScriptedReply{.status = 201, .body = "answer " + c.method});
        // The server goes on recording through the whole loop, so the count before the call is
        // needed to show that this row sent exactly one request.
        const std::size_t before = server.requests().size();
        const DataResponse response = session.data(URLRequest{
            .method = c.method, .url = server.baseURL() + "/echo?x=1", .headers = {{"X-Test", "yes"}}, .body = c.body});
        EXPECT_EQ(response, (DataResponse{.body = "answer " + c.method,
                                          .response = HTTPURLResponse{201, server.baseURL() + "/echo?x=1"}}));
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), before + 1);
        const TestSupport::RecordedRequest& seen = requests.back();
        EXPECT_EQ(seen.method, c.method);
        EXPECT_EQ(seen.query, "x=1");
        // Recorded header names are looked up in lower case, whatever the case they were sent in.
        EXPECT_EQ(seen.headers.at("x-test"), "yes");
        EXPECT_EQ(seen.body, c.body);
        // libcurl may announce a body with "Expect: 100-continue" and wait for the server's
        // go-ahead; the session must not send that header.
        EXPECT_FALSE(seen.headers.contains("expect"));
    }
}

TEST_F(URLSessionTest, EveryStatusIsAResponse)
{
    // An error status is still a complete HTTP exchange, so it comes back in the response and is
    // not thrown as a URLError.
    for (const int status : {204, 404, 500, 503}) {
        SCOPED_TRACE(status);
        // A 204 answer cannot carry a body, so for that row both the script and the expectation
        // are empty.
        server.reply("GET", "/s", ScriptedReply{.status = status, .body = status == 204 ? "" : "why"});
        const DataResponse response = session.data(URLRequest{.url = server.baseURL() + "/s"});
        ASSERT_TRUE(response.response);
        EXPECT_EQ(response.response->statusCode, status);
        EXPECT_EQ(response.body, status == 204 ? "" : "why");
    }
}

TEST_F(URLSessionTest, FollowsRedirectsUnlessTheRequestSaysNot)
{
    // The redirect has a body of its own, so a session that mixed it into the final answer would
    // return "movedthere" instead of "there".
    server.reply("GET", "/from", ScriptedReply{.status = 302, .body = "moved", .headers = {{"Location", "/to"}}});
    server.reply("GET", "/to", ScriptedReply{.body = "there"});

    const DataResponse followed = session.data(URLRequest{.url = server.baseURL() + "/from"});
    // The response names the URL that finally answered, not the one that was asked.
    EXPECT_EQ(followed, (DataResponse{.body = "there", .response = HTTPURLResponse{200, server.baseURL() + "/to"}}));
    EXPECT_EQ(server.requests("/to").size(), 1u);

    const DataResponse kept = session.data(URLRequest{.url = server.baseURL() + "/from", .followsRedirects = false});
    EXPECT_EQ(kept, (DataResponse{.body = "moved", .response = HTTPURLResponse{302, server.baseURL() + "/from"}}));
    EXPECT_EQ(server.requests("/to").size(), 1u) << "the redirect target was not asked";

    const DownloadResponse downloaded = session.download(URLRequest{.url = server.baseURL() + "/from"});
    EXPECT_EQ(fileContents(downloaded.file), "there") << "the redirect's own body is not kept";
    // The file of a successful download is left to the caller, who has to delete it.
    fs::remove(downloaded.file);
}

TEST_F(URLSessionTest, JudgesEveryRedirectLikeARequest)
{
    const std::string port = std::to_string(server.port());
    struct Case {
        std::string location;
        int code;
    };
    // The first two rows leave loopback for another host over plain http. The ftp row stays on
    // loopback, so its scheme alone gets it refused, with a different code from the file row.
    const Case cases[] = {
        // From this machine on to another one over plain http: the exchange ends here.
        {"http://store.example/library", URLError::appTransportSecurityRequiresSecureConnection},
        {"http://10.0.0.8:" + port + "/library", URLError::appTransportSecurityRequiresSecureConnection},
        {"ftp://127.0.0.1:" + port + "/x", URLError::unsupportedURL},
        {"file:///etc/passwd", URLError::badURL},
        // Allowed, so followed: the plain-http test server cannot answer a TLS hello.
        {"https://127.0.0.1:" + port + "/x", URLError::secureConnectionFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        // Scripting /hop again replaces the reply of the row before.
        server.reply("GET", "/hop", ScriptedReply{.status = 302, .headers = {{"Location", c.location}}});
        // The idle limit outlasts the test server's own 5 s read limit, so the server ends
        // the TLS attempt it cannot answer, however slowly the machine runs.
        EXPECT_EQ(failureCode(URLRequest{.url = server.baseURL() + "/hop", .timeout = 60}), c.code);
    }
}

TEST_F(URLSessionTest, CredentialsGoToTheFirstOriginOnly)
{
    // A second server listens on another port, which makes it another origin although the host is
    // the same.
    TestSupport::LoopbackServer other;
    other.reply("GET", "/asset", ScriptedReply{.body = "elsewhere"});
    server.reply("GET", "/here", ScriptedReply{.status = 302, .headers = {{"Location", "/mine"}}});
    server.reply("GET", "/mine", ScriptedReply{.body = "mine"});
    server.reply("GET", "/away", ScriptedReply{.status = 307, .headers = {{"Location", other.baseURL() + "/asset"}}});
    // "cookie" is in lower case and "Authorization" is not, and both must be dropped when the
    // origin changes, so the match cannot depend on one spelling. X-Other shows that ordinary
    // headers do travel on.
    const std::vector<std::pair<std::string, std::string>> headers = {
        {"Authorization", "Bearer secret"}, {"cookie", "session=1"}, {"X-Other", "kept"}};

    EXPECT_EQ(session.data(URLRequest{.url = server.baseURL() + "/here", .headers = headers}).body, "mine");
    EXPECT_EQ(session.data(URLRequest{.url = server.baseURL() + "/away", .headers = headers}).body, "elsewhere");

    const auto same = server.requests("/mine");
    // front() on an empty vector is undefined, so the count has to be asserted first.
    ASSERT_EQ(same.size(), 1u);
    EXPECT_EQ(same.front().headers.at("authorization"), "Bearer secret");
    EXPECT_EQ(same.front().headers.at("cookie"), "session=1");
    const auto away = other.requests("/asset");
    ASSERT_EQ(away.size(), 1u);
    EXPECT_FALSE(away.front().headers.contains("authorization"));
    EXPECT_FALSE(away.front().headers.contains("cookie"));
    EXPECT_EQ(away.front().headers.at("x-other"), "kept");
}

TEST_F(URLSessionTest, RedirectsKeepOrChangeMethodAndBody)
{
    struct Case {
        std::string method;
        int status;
        std::string sentMethod;
        std::string sentBody;
    };
    // 301, 302 and 303 turn a POST into a GET without a body. A PUT becomes a GET only on 303 and
    // is repeated unchanged on 302. 307 and 308 repeat both method and body.
    const Case cases[] = {
        {"POST", 301, "GET", ""},     {"POST", 302, "GET", ""},         {"POST", 303, "GET", ""},
        {"PUT", 303, "GET", ""},      {"POST", 307, "POST", "payload"}, {"PUT", 308, "PUT", "payload"},
        {"PUT", 302, "PUT", "payload"},
    };
    // /to answers each method used here, so a redirect sent with the wrong method shows up in the
    // comparison of seen.method and not as a missing reply.
    for (const std::string method : {"GET", "POST", "PUT"}) {
        server.reply(method, "/to", ScriptedReply{.body = "to"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method + " " + std::to_string(c.status));
        server.reply(c.method, "/from", ScriptedReply{.status = c.status, .headers = {{"Location", "/to"}}});
        EXPECT_EQ(session.data(URLRequest{.method = c.method, .url = server.baseURL() + "/from", .body = "payload"}).body,
                  "to");
        // Requests to /to pile up over the rows; the last one belongs to this row.
        const TestSupport::RecordedRequest seen = server.requests("/to").back();
        EXPECT_EQ(seen.method, c.sentMethod);
        EXPECT_EQ(seen.body, c.sentBody);
    }
}

TEST_F(URLSessionTest, ARequestBodyNeverGoesToAnotherOrigin)
{
    TestSupport::LoopbackServer other;  // another port: another origin
    for (const std::string method : {"GET", "POST", "PUT"}) {
        other.reply(method, "/catch", ScriptedReply{.body = "elsewhere"});
        server.reply(method, "/to", ScriptedReply{.body = "to"});
    }
    struct Case {
        std::string method;
        int status;
        bool crossOrigin;
        std::string expectedBody;  ///< empty: the exchange fails before the redirect is sent
    };
    // What counts is whether the body would have to be sent again. 307 and 308 repeat it, so they
    // fail across origins and work within one; 303 drops it, so the redirect may cross.
    const Case cases[] = {
        {"POST", 307, true, ""},        {"POST", 308, true, ""},  {"PUT", 307, true, ""},
        {"POST", 303, true, "elsewhere"},  // becomes a GET without a body
        {"POST", 307, false, "to"},      {"PUT", 308, false, "to"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method + " " + std::to_string(c.status) + (c.crossOrigin ? " elsewhere" : " same origin"));
        const std::string target = c.crossOrigin ? other.baseURL() + "/catch" : "/to";
        server.reply(c.method, "/from", ScriptedReply{.status = c.status, .headers = {{"Location", target}}});
        // Requests at both possible targets are counted, so a request sent on to either of them
        // would change the sum.
        const std::size_t seenBefore = other.requests().size() + server.requests("/to").size();
        const URLRequest request{.method = c.method, .url = server.baseURL() + "/from", .body = "secret"};
        if (c.expectedBody.empty()) {
            // The redirect is reported as a bad answer of the server; it is not followed with the
            // body quietly left out.
            EXPECT_EQ(failureCode(request), URLError::badServerResponse);
            EXPECT_EQ(other.requests().size() + server.requests("/to").size(), seenBefore) << "nothing was sent on";
            continue;
        }
        EXPECT_EQ(session.data(request).body, c.expectedBody);
        const TestSupport::RecordedRequest seen = c.crossOrigin ? other.requests().back() : server.requests("/to").back();
        // Across origins the method has become GET and the body must be gone; within the origin
        // the same bytes arrive again.
        EXPECT_EQ(seen.body, c.crossOrigin ? "" : "secret");
    }
}

TEST_F(URLSessionTest, ABodyPastItsBoundEndsTheRequestAndLeavesNoFile)
{
    server.reply("GET", "/ten", ScriptedReply{.body = std::string(10, 'x')});
    server.reply("GET", "/big", ScriptedReply{.body = std::string(200000, 'x')});
    // The bound is inclusive: ten bytes pass with a maximum of 10 and fail with a maximum of 9.
    EXPECT_EQ(session.data(URLRequest{.url = server.baseURL() + "/ten", .maximumBodyBytes = 10}).body.size(), 10u);
    EXPECT_EQ(failureCode(URLRequest{.url = server.baseURL() + "/ten", .maximumBodyBytes = 9}),
              URLError::dataLengthExceedsMaximum);
    // failureCode goes through data(), which returns the body in memory, so the download is
    // written out here to see what happens to its file. 200000 bytes against a bound of 1000 end
    // the transfer part of the way.
    try {
        (void)session.download(URLRequest{.url = server.baseURL() + "/big", .maximumBodyBytes = 1000});
        ADD_FAILURE() << "downloaded past the bound";
    } catch (const URLError& error) {
        EXPECT_EQ(error.code(), URLError::dataLengthExceedsMaximum);
    }
    EXPECT_TRUE(fs::is_empty(home.file("tmp"))) << "the partial file is gone";
}

TEST_F(URLSessionTest, RedirectLimitsCoverTheWholeExchange)
{
    server.reply("GET", "/loop", ScriptedReply{.status = 302, .headers = {{"Location", "/loop"}}});
    EXPECT_EQ(failureCode(URLRequest{.url = server.baseURL() + "/loop"}), URLError::httpTooManyRedirects);
    // The limit counts redirects, not requests, so one more request than the 16 allowed redirects
    // reaches the server.
    EXPECT_EQ(server.requests("/loop").size(), 17u) << "the first request and 16 redirects";

    // Each hop alone is within the limit; the three together are not.
    const auto hop = [](const char* next) {
        return ScriptedReply{.status = 302, .headers = {{"Location", next}}, .delay = std::chrono::milliseconds(150)};
    };
    server.reply("GET", "/a", hop("/b"));
    server.reply("GET", "/b", hop("/c"));
    server.reply("GET", "/c", ScriptedReply{.body = "late", .delay = std::chrono::milliseconds(150)});
    // Three delays of 150 ms add up to 450 ms, past the 0.3 s allowed for the whole exchange. A
    // clock restarted at each redirect would never see more than about 150 ms and would let "late"
    // through.
    EXPECT_EQ(failureCode(URLRequest{.url = server.baseURL() + "/a", .resourceTimeout = 0.3}), URLError::timedOut);
}

TEST_F(URLSessionTest, AnOptionLibcurlRefusesFailsTheRequestBeforeItIsSent)
{
    server.reply("GET", "/x", ScriptedReply{.body = "x"});
    // These options set the parsed URL, the TLS checks, the permitted protocols, and the handling
    // of redirects and proxies. If a refusal were ignored, the transfer would run without the
    // setting, so it must fail instead.
    for (const CURLoption option : {CURLOPT_CURLU, CURLOPT_SSL_VERIFYPEER, CURLOPT_SSL_VERIFYHOST, CURLOPT_PROTOCOLS_STR,
                                    CURLOPT_FOLLOWLOCATION, CURLOPT_NOPROXY}) {
        SCOPED_TRACE(static_cast<int>(option));
        // The fault lasts as long as this object, one turn of the loop, so the request after the
        // loop runs without it.
        const FaultInjection::FailingCurlOption failing(option);
        EXPECT_EQ(failureCode(URLRequest{.url = server.baseURL() + "/x"}), URLError::unknown);
    }
    EXPECT_TRUE(server.requests("/x").empty());
    EXPECT_EQ(session.data(URLRequest{.url = server.baseURL() + "/x"}).body, "x");
}

TEST_F(URLSessionTest, RefusesWhatItMayNotLoadBeforeConnecting)
{
    struct Case {
        std::string url;
        int code;
    };
    // The last row is a name that merely begins like the loopback address, so comparing a prefix
    // of the host would wrongly let it through.
    const Case cases[] = {
        {"not a url", URLError::badURL},
        {"http://", URLError::badURL},
        {"file:///etc/passwd", URLError::badURL},
        {"ftp://127.0.0.1/x", URLError::unsupportedURL},
        {"javascript:alert(1)", URLError::badURL},
        {"http://store.example/api", URLError::appTransportSecurityRequiresSecureConnection},
        {"http://10.0.0.8:8080/api", URLError::appTransportSecurityRequiresSecureConnection},
        {"http://[2001:db8::1]/api", URLError::appTransportSecurityRequiresSecureConnection},
        {"http://127.0.0.1.example/api", URLError::appTransportSecurityRequiresSecureConnection},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(failureCode(URLRequest{.url = c.url}), c.code);
        // loadableURL makes the same judgement without a transfer, so each URL must be refused
        // there with the same code as in data().
        try {
            (void)URLSession::loadableURL(c.url);
            ADD_FAILURE() << "loadable";
        } catch (const URLError& error) {
            EXPECT_EQ(error.code(), c.code);
        }
    }
    EXPECT_EQ(URLSession::loadableURL("https://store.example/api").host(), "store.example");
    EXPECT_EQ(URLSession::loadableURL("http://localhost:8080").port(), 8080);
}

TEST_F(URLSessionTest, LoadsTheHostItJudged)
{
    // Other spellings of 127.0.0.1 are judged as the address the transfer connects to.
    server.reply("GET", "/x", ScriptedReply{.body = "here"});
    const std::string port = std::to_string(server.port());
    for (const std::string& url : {"http://2130706433:" + port + "/x", "http://0x7f.1:" + port + "/x",
                                   "http://localhost:" + port + "/x"}) {
        SCOPED_TRACE(url);
        EXPECT_EQ(session.data(URLRequest{.url = url}).body, "here");
    }
    EXPECT_EQ(server.requests("/x").size(), 3u);
}

TEST_F(URLSessionTest, PlainHttpNeverGoesThroughAProxy)
{
    TestSupport::LoopbackServer proxy;
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) {
        home.setEnv(name, proxy.baseURL());
    }
    // An exemption for loopback inherited from the environment would keep requests away from the
    // proxy, and the test would pass without showing anything. Clearing both spellings rules that
    // out.
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        home.setEnv(name, std::nullopt);
    }
    // The redirect puts two requests through the session, so the hop after it is checked for the
    // proxy as well as the first request.
    server.reply("GET", "/start", ScriptedReply{.status = 302, .headers = {{"Location", "/library"}}});
    server.reply("GET", "/library", ScriptedReply{.body = "mine"});

    const DataResponse response = session.data(
        URLRequest{.url = server.baseURL() + "/start", .headers = {{"Authorization", "Bearer secret"}}});
    EXPECT_EQ(response.body, "mine");
    const auto seen = server.requests("/library");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen.front().headers.at("authorization"), "Bearer secret");
    // GoogleTest evaluates the streamed message only when the check fails, so front() is called
    // only on a list that is not empty.
    EXPECT_TRUE(proxy.requests().empty()) << "the proxy saw " << proxy.requests().front().path;
}

TEST_F(URLSessionTest, TransportFailuresCarryTheirCodes)
{
    // Nothing listens on port 1; a TLS hello to the plain-http test server fails the
    // handshake instead of falling back to plain http.
    EXPECT_EQ(failureCode(URLRequest{.url = "http://127.0.0.1:1/x"}), URLError::cannotConnectToHost);
    EXPECT_EQ(failureCode(URLRequest{.url = "https://127.0.0.1:" + std::to_string(server.port()) + "/x"}),
              URLError::secureConnectionFailed);
}

TEST_F(URLSessionTest, IdleAndWholeExchangeTimeOuts)
{
    // The server never answers, so only a time-out ends the wait; each one of 0.1 s must
    // end it long before the idle time-out of a minute would, however busy the machine.
    server.reply("GET", "/slow", ScriptedReply{.body = "late", .delay = TestSupport::neverAnswers});
    // The session's limit caps what a request asks for: the 60 s in the last row are cut to 0.1 s.
    const URLSession capped(URLSession::Configuration{.timeoutLimit = 0.1});
    struct Case {
        const char* name;
        // A reference, so both sessions have to outlive the table; capped is therefore a named
        // local and not a temporary in its row.
        const URLSession& session;
        URLRequest request;
    };
    const Case cases[] = {
        {"idle", session, URLRequest{.url = server.baseURL() + "/slow", .timeout = 0.1}},
        {"whole exchange", session, URLRequest{.url = server.baseURL() + "/slow", .timeout = 60, .resourceTimeout = 0.1}},
        {"idle capped by the session", capped, URLRequest{.url = server.baseURL() + "/slow", .timeout = 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(failureCode(c.session, c.request), URLError::timedOut);
        // 30 s lies between the 0.1 s limit under test and the 60 s idle limit of two of the rows,
        // so it tells which one ended the wait.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    }
}

TEST_F(URLSessionTest, StopRequestCancels)
{
    // The server never answers: the request ends cancelled only if the stop ended it, and
    // timed out if it did not.
    server.reply("GET", "/slow", ScriptedReply{.delay = TestSupport::neverAnswers});
    std::stop_source stopper;
    // The stop waits until the server has recorded the request, so it hits a transfer in progress
    // and not one that has yet to start. The thread is declared after stopper, so it is joined
    // before stopper is destroyed.
    std::jthread canceller([&] {
        while (server.requests("/slow").empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        stopper.request_stop();
    });
    EXPECT_EQ(failureCode(URLRequest{.url = server.baseURL() + "/slow", .timeout = 30}, stopper.get_token()),
              URLError::cancelled);

    std::stop_source stopped;
    stopped.request_stop();
    // /other has no scripted reply and needs none, because the stop is already requested and
    // nothing may be sent.
    EXPECT_EQ(failureCode(URLRequest{.url = server.baseURL() + "/other"}, stopped.get_token()), URLError::cancelled);
    EXPECT_TRUE(server.requests("/other").empty()) << "a request stopped before it starts is not sent";
}

// The URLError code a batch result failed with; 0 when it has a response.
int batchFailureCode(const DataResult& result)
{
    // value() throws the failure a result holds. Another exception type is not caught here and
    // fails the test.
    try {
        (void)result.value();
    } catch (const URLError& error) {
        return error.code();
    }
    return 0;
}

TEST_F(URLSessionTest, BatchAnswersEachRequestInOrderAndFailsEachAlone)
{
    server.reply("GET", "/a", ScriptedReply{.body = "alpha"});
    server.reply("GET", "/gone", ScriptedReply{.status = 404, .body = "no"});
    server.reply("GET", "/from", ScriptedReply{.status = 302, .headers = {{"Location", "/a"}}});
    server.reply("GET", "/slow", ScriptedReply{.body = "late", .delay = std::chrono::milliseconds(400)});
    // The slowest request comes first and the failing ones stand between good ones, so results
    // ordered by completion, or a failure that ended the whole batch, would both show. /slow is
    // asked twice: its 400 ms reply arrives under the default limit and is too late for the limit
    // of 0.1 s.
    const std::vector<URLRequest> requests{
        URLRequest{.url = server.baseURL() + "/slow"},
        URLRequest{.url = server.baseURL() + "/a"},
        URLRequest{.url = "not a url"},
        URLRequest{.url = server.baseURL() + "/gone"},
        URLRequest{.url = "http://127.0.0.1:1/refused"},
        URLRequest{.url = server.baseURL() + "/from"},
        URLRequest{.url = "http://store.example/plain"},
        URLRequest{.url = server.baseURL() + "/slow", .timeout = 0.1},
    };
    const std::vector<DataResult> results = session.dataAll(requests);
    // The results are read by index below, which needs one for each request.
    ASSERT_EQ(results.size(), requests.size());
    const auto answered = [&](std::size_t index, int status, const std::string& body, const std::string& path) {
        SCOPED_TRACE(requests[index].url);
        // A failed ASSERT returns from this lambda only, so the remaining results are still
        // checked.
        ASSERT_TRUE(results[index].response);
        EXPECT_EQ(results[index].value(),
                  (DataResponse{.body = body, .response = HTTPURLResponse{status, server.baseURL() + path}}));
    };
    answered(0, 200, "late", "/slow");
    answered(1, 200, "alpha", "/a");
    EXPECT_EQ(batchFailureCode(results[2]), URLError::badURL);
    answered(3, 404, "no", "/gone");
    EXPECT_EQ(batchFailureCode(results[4]), URLError::cannotConnectToHost);
    // Request 5 asked for /from, but its response carries the URL of the redirect's target.
    answered(5, 200, "alpha", "/a");
    EXPECT_EQ(batchFailureCode(results[6]), URLError::appTransportSecurityRequiresSecureConnection);
    EXPECT_EQ(batchFailureCode(results[7]), URLError::timedOut);
    // An empty batch returns an empty list.
    EXPECT_TRUE(session.dataAll({}).empty());
}

TEST_F(URLSessionTest, BatchHasEveryRequestInFlightAtOnce)
{
    // Each reply waits until every request of the batch has arrived, so the batch only
    // succeeds when all of them are in flight together.
    constexpr std::size_t count = 60;
    // Atomic because the handler runs for several requests at the same time, each adding to the
    // count while others read it.
    std::atomic<std::size_t> arrived = 0;
    server.handle("GET", "/gate", [&arrived](const TestSupport::RecordedRequest& request) {
        ++arrived;
        // The wait gives up after 20 s, before the requests' own 30 s run out, so a batch that
        // holds some requests back fails with a visible "partial" and not with a time-out.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (arrived < count && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // The query holds the request's index, so each result can be matched to the request it
        // belongs to.
        return ScriptedReply{.body = arrived >= count ? request.query : "partial"};
    });
    server.reserveWorkers(count / 2);  // half of them started ahead, the rest as they come
    std::vector<URLRequest> requests;
    for (std::size_t index = 0; index < count; ++index) {
        requests.push_back(URLRequest{.url = server.baseURL() + "/gate?" + std::to_string(index), .timeout = 30});
    }
    const std::vector<DataResult> results = session.dataAll(requests);
    for (std::size_t index = 0; index < count; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(results[index].value().body, std::to_string(index));
    }
}

TEST_F(URLSessionTest, StoppingABatchCancelsWhatIsUnfinished)
{
    server.reply("GET", "/quick", ScriptedReply{.body = "done"});
    server.reply("GET", "/slow", ScriptedReply{.delay = TestSupport::neverAnswers});
    std::stop_source stopper;
    // The stop comes once all three are asked and the quick answer is read: only the two
    // slow connections are still open, however long the machine took to get there.
    std::jthread canceller([&] {
        EXPECT_TRUE(TestSupport::pollUntil([&] {
            // Two requests to /slow and one to /quick show that all three were received. Two
            // connections left show that the client has finished with the quick one, whose answer
            // is then safely in before the stop.
            return server.requests("/slow").size() == 2 && server.requests("/quick").size() == 1
                && unreadConnectionsTo(server.port()) == 2;
        }));
        // EXPECT_TRUE does not leave the thread when the poll gives up, so the stop is still
        // requested and the batch still ends.
        stopper.request_stop();
    });
    // The slow ones never answer: cancelled, not timed out, shows the stop ended them.
    const std::vector<DataResult> results = session.dataAll(
        {URLRequest{.url = server.baseURL() + "/slow", .timeout = 30}, URLRequest{.url = server.baseURL() + "/quick"},
         URLRequest{.url = server.baseURL() + "/slow", .timeout = 30}},
        stopper.get_token());
    EXPECT_EQ(batchFailureCode(results[0]), URLError::cancelled);
    // A request finished before the stop keeps its answer; the stop affects only those still
    // running.
    EXPECT_EQ(results[1].value().body, "done");
    EXPECT_EQ(batchFailureCode(results[2]), URLError::cancelled);
}

TEST_F(URLSessionTest, DownloadsToANewTemporaryFileAndLeavesNothingOnFailure)
{
    server.reply("GET", "/bundle", ScriptedReply{.status = 200, .body = std::string(100000, 'z')});
    const DownloadResponse first = session.download(URLRequest{.url = server.baseURL() + "/bundle"});
    const DownloadResponse second = session.download(URLRequest{.url = server.baseURL() + "/bundle"});
    ASSERT_TRUE(first.response);
    EXPECT_EQ(first.response->statusCode, 200);
    // Two downloads of the same URL must not share a file, or the second would overwrite the
    // first.
    EXPECT_NE(first.file, second.file);
    EXPECT_EQ(fs::path(first.file).parent_path(), fs::path(home.file("tmp")));
    EXPECT_EQ(fileContents(first.file), std::string(100000, 'z'));
    // Both files must go, because the is_empty checks further down would count them as leftovers.
    fs::remove(first.file);
    fs::remove(second.file);

    {
        // A finished download stays locked until its caller lets the response go, so a
        // sweep of leftovers cannot take it for one a killed program left.
        DownloadResponse held = session.download(URLRequest{.url = server.baseURL() + "/bundle"});
        // flock ties a lock to one opening of a file, so the probe opens the file again to act
        // like another program. LOCK_NB makes it fail at once instead of waiting for the holder.
        const auto lockable = [&] {
            const PlatformKit::UniqueFd other(::open(held.file.c_str(), O_RDONLY | O_CLOEXEC));
            return other.valid() && ::flock(other.get(), LOCK_EX | LOCK_NB) == 0;
        };
        EXPECT_FALSE(lockable());
        // Dropping the lock leaves the file in place; only the protection ends, as the successful
        // probe below shows.
        held.lock.reset();
        EXPECT_TRUE(lockable());
        fs::remove(held.file);
    }

    server.reply("GET", "/slow", ScriptedReply{.body = "late", .delay = std::chrono::milliseconds(400)});
    // The reply comes after 400 ms and the limit is 0.1 s, so this one fails during the exchange,
    // while the next is refused for its URL.
    EXPECT_THROW((void)session.download(URLRequest{.url = server.baseURL() + "/slow", .timeout = 0.1}), URLError);
    EXPECT_THROW((void)session.download(URLRequest{.url = "http://store.example/bundle"}), URLError);
    EXPECT_TRUE(fs::is_empty(home.file("tmp")));

    {
        // Whatever the body's consumer throws comes back as it was, after the transfer
        // has ended, instead of unwinding through libcurl.
        const FaultInjection::ThrowingFileWrite throwing(home.file("tmp"), "the disk went away");
        // URLError is caught first, so a write failure that had been turned into a transport error
        // is reported as such and cannot pass for the original exception in the second handler.
        try {
            (void)session.download(URLRequest{.url = server.baseURL() + "/bundle"});
            ADD_FAILURE() << "downloaded while writing failed";
        } catch (const URLError& error) {
            ADD_FAILURE() << "became a transport failure: " << error.what();
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "the disk went away");
        }
    }
    EXPECT_TRUE(fs::is_empty(home.file("tmp")));
    // The same session must still work once the fault is gone: an exception in the middle of a
    // transfer may not spoil later ones.
    const DownloadResponse after = session.download(URLRequest{.url = server.baseURL() + "/bundle"});
    EXPECT_EQ(fileContents(after.file), std::string(100000, 'z'));
    fs::remove(after.file);

    // This stays last in the test, because from here on a download without a given name has no
    // folder to go to.
    home.setEnv("TMPDIR", home.file("missing"));
    try {
        (void)session.download(URLRequest{.url = server.baseURL() + "/bundle"});
        ADD_FAILURE() << "downloaded without a temporary folder";
    } catch (const URLError& error) {
        EXPECT_EQ(error.code(), URLError::cannotCreateFile);
    }
}

TEST_F(URLSessionTest, DownloadsToAGivenNameReplacingWhatIsThereWithoutFollowingLinks)
{
    server.reply("GET", "/bundle", ScriptedReply{.status = 200, .body = "fresh"});
    const std::string file = home.file("tmp/varn-install-F-7-tool.zip");
    const std::string elsewhere = home.file("elsewhere");

    struct Case {
        std::string name;
        std::function<void()> before;
    };
    // Each before() sets up what the name holds when the download starts. The leftover text is
    // longer than "fresh", so a file written over without being cut short would keep its tail. The
    // link points to a file outside tmp, whose content is checked after the loop.
    const std::vector<Case> cases = {
        {"no file there", [] {}},
        {"a partial file there", [&] { std::ofstream(file) << "partial from a killed download, longer"; }},
        {"a link there", [&] {
             std::ofstream(elsewhere) << "not ours";
             fs::create_symlink(elsewhere, file);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        const DownloadResponse downloaded = session.download(URLRequest{.url = server.baseURL() + "/bundle"}, file);
        EXPECT_EQ(downloaded.file, file);
        // is_symlink looks at the name itself, so this shows that the link was replaced and not
        // written through.
        EXPECT_FALSE(fs::is_symlink(file));
        EXPECT_EQ(fileContents(file), "fresh");
        // perms::all keeps the nine permission bits; they must be exactly owner read and write,
        // 0600.
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
        // The name has to be free again for the next row, as create_symlink fails when something
        // is already there.
        fs::remove(file);
    }
    EXPECT_EQ(fileContents(elsewhere), "not ours") << "the link's target is untouched";

    std::ofstream(file) << "partial";
    // This URL is refused before any connection is made, yet the old partial file at the name must
    // be gone afterwards too.
    EXPECT_THROW((void)session.download(URLRequest{.url = "http://store.example/bundle"}, file), URLError);
    // symlink_status does not follow links, so even a dangling link left at the name would count
    // as existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << "a failure leaves nothing at the name";
    try {
        (void)session.download(URLRequest{.url = server.baseURL() + "/bundle"}, home.file("missing/bundle.zip"));
        ADD_FAILURE() << "downloaded into a missing folder";
    } catch (const URLError& error) {
        EXPECT_EQ(error.code(), URLError::cannotCreateFile);
    }
}

}  // namespace
