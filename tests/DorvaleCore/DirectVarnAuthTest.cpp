/*
 * Runs the email and password sign-in against loopback servers and checks the token or error it
 * ends with. Every test scripts replies for the store's endpoints, points VARN_BASE_URL at the
 * server, calls login and then looks at the recorded requests, since these show at which endpoint
 * the sign-in stopped. A refusal by one endpoint lets login go on to the next, while a transport
 * error, a time-out, an oversized answer or a redirect ends it. The base URL has to be set before
 * login runs.
 */
#include "DorvaleCore/DirectVarnAuth.h"

#include "LoopbackServer.h"
#include "TempHome.h"

#include "DeviceSignInKit/VarnStoreHTTPClient.h"

#include "VarnCoreKit/VarnAPIClient.h"

#include "PlatformKit/Json.h"
#include "PlatformKit/URLError.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace DorvaleCore;
using TestSupport::ScriptedReply;

namespace {

constexpr const char* wrongCredentials = "이메일 또는 비밀번호가 올바르지 않습니다";

class DirectVarnAuthTest : public ::testing::Test {
protected:
    TestSupport::TempHome home;
    TestSupport::LoopbackServer server;
    // Half a second is far below the 2000 ms delay scripted further down, so a stalled reply soon
    // ends in a URLError.
    PlatformKit::URLSession session{{.timeoutLimit = 0.5}};

    void SetUp() override { home.setEnv("VARN_BASE_URL", server.baseURL()); }

    // The arguments follow the order in which login tries the endpoints, so a count of two
    // requests means that the second reply decided.
    void script(const ScriptedReply& first, const ScriptedReply& second, const ScriptedReply& third)
    {
        server.reply("POST", "/api/cli/login", first);
        server.reply("POST", "/api/login", second);
        server.reply("POST", "/api/sanctum/token", third);
    }

    /// The token, or "rejected: <message>".
    std::string outcome()
    {
        // Only AuthError becomes text here. A URLError passes through and fails the calling test,
        // so a broken connection can't be mistaken for a refusal.
        try {
            return DirectVarnAuth::login("a@b.c", "pw", session);
        } catch (const DirectVarnAuth::AuthError& error) {
            EXPECT_EQ(error.kind(), DirectVarnAuth::AuthError::Kind::rejected);
            return std::string("rejected: ") + error.what();
        }
    }
};

TEST_F(DirectVarnAuthTest, EndpointScenarios)
{
    const ScriptedReply notFound{.status = 404, .body = ""};
    struct Case {
        const char* name;
        ScriptedReply first, second, third;
        std::string expected;
        std::size_t requests;
    };
    // Key names are the outer search and nesting the inner one: with token at the top and
    // account_token under data, the result is "a" because account_token comes earlier. A blank
    // top-level value uses up its key, so "inner" is passed over and access_token gives "acc". For
    // errors, a bare 404 leaves an earlier message standing, while a 422 without a message puts
    // the credentials text in its place.
    const std::vector<Case> cases{
        {"nested data token, first wins", {.body = R"({"data":{"token":" t1 "}})"}, {.body = R"({"token":"t2"})"},
         notFound, "t1", 1},
        {"blank top-level key skips its nested value; a later key wins",
         {.body = R"({"token":"  ","data":{"token":"inner","access_token":"acc"}})"}, notFound, notFound, "acc", 1},
        {"blank top-level key and nothing else", {.body = R"({"token":" ","data":{"token":"inner"}})"}, notFound,
         {.body = R"({"plainTextToken":"p"})"}, "p", 3},
        {"key order over levels", {.body = R"({"token":"t","data":{"account_token":"a"}})"}, notFound, notFound, "a", 1},
        {"server message kept over later bare 404s", {.status = 404, .body = R"({"message":"M"})"}, notFound, notFound,
         "rejected: M", 3},
        {"422 without message replaces an earlier message", {.status = 404, .body = R"({"message":"M"})"},
         {.status = 422, .body = ""}, notFound, std::string("rejected: ") + wrongCredentials, 3},
        {"three 401s", {.status = 401, .body = ""}, {.status = 401, .body = ""}, {.status = 401, .body = ""},
         std::string("rejected: ") + wrongCredentials, 3},
        {"error when message is empty", {.status = 500, .body = R"({"message":"","error":"E"})"}, notFound, notFound,
         "rejected: E", 3},
        {"success without a token", {.body = R"({"ok":true})"}, {.body = "not json"}, {.body = "[]"},
         "rejected: 로그인에 실패했습니다", 3},
    };
    // A new server for each row starts with no recorded requests, so the count belongs to that row
    // alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::LoopbackServer fresh;
        home.setEnv("VARN_BASE_URL", fresh.baseURL());
        fresh.reply("POST", "/api/cli/login", c.first);
        fresh.reply("POST", "/api/login", c.second);
        fresh.reply("POST", "/api/sanctum/token", c.third);
        EXPECT_EQ(outcome(), c.expected);
        EXPECT_EQ(fresh.requests().size(), c.requests);
    }
}

TEST_F(DirectVarnAuthTest, SendsTrimmedInputsAsJson)
{
    // Two bare 404s make login reach the third endpoint, whose api_key is another accepted name
    // for the token.
    script({.status = 404}, {.status = 404}, {.body = R"({"api_key":"k"})"});
    EXPECT_EQ(DirectVarnAuth::login("a@b.c\n", " pw", session), "k");
    const auto requests = server.requests();
    // A mismatch has to stop the test here, because the loop indexes paths by request number and a
    // fourth request would read past its end.
    ASSERT_EQ(requests.size(), 3u);
    const std::vector<std::string> paths{"/api/cli/login", "/api/login", "/api/sanctum/token"};
    for (std::size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(paths[i]);
        EXPECT_EQ(requests[i].method, "POST");
        EXPECT_EQ(requests[i].path, paths[i]);
        EXPECT_EQ(requests[i].headers.at("content-type"), "application/json");
        EXPECT_EQ(requests[i].headers.at("accept"), "application/json");
        nlohmann::json expected{{"email", "a@b.c"}, {"password", "pw"}};
        // Index 1 is /api/login, whose body carries no device_name. Whole objects are compared, so
        // a surplus field fails too.
        if (i != 1) {
            expected["device_name"] = "Dorvale";
        }
        EXPECT_EQ(PlatformKit::parseJson(requests[i].body), expected);
    }
}

TEST_F(DirectVarnAuthTest, MissingInputAndTransportFailure)
{
    for (const auto& [email, password] : std::vector<std::pair<std::string, std::string>>{{" ", "pw"}, {"a@b.c", "\n"}}) {
        try {
            (void)DirectVarnAuth::login(email, password, session);
            FAIL();
        } catch (const DirectVarnAuth::AuthError& error) {
            EXPECT_STREQ(error.what(), "이메일과 비밀번호를 입력하세요");
        }
    }
    // Blank input is refused before any connection is made. The count of one further down also
    // relies on this zero.
    EXPECT_TRUE(server.requests().empty());

    // If login went on after the time-out, it would return "t2" and throw nothing.
    script({.body = R"({"token":"late"})", .delay = std::chrono::milliseconds(2000)}, {.body = R"({"token":"t2"})"},
           {.body = R"({"token":"t3"})"});
    EXPECT_THROW((void)DirectVarnAuth::login("a@b.c", "pw", session), PlatformKit::URLError);
    EXPECT_EQ(server.requests().size(), 1u) << "a transport failure stops at once";
}

TEST_F(DirectVarnAuthTest, AnswersAreBoundedInTimeAndSize)
{
    // The data operations' deadline runs 100 times faster here (1.2 s); a byte every
    // 100 ms never lets the idle limit end a request, so only the deadline can, long
    // before the 60 bytes of a token have trickled in.
    PlatformKit::URLSession scaled{{.timeoutLimit = 0.5, .deadlineScale = 0.01}};
    // The factor has to equal deadlineScale above, or the bounds below would be measured from a
    // wrong deadline.
    const double deadline = VarnCoreKit::VarnAPIClient::dataDeadline * 0.01;
    // The length is 10 + 48 + 2 = 60 bytes, which take about 6 s at 100 ms each.
    const std::string token = R"({"token":")" + std::string(48, 't') + R"("})";
    script({.status = 404}, {.body = token, .trickle = std::chrono::milliseconds(100)}, {.body = R"({"token":"t3"})"});
    const auto started = std::chrono::steady_clock::now();
    try {
        (void)DirectVarnAuth::login("a@b.c", "pw", scaled);
        ADD_FAILURE() << "signed in through a trickle";
    } catch (const PlatformKit::URLError& error) {
        EXPECT_EQ(error.code(), PlatformKit::URLError::timedOut);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    // With a deadline of 1.2 s the accepted span runs from 1.15 s to 3.2 s, and its upper end
    // still lies well before the 6 s of the full body.
    EXPECT_GE(took.count(), deadline - 0.05);
    EXPECT_LT(took.count(), deadline + 2);
    EXPECT_TRUE(server.requests("/api/sanctum/token").empty()) << "a time-out ends the sign-in";

    // An answer is read up to its bound and no further (with the idle limits in full, as
    // a loaded machine may pause a MiB on loopback).
    PlatformKit::URLSession patient;
    const std::int64_t bound = DeviceSignInKit::signInAnswerMaximumBytes;
    // Builds a valid JSON answer of exactly size bytes: 22 for the head, 2 for the closing quote
    // and brace, and size - 24 of padding. The size must be at least 24, as the unsigned
    // subtraction would wrap below that.
    const auto padded = [](std::int64_t size) {
        const std::string head = R"({"token":"big","pad":")";
        return head + std::string(static_cast<std::size_t>(size) - head.size() - 2, 'x') + R"("})";
    };
    // One byte too many. The body still holds a readable token, so a client without the bound
    // would return "big" instead of throwing.
    script({.body = padded(bound + 1)}, {.body = R"({"token":"t2"})"}, {.body = R"({"token":"t3"})"});
    try {
        (void)DirectVarnAuth::login("a@b.c", "pw", patient);
        ADD_FAILURE() << "read an answer past the bound";
    } catch (const PlatformKit::URLError& error) {
        EXPECT_EQ(error.code(), PlatformKit::URLError::dataLengthExceedsMaximum);
    }
    // The bound is inclusive: an answer of exactly that size is read whole and its token used.
    script({.body = padded(bound)}, {.body = R"({"token":"t2"})"}, {.body = R"({"token":"t3"})"});
    EXPECT_EQ(DirectVarnAuth::login("a@b.c", "pw", patient), "big");
}

TEST_F(DirectVarnAuthTest, ARedirectEndsTheSignInWithoutSendingThePasswordOn)
{
    // By the HTTP standard 307 and 308 keep the method and body, so following one would repeat the
    // password to the new address.
    for (const int status : {301, 302, 307, 308}) {
        SCOPED_TRACE(status);
        TestSupport::LoopbackServer store;
        TestSupport::LoopbackServer elsewhere;  // another port: another origin
        home.setEnv("VARN_BASE_URL", store.baseURL());
        // Following the redirect would make the outcome "stolen", and trying the next endpoint
        // would make it "later", so either mistake shows in the compared text.
        elsewhere.reply("POST", "/api/cli/login", ScriptedReply{.body = R"({"token":"stolen"})"});
        store.reply("POST", "/api/cli/login",
                    ScriptedReply{.status = status, .headers = {{"Location", elsewhere.baseURL() + "/api/cli/login"}}});
        store.reply("POST", "/api/login", ScriptedReply{.body = R"({"token":"later"})"});
        EXPECT_EQ(outcome(), "rejected: 로그인 요청이 다른 주소로 넘겨져 로그인을 중단했습니다. 스토어 주소를 확인하세요 (HTTP "
                                 + std::to_string(status) + ")");
        EXPECT_TRUE(elsewhere.requests().empty()) << "the other origin saw no request and no body";
        EXPECT_EQ(store.requests().size(), 1u) << "no later endpoint is tried";
    }
}

}  // namespace
