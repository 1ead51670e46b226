/*
 * Checks the HTTP client that carries the sign-in requests, and the opener that passes a URL on to
 * a workspace. Where a server is used, the test scripts a reply, sends a request and looks at both
 * the result and what the server saw. Any status that arrives, a redirect included, comes back as
 * a normal response, while time-outs, stops, oversized bodies, refused addresses and failed
 * connections all surface as StoreTransportError. The opener runs against a fake workspace that
 * can be told to throw.
 */
#include "DeviceSignInKit/URLSessionStoreHTTPClient.h"

#include "DeviceSignInKit/XdgURLOpener.h"

#include "LoopbackServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace DeviceSignInKit;

TEST(URLSessionStoreHTTPClientTest, AnswersEveryStatusWithItsBody)
{
    TestSupport::LoopbackServer server;
    server.reply("POST", "/x", TestSupport::ScriptedReply{.status = 418, .body = "teapot"});
    URLSessionStoreHTTPClient client;
    const StoreHTTPResponse response = client.send(
        StoreHTTPRequest{.method = "POST", .url = server.baseURL() + "/x", .headers = {{"X-Test", "1"}}, .body = "{}"}, {});
    // An error status is a value, not an exception, so judging it is left to the caller.
    EXPECT_EQ(response, (StoreHTTPResponse{.statusCode = 418, .body = "teapot"}));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].headers.at("x-test"), "1");
    EXPECT_EQ(server.requests()[0].body, "{}");
}

TEST(URLSessionStoreHTTPClientTest, FollowsNoRedirects)
{
    TestSupport::LoopbackServer server;
    // A 307 asks for the same method and body to be sent to the new address, so following it would
    // post the body to a second place.
    server.reply("POST", "/token", TestSupport::ScriptedReply{.status = 307, .headers = {{"Location", "/elsewhere"}}});
    server.reply("POST", "/elsewhere", TestSupport::ScriptedReply{.status = 200, .body = "taken"});
    URLSessionStoreHTTPClient client;
    const StoreHTTPResponse response =
        client.send(StoreHTTPRequest{.method = "POST", .url = server.baseURL() + "/token", .body = "{}"}, {});
    EXPECT_EQ(response.statusCode, 307);
    EXPECT_TRUE(server.requests("/elsewhere").empty()) << "the device code went only where it was sent";
}

TEST(URLSessionStoreHTTPClientTest, TimeOutEndsTheRequest)
{
    TestSupport::LoopbackServer server;
    // The server holds its answer for 400 ms while the request allows 0.1 seconds. The 350 ms
    // bound below lies between the two, so only the time-out can have ended the call.
    server.reply("POST", "/slow", TestSupport::ScriptedReply{.status = 200, .delay = std::chrono::milliseconds(400)});
    URLSessionStoreHTTPClient client;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW((void)client.send(StoreHTTPRequest{.method = "POST", .url = server.baseURL() + "/slow", .timeout = 0.1}, {}),
                 StoreTransportError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(350));
}

TEST(URLSessionStoreHTTPClientTest, AnAnswerPastTheSignInBoundIsRefused)
{
    TestSupport::LoopbackServer server;
    URLSessionStoreHTTPClient client;
    // The bound itself is still accepted; one byte more is refused as a whole, not cut short.
    for (const std::int64_t size : {signInAnswerMaximumBytes, signInAnswerMaximumBytes + 1}) {
        SCOPED_TRACE(size);
        server.reply("POST", "/token", TestSupport::ScriptedReply{.body = std::string(static_cast<std::size_t>(size), 'x')});
        const auto send = [&] {
            return client.send(StoreHTTPRequest{.method = "POST", .url = server.baseURL() + "/token", .body = "{}"}, {});
        };
        if (size > signInAnswerMaximumBytes) {
            EXPECT_THROW((void)send(), StoreTransportError);
        } else {
            EXPECT_EQ(send().body.size(), static_cast<std::size_t>(size));
        }
    }
}

TEST(URLSessionStoreHTTPClientTest, PlainHttpOnlyToThisMachine)
{
    URLSessionStoreHTTPClient client;
    for (const char* url : {"http://store.example/api", "http://128.0.0.1/api", "http://127.0.0.1.example/api",
                            "ftp://127.0.0.1/api", "file:///etc/passwd", "store.example/api"}) {
        SCOPED_TRACE(url);
        try {
            (void)client.send(StoreHTTPRequest{.url = url}, {});
            ADD_FAILURE() << "sent";
        } catch (const StoreTransportError& error) {
            // Refusals and failed connections share one exception type, so the word "refusing" is
            // what tells them apart, here and in the loop below.
            EXPECT_NE(std::string(error.what()).find("refusing"), std::string::npos) << error.what();
        }
    }
    // Loopback spellings pass the policy and then fail to connect on a closed port.
    for (const char* url : {"http://127.0.0.1:1/x", "http://127.4.5.6:1/x", "http://localhost:1/x", "http://[::1]:1/x"}) {
        SCOPED_TRACE(url);
        try {
            (void)client.send(StoreHTTPRequest{.url = url}, {});
            ADD_FAILURE() << "sent";
        } catch (const StoreTransportError& error) {
            EXPECT_EQ(std::string(error.what()).find("refusing"), std::string::npos) << error.what();
        }
    }
}

TEST(URLSessionStoreHTTPClientTest, StopRequestAbortsTheRequest)
{
    TestSupport::LoopbackServer server;
    server.reply("GET", "/slow", TestSupport::ScriptedReply{.status = 200, .delay = std::chrono::milliseconds(800)});
    URLSessionStoreHTTPClient client;
    std::stop_source stopper;
    std::thread canceller([&] {
        // The stop waits until the server has the request, so it interrupts a transfer in progress
        // and not one that has yet to start.
        while (server.requests("/slow").empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        stopper.request_stop();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW((void)client.send(StoreHTTPRequest{.url = server.baseURL() + "/slow"}, stopper.get_token()),
                 StoreTransportError);
    // Less than the server's 800 ms delay, so the call ended through the stop and not through the
    // answer.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(700));
    // Destroying a thread that was not joined would end the process.
    canceller.join();
}

namespace {

/// Records what it is asked to open; fails with the set error.
class FakeWorkspace final : public PlatformKit::Workspace {
public:
    void open(const std::string& target, std::optional<double> timeout) override
    {
        // The target and limit are noted before the throw, so failed attempts are recorded too.
        opened.push_back(target);
        timeLimit = timeout;
        if (failure) {
            throw *failure;
        }
    }
    std::vector<std::string> opened;
    std::optional<double> timeLimit;
    // Empty means that open succeeds.
    std::optional<PlatformKit::WorkspaceError> failure;
};

}  // namespace

TEST(XdgURLOpenerTest, HandsTheURLToTheWorkspaceAndReportsItsFailure)
{
    FakeWorkspace workspace;
    XdgURLOpener opener(workspace);
    EXPECT_TRUE(opener.open("https://store.example/device?code=1&x=y"));
    // The query with its ampersand must arrive as one unchanged string.
    EXPECT_EQ(workspace.opened, (std::vector<std::string>{"https://store.example/device?code=1&x=y"}));
    EXPECT_EQ(workspace.timeLimit, XdgURLOpener::timeout);
    workspace.failure = PlatformKit::WorkspaceError(PlatformKit::WorkspaceError::Kind::failed, "u", "exit 4");
    // The opener turns the workspace's exception into false, so its caller has nothing to catch.
    EXPECT_FALSE(opener.open("https://store.example/device"));
}
