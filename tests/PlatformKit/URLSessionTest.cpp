#include "PlatformKit/URLSession.h"

#include "PlatformKit/URLError.h"

#include "LoopbackServer.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using namespace PlatformKit;
using TestSupport::ScriptedReply;
namespace fs = std::filesystem;

namespace {

class URLSessionTest : public ::testing::Test {
protected:
    TestSupport::TempHome home;
    TestSupport::LoopbackServer server;
    URLSession session;

    void SetUp() override
    {
        fs::create_directories(home.file("tmp"));
        home.setEnv("TMPDIR", home.file("tmp"));
    }

    /// The code of the URLError the request ends with; fails the test when it succeeds.
    [[nodiscard]] int failureCode(const URLRequest& request, std::stop_token stop = {})
    {
        try {
            (void)session.data(request, std::move(stop));
        } catch (const URLError& error) {
            return error.code();
        }
        ADD_FAILURE() << "loaded " << request.url;
        return 0;
    }
};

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
        EXPECT_EQ(seen.headers.at("x-test"), "yes");
        EXPECT_EQ(seen.body, c.body);
        EXPECT_FALSE(seen.headers.contains("expect"));
    }
}

TEST_F(URLSessionTest, EveryStatusIsAResponse)
{
    for (const int status : {204, 404, 500, 503}) {
        SCOPED_TRACE(status);
        server.reply("GET", "/s", ScriptedReply{.status = status, .body = status == 204 ? "" : "why"});
        const DataResponse response = session.data(URLRequest{.url = server.baseURL() + "/s"});
        ASSERT_TRUE(response.response);
        EXPECT_EQ(response.response->statusCode, status);
        EXPECT_EQ(response.body, status == 204 ? "" : "why");
    }
}

TEST_F(URLSessionTest, FollowsRedirectsUnlessTheRequestSaysNot)
{
    server.reply("GET", "/from", ScriptedReply{.status = 302, .body = "moved", .headers = {{"Location", "/to"}}});
    server.reply("GET", "/to", ScriptedReply{.body = "there"});

    const DataResponse followed = session.data(URLRequest{.url = server.baseURL() + "/from"});
    EXPECT_EQ(followed, (DataResponse{.body = "there", .response = HTTPURLResponse{200, server.baseURL() + "/to"}}));
    EXPECT_EQ(server.requests("/to").size(), 1u);

    const DataResponse kept = session.data(URLRequest{.url = server.baseURL() + "/from", .followsRedirects = false});
    EXPECT_EQ(kept, (DataResponse{.body = "moved", .response = HTTPURLResponse{302, server.baseURL() + "/from"}}));
    EXPECT_EQ(server.requests("/to").size(), 1u) << "the redirect target was not asked";
}

TEST_F(URLSessionTest, RefusesWhatItMayNotLoadBeforeConnecting)
{
    struct Case {
        std::string url;
        int code;
    };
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
        try {
            (void)URLSession::loadableURL(c.url);
            ADD_FAILURE() << "loadable";
        } catch (const URLError& error) {
            EXPECT_EQ(error.code(), c.code);
        }
    }
    EXPECT_EQ(URLSession::loadableURL("https://store.example/api").host, "store.example");
    EXPECT_EQ(URLSession::loadableURL("http://localhost:8080").port, 8080);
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
    server.reply("GET", "/slow", ScriptedReply{.body = "late", .delay = std::chrono::milliseconds(400)});
    struct Case {
        const char* name;
        URLRequest request;
    };
    const Case cases[] = {
        {"idle", URLRequest{.url = server.baseURL() + "/slow", .timeout = 0.1}},
        {"whole exchange", URLRequest{.url = server.baseURL() + "/slow", .timeout = 60, .resourceTimeout = 0.1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(failureCode(c.request), URLError::timedOut);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(350));
    }
    const URLSession capped(URLSession::Configuration{.timeoutLimit = 0.1});
    EXPECT_THROW((void)capped.data(URLRequest{.url = server.baseURL() + "/slow"}), URLError);
}

TEST_F(URLSessionTest, StopRequestCancels)
{
    server.reply("GET", "/slow", ScriptedReply{.delay = std::chrono::milliseconds(500)});
    std::stop_source stopper;
    std::jthread canceller([&] {
        while (server.requests("/slow").empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        stopper.request_stop();
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(failureCode(URLRequest{.url = server.baseURL() + "/slow"}, stopper.get_token()), URLError::cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(400));

    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_EQ(failureCode(URLRequest{.url = server.baseURL() + "/other"}, stopped.get_token()), URLError::cancelled);
    EXPECT_TRUE(server.requests("/other").empty()) << "a request stopped before it starts is not sent";
}

TEST_F(URLSessionTest, DownloadsToANewTemporaryFileAndLeavesNothingOnFailure)
{
    server.reply("GET", "/bundle", ScriptedReply{.status = 200, .body = std::string(100000, 'z')});
    const DownloadResponse first = session.download(URLRequest{.url = server.baseURL() + "/bundle"});
    const DownloadResponse second = session.download(URLRequest{.url = server.baseURL() + "/bundle"});
    ASSERT_TRUE(first.response);
    EXPECT_EQ(first.response->statusCode, 200);
    EXPECT_NE(first.file, second.file);
    EXPECT_EQ(fs::path(first.file).parent_path(), fs::path(home.file("tmp")));
    EXPECT_EQ(fileContents(first.file), std::string(100000, 'z'));
    fs::remove(first.file);
    fs::remove(second.file);

    server.reply("GET", "/slow", ScriptedReply{.body = "late", .delay = std::chrono::milliseconds(400)});
    EXPECT_THROW((void)session.download(URLRequest{.url = server.baseURL() + "/slow", .timeout = 0.1}), URLError);
    EXPECT_THROW((void)session.download(URLRequest{.url = "http://store.example/bundle"}), URLError);
    EXPECT_TRUE(fs::is_empty(home.file("tmp")));

    home.setEnv("TMPDIR", home.file("missing"));
    try {
        (void)session.download(URLRequest{.url = server.baseURL() + "/bundle"});
        ADD_FAILURE() << "downloaded without a temporary folder";
    } catch (const URLError& error) {
        EXPECT_EQ(error.code(), URLError::cannotCreateFile);
    }
}

}  // namespace
