/*
 * Exercises LoopbackServer from outside, over real sockets, one promise of its interface per test.
 * Each test builds its own server on its own port, scripts replies or a handler, and then talks to
 * it through send(), which opens a connection, writes one request and reads until the server
 * closes. What came back is checked through the returned Response, and what the server saw through
 * requests(). Nothing is shared between tests, so they can run in any order.
 */
#include "LoopbackServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <future>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace TestSupport;

namespace {

// The status stays 0 when the answer is too short to hold a status line, so a dropped connection
// fails a status check instead of passing for a reply.
struct Response {
    int status = 0;
    std::string head;  ///< status line and headers
    std::string body;
};

// A deliberately plain HTTP/1.1 client, so the server is tested without the store client.
Response send(int port, const std::string& method, const std::string& target, const std::string& extraHeaders = "",
              const std::string& body = "")
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // "Connection: close" matters here: the read loop below knows the end of the answer only by
    // the end of the stream. Content-Length is sent even for an empty body, as "Content-Length:
    // 0".
    const std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
        + extraHeaders + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    EXPECT_EQ(::write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    std::string raw;
    char buffer[4096];
    ssize_t count;
    // Ends on 0, when the server has closed, or on a negative count, when the read failed. Either
    // way, what arrived so far is parsed.
    while ((count = ::read(fd, buffer, sizeof buffer)) > 0)
        raw.append(buffer, static_cast<std::size_t>(count));
    ::close(fd);

    Response response;
    const auto split = raw.find("\r\n\r\n");
    // Without a blank line in the answer, split is npos: the whole text then becomes the head and
    // the body stays empty. Otherwise the body starts 4 characters on, past the "\r\n\r\n" itself.
    response.head = raw.substr(0, split);
    response.body = split == std::string::npos ? "" : raw.substr(split + 4);
    // In "HTTP/1.1 503 ..." the version takes 8 characters and a space follows, so the three
    // digits of the status start at index 9.
    if (raw.size() > 12)
        response.status = std::stoi(raw.substr(9, 3));
    return response;
}

TEST(LoopbackServerTest, ScriptedRepliesAreUsedInOrderAndTheLastRepeats)
{
    LoopbackServer server;
    EXPECT_EQ(server.baseURL(), "http://127.0.0.1:" + std::to_string(server.port()));
    server.reply("GET", "/api/library", {ScriptedReply{.status = 503, .body = "busy"}, ScriptedReply{.body = "[1]"}, ScriptedReply{.body = "[2]"}});
    std::vector<std::pair<int, std::string>> seen;
    // Four requests meet three scripted replies, so the fourth has to get "[2]" again.
    for (int i = 0; i < 4; ++i) {
        // The script names the path alone; the query on this request must not keep it from
        // matching.
        const Response response = send(server.port(), "GET", "/api/library?page=1");
        seen.emplace_back(response.status, response.body);
    }
    const std::vector<std::pair<int, std::string>> expected{{503, "busy"}, {200, "[1]"}, {200, "[2]"}, {200, "[2]"}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(server.requests("/api/library").size(), 4U);
}

TEST(LoopbackServerTest, UnscriptedMethodOrPathAnswers404)
{
    LoopbackServer server;
    server.reply("GET", "/known", ScriptedReply{.body = "ok"});
    // The path is scripted, but for GET only: a script for one method must not answer another.
    EXPECT_EQ(send(server.port(), "POST", "/known").status, 404);
    EXPECT_EQ(send(server.port(), "GET", "/unknown").status, 404);
    EXPECT_EQ(send(server.port(), "GET", "/known").status, 200);
    // The two requests answered with 404 count too, as recording does not depend on a script.
    EXPECT_EQ(server.requests().size(), 3U);
}

TEST(LoopbackServerTest, RecordsEveryPartOfTheRequest)
{
    LoopbackServer server;
    server.reply("POST", "/api/cli/device/token", ScriptedReply{.status = 201, .body = R"({"ok":true})"});
    const Response response = send(server.port(), "POST", "/api/cli/device/token?x=1&y=a%20b",
                                   "Authorization: Bearer abc\r\nX-Custom-Header: Value\r\n", "payload");
    EXPECT_EQ(response.status, 201);
    EXPECT_NE(response.head.find("Content-Type: application/json"), std::string::npos);

    const std::vector<RecordedRequest> requests = server.requests();
    // Stops the test here if nothing was recorded, since front() of an empty vector is undefined.
    ASSERT_EQ(requests.size(), 1U);
    const RecordedRequest& request = requests.front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/api/cli/device/token");
    // The query stays as it was sent: "%20" is not turned into a space.
    EXPECT_EQ(request.query, "x=1&y=a%20b");
    EXPECT_EQ(request.body, "payload");
    // Looked up in lower case although sent as "Authorization"; at() throws when the name is
    // missing, which also fails the test.
    EXPECT_EQ(request.headers.at("authorization"), "Bearer abc");
    EXPECT_EQ(request.headers.at("x-custom-header"), "Value");
}

TEST(LoopbackServerTest, HandlerComputesTheReplyWithItsHeaders)
{
    LoopbackServer server;
    server.handle("GET", "/echo", [](const RecordedRequest& request) {
        return ScriptedReply{.body = "query=" + request.query, .contentType = "text/plain", .headers = {{"X-Served-By", "loopback"}}};
    });
    const Response response = send(server.port(), "GET", "/echo?a=1");
    EXPECT_EQ(response.body, "query=a=1");
    EXPECT_NE(response.head.find("X-Served-By: loopback"), std::string::npos);
    EXPECT_NE(response.head.find("Content-Type: text/plain"), std::string::npos);
}

TEST(LoopbackServerTest, DelayHoldsTheReply)
{
    LoopbackServer server;
    server.reply("GET", "/slow", ScriptedReply{.body = "late", .delay = std::chrono::milliseconds(300)});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(send(server.port(), "GET", "/slow").body, "late");
    // Only the lower bound is checked, as a loaded machine may take any time longer.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
}

TEST(LoopbackServerTest, RequestIsRecordedBeforeItIsAnswered)
{
    LoopbackServer server;
    // The handler calls back into the server that is running it, so this also shows that
    // requests() can be used from a handler without blocking. The count includes the request being
    // answered: 1 on the first call, 2 on the second.
    server.handle("GET", "/seen", [&server](const RecordedRequest&) {
        return ScriptedReply{.body = std::to_string(server.requests("/seen").size())};
    });
    EXPECT_EQ(send(server.port(), "GET", "/seen").body, "1");
    EXPECT_EQ(send(server.port(), "GET", "/seen").body, "2");
}

TEST(LoopbackServerTest, ServesTwoHundredConnectionsAtOnce)
{
    // Each reply waits until every request has arrived: a server that served fewer at
    // once would never see them all and answer "partial".
    constexpr std::size_t clients = 200;
    LoopbackServer server;
    std::atomic<std::size_t> arrived = 0;
    server.handle("GET", "/gate", [&arrived](const RecordedRequest&) {
        ++arrived;
        // Bounds the wait, so that a server with too few workers fails the test with "partial"
        // rather than hanging it.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (arrived < clients) {
            if (std::chrono::steady_clock::now() > giveUp)
                return ScriptedReply{.body = "partial"};
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return ScriptedReply{.body = "all"};
    });
    std::vector<std::future<Response>> replies;
    // std::launch::async is needed: a deferred call would only run inside get(), one after
    // another, and the first would wait at the gate for requests not yet sent.
    for (std::size_t i = 0; i < clients; ++i)
        replies.push_back(std::async(std::launch::async, [&server] { return send(server.port(), "GET", "/gate"); }));
    for (std::future<Response>& reply : replies)
        EXPECT_EQ(reply.get().body, "all");
}

}  // namespace
