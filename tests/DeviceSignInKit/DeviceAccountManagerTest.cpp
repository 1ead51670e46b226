/*
 * Runs a device-code sign-in from the first request to the stored token, against a scripted
 * loopback server, an in-memory keychain and a clock that moves only when the manager sleeps. A
 * test scripts the authorize and token endpoints first and then calls login, which asks for a
 * code, hands the verification page to the opener, polls while the answer is 202 and writes the
 * granted token to the keychain. The checks then read what the server, opener, sleeper and
 * keychain recorded, and that isWorking is false again on success and failure alike. A few tests
 * build their own manager over the same keychain.
 */
#include "DeviceSignInKit/DeviceAccountManager.h"

#include "DeviceSignInKit/DeviceAccountError.h"
#include "DeviceSignInKit/URLSessionStoreHTTPClient.h"

#include "KeychainKit/MemoryKeychainBackend.h"

#include "PlatformKit/Json.h"
#include "PlatformKit/UserDefaults.h"

#include "LoopbackServer.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

using namespace DeviceSignInKit;
using TestSupport::ScriptedReply;

namespace {

// Tests use these to seed and read the very keychain item that login writes and logout removes.
const std::string service(DeviceAccountManager::keychainService);
const std::string account(DeviceAccountManager::account);

// Stands in for the browser. It keeps the URLs in order, so a test can tell which page was
// offered, or that a refused reply offered none.
class RecordingOpener final : public URLOpening {
public:
    bool open(const std::string& url) override
    {
        opened.push_back(url);
        return false;  // the flow goes on whatever the browser says
    }
    std::vector<std::string> opened;
};

class DeviceAccountManagerTest : public ::testing::Test {
protected:
    // Both pages point at the loopback server by default, because login turns down plain http to
    // other hosts. Only nullopt picks the default: an empty string passed as complete goes into
    // the reply as it is.
    std::string authorizeReply(long long expiresIn = 600, long long interval = 5,
                               std::optional<std::string> uri = std::nullopt,
                               std::optional<std::string> complete = std::nullopt) const
    {
        PlatformKit::JsonValue reply = PlatformKit::JsonValue::object();
        reply["device_code"] = "dev-code-1";
        reply["user_code"] = "ABCD-EFGH";
        reply["verification_uri"] = uri.value_or(m_server.baseURL() + "/device");
        reply["verification_uri_complete"] = complete.value_or(m_server.baseURL() + "/device?user_code=ABCD-EFGH");
        reply["expires_in"] = expiresIn;
        reply["interval"] = interval;
        return reply.dump();
    }

    // Sets the answer to login's first request. The loops below call it once per case and count on
    // the newest answer replacing the last one.
    void authorizeWith(std::string body, int status = 200)
    {
        m_server.reply("POST", "/api/cli/device/authorize", ScriptedReply{.status = status, .body = std::move(body)});
    }

    // Sets the answers to successive polls. The last one has to go on answering when the list runs
    // out: CodeExpiresWhilePolling scripts one reply and counts three polls.
    void tokenReplies(std::vector<ScriptedReply> replies)
    {
        m_server.reply("POST", "/api/cli/device/token", std::move(replies));
    }

    // The 202 status is what keeps login polling; the body holds no token.
    static ScriptedReply pending() { return ScriptedReply{.status = 202, .body = "{}"}; }
    // The token is pasted into the JSON without escaping, so a caller must write JSON escapes
    // itself. The extra member shows that unknown keys do not stop the decoding.
    static ScriptedReply granted(const std::string& token)
    {
        return ScriptedReply{.status = 200, .body = R"({"account_token":")" + token + R"(","extra":1})"};
    }

    /// Expects login to fail with this device-account error; isWorking is false afterwards.
    void expectLoginError(DeviceAccountError::Kind kind, const std::string& message)
    {
        // Only DeviceAccountError is caught. Any other exception leaves this helper and fails the
        // test, so a wrong error type cannot pass for the expected one.
        try {
            (void)m_manager.login("Dorvale", m_opener);
            ADD_FAILURE() << "login succeeded";
        } catch (const DeviceAccountError& error) {
            EXPECT_EQ(error.kind(), kind);
            EXPECT_EQ(error.message(), message);
            EXPECT_STREQ(error.what(), message.c_str());
        }
        EXPECT_FALSE(m_manager.isWorking());
    }

    // Reads the raw value, without the trimming that storedAccountToken applies, so a test can see
    // exactly which bytes login kept.
    std::optional<std::string> storedItem() const
    {
        const auto item = m_keychain.item(service, account);
        return item ? std::optional<std::string>(item->value) : std::nullopt;
    }

    // Order matters here: members are built from top to bottom, and m_manager's initializer calls
    // m_server.baseURL() and takes the client and the keychain. It must stay below them, which
    // also means it is destroyed first.
    TestSupport::LoopbackServer m_server;
    URLSessionStoreHTTPClient m_http;
    KeychainKit::MemoryKeychainBackend m_keychain;
    RecordingOpener m_opener;
    // The start is fixed, and only the sleeper below moves it, so code expiry is exact and costs
    // no real time.
    PlatformKit::TimePoint m_time = PlatformKit::fromUnixSeconds(1'700'000'000);
    std::vector<double> m_waits;
    std::vector<bool> m_workingChanges;
    // The sleeper notes the wait, moves the clock by it and returns at once. Its result tells
    // login whether to go on: true after a full wait, false once a stop was requested.
    DeviceAccountManager m_manager{m_server.baseURL(), m_http, m_keychain, [this] { return m_time; },
                                   [this](double seconds, std::stop_token stop) {
                                       m_waits.push_back(seconds);
                                       m_time += std::chrono::duration<double>(seconds);
                                       return !stop.stop_requested();
                                   }};
};

}  // namespace

TEST_F(DeviceAccountManagerTest, PendingTwiceThenGrantedStoresAndReturnsTheToken)
{
    authorizeWith(authorizeReply(600, 5));
    // The doubled backslash leaves a JSON escape in the body, which decodes to a real newline.
    // That shows whether login trims the token before keeping it.
    tokenReplies({pending(), pending(), granted("tok-abc\\n")});
    m_manager.setWorkingChangedHandler([this](bool working) { m_workingChanges.push_back(working); });

    EXPECT_EQ(m_manager.login("Dorvale", m_opener), "tok-abc\n");

    EXPECT_EQ(storedItem(), "tok-abc\n");  // kept exactly as sent
    // The first poll goes out without a wait and the grant ends the loop, so three polls make two
    // waits of 5 seconds.
    EXPECT_EQ(m_waits, (std::vector<double>{5, 5}));
    // The page opened is the complete one, which already carries the user code, not the plain
    // verification_uri.
    EXPECT_EQ(m_opener.opened, (std::vector<std::string>{m_server.baseURL() + "/device?user_code=ABCD-EFGH"}));
    EXPECT_EQ(m_workingChanges, (std::vector<bool>{true, false}));
    EXPECT_FALSE(m_manager.isWorking());

    const auto authorize = m_server.requests("/api/cli/device/authorize");
    ASSERT_EQ(authorize.size(), 1u);
    EXPECT_EQ(authorize[0].body, R"({"client_name":"Dorvale"})");
    const auto polls = m_server.requests("/api/cli/device/token");
    ASSERT_EQ(polls.size(), 3u);
    // The authorize request and the first and last polls must carry the same headers. The server
    // keeps header names in lower case, hence the lower-case lookups.
    for (const auto& request : {authorize[0], polls[0], polls[2]}) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.headers.at("content-type"), "application/json");
        EXPECT_EQ(request.headers.at("accept"), "application/json");
        EXPECT_EQ(request.headers.count("authorization"), 0u);
    }
    // The poll sends back the device_code from the authorize reply; the user_code stays out of it.
    EXPECT_EQ(polls[2].body, R"({"device_code":"dev-code-1"})");
}

TEST_F(DeviceAccountManagerTest, PollIntervalIsAtLeastOneSecond)
{
    for (const long long interval : {0LL, -3LL, 1LL, 5LL}) {
        SCOPED_TRACE(interval);
        // The fixture lives through the whole loop, so waits from the previous round would
        // otherwise add up. The keychain also keeps the earlier token, so later rounds sign in
        // over an existing item.
        m_waits.clear();
        authorizeWith(authorizeReply(600, interval));
        tokenReplies({pending(), granted("t")});
        (void)m_manager.login("Dorvale", m_opener);
        // Intervals 0 and -3 are raised to 1, while 1 and 5 stay as they are. Without the floor, a
        // zero or negative interval would poll with no pause.
        EXPECT_EQ(m_waits, (std::vector<double>{static_cast<double>(std::max(interval, 1LL))}));
    }
}

TEST_F(DeviceAccountManagerTest, ExpiredCodeSendsNoTokenRequest)
{
    // With a lifetime of 0 the code ends at the very moment it is issued. Login must treat that
    // moment as expired and check it before polling, or the scripted grant would be fetched.
    authorizeWith(authorizeReply(0));
    tokenReplies({granted("never")});
    expectLoginError(DeviceAccountError::Kind::rejected, "기기 인증 코드가 만료되었습니다. 다시 로그인하세요.");
    EXPECT_TRUE(m_server.requests("/api/cli/device/token").empty());
    EXPECT_EQ(storedItem(), std::nullopt);
}

TEST_F(DeviceAccountManagerTest, CodeExpiresWhilePolling)
{
    // A fourth poll would be due at 15 seconds, past the 12 second lifetime, so login gives up
    // although the server still answers pending.
    authorizeWith(authorizeReply(12, 5));
    tokenReplies({pending()});
    expectLoginError(DeviceAccountError::Kind::rejected, "기기 인증 코드가 만료되었습니다. 다시 로그인하세요.");
    EXPECT_EQ(m_server.requests("/api/cli/device/token").size(), 3u);  // at 0, 5 and 10 seconds
}

TEST_F(DeviceAccountManagerTest, StoreRefusals)
{
    // One sign-in that must fail: the authorize status, the poll answers after it, and the error
    // login should raise.
    struct Case {
        const char* name;
        int authorizeStatus;
        std::vector<ScriptedReply> tokens;
        DeviceAccountError::Kind kind;
        std::string message;
    };
    // A 201 is refused even with a well-formed body, so success is not just any 2xx status. A 400
    // after a pending answer ends the polling instead of being retried, and an empty token counts
    // as malformed although its status is 200.
    const Case cases[] = {
        {"authorize answers 201", 201, {granted("t")}, DeviceAccountError::Kind::rejected, "기기 인증을 시작할 수 없습니다."},
        {"authorize answers 500", 500, {granted("t")}, DeviceAccountError::Kind::rejected, "기기 인증을 시작할 수 없습니다."},
        {"token answers 400", 200, {pending(), ScriptedReply{.status = 400, .body = "{}"}},
         DeviceAccountError::Kind::rejected, "기기 인증에 실패했습니다. (HTTP 400)"},
        {"empty token", 200, {granted("")}, DeviceAccountError::Kind::malformedResponse,
         "서버가 빈 계정 토큰을 보냈습니다. 다시 로그인하세요."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        authorizeWith(authorizeReply(), c.authorizeStatus);
        tokenReplies(c.tokens);
        expectLoginError(c.kind, c.message);
        EXPECT_EQ(storedItem(), std::nullopt);
    }
}

TEST_F(DeviceAccountManagerTest, RepliesThatDoNotDecodeFailWithTheDecoderError)
{
    // Starting from a valid reply and erasing one key makes the missing interval the only thing
    // wrong with it.
    PlatformKit::JsonValue withoutInterval = PlatformKit::JsonValue::parse(authorizeReply());
    withoutInterval.erase("interval");
    // Each pair is an authorize body and the poll answers. The first two fail before any poll; the
    // third fails on a 200 answer that has no account_token.
    const std::pair<std::string, std::vector<ScriptedReply>> cases[] = {
        {withoutInterval.dump(), {granted("t")}},
        {"not json", {granted("t")}},
        {authorizeReply(), {ScriptedReply{.status = 200, .body = R"({"token":"t"})"}}},
    };
    for (const auto& [authorize, tokens] : cases) {
        SCOPED_TRACE(authorize);
        authorizeWith(authorize);
        tokenReplies(tokens);
        // The decoder's exception passes through login unchanged, not wrapped in
        // DeviceAccountError, and the working flag must still be cleared on that way out.
        EXPECT_THROW((void)m_manager.login("Dorvale", m_opener), PlatformKit::JsonDecodeError);
        EXPECT_FALSE(m_manager.isWorking());
    }
}

TEST_F(DeviceAccountManagerTest, VerificationPageMustBeSafeToOpen)
{
    struct Case {
        std::string uri;
        std::string complete;
        bool accepted;
    };
    const std::string loopback = m_server.baseURL() + "/device";
    // Https is accepted for any host here, plain http only for loopback names. Both addresses must
    // pass: "not a url" as the plain page is refused even though the complete page, the one that
    // gets opened, is fine.
    const Case cases[] = {
        {"https://store.example/device", "https://store.example/device?code=1", true},
        {"http://localhost:9/device", "http://[::1]:9/device?code=1", true},
        {"not a url", loopback, false},
        {loopback, "http://store.example/device?code=1", false},
        {loopback, "file:///etc/passwd", false},
        {loopback, "javascript:alert(1)", false},
        {loopback, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri + " " + c.complete);
        m_opener.opened.clear();
        authorizeWith(authorizeReply(600, 1, c.uri, c.complete));
        tokenReplies({granted("t")});
        if (c.accepted) {
            EXPECT_EQ(m_manager.login("Dorvale", m_opener), "t");
            EXPECT_EQ(m_opener.opened, (std::vector<std::string>{c.complete}));
        } else {
            expectLoginError(DeviceAccountError::Kind::malformedResponse, "기기 인증 URL이 올바르지 않습니다.");
            // The check has to come before the opener is called, so a refused page never reaches
            // it.
            EXPECT_TRUE(m_opener.opened.empty());
        }
    }
}

TEST_F(DeviceAccountManagerTest, FailedKeychainWriteIsNotASuccess)
{
    // The text is the chosen language's: it names the missing keyring and the way out.
    TestSupport::TempHome home;
    // The message must begin with opening and contain remedy somewhere, which leaves the wording
    // between them free.
    struct Case {
        const char* language;
        const char* opening;
        const char* remedy;
    };
    for (const Case& language : {Case{"en", "Signed in, but the account token could not be kept in a keyring.",
                                      "then sign in again."},
                                 Case{"ko", "로그인은 승인됐지만 계정 토큰을 키링에 저장하지 못했습니다.",
                                      "다시 로그인하세요."}}) {
        SCOPED_TRACE(language.language);
        PlatformKit::UserDefaults(PlatformKit::UserDefaults::standardDomain).set("app.language", language.language);
        authorizeWith(authorizeReply());
        tokenReplies({granted("tok-1")});
        // Adds and updates both fail, so the write is refused whether or not an item is already
        // there.
        m_keychain.setAddsFail(true);
        m_keychain.setUpdatesFail(true);
        try {
            (void)m_manager.login("Dorvale", m_opener);
            ADD_FAILURE() << "login succeeded without keeping the token";
        } catch (const DeviceAccountError& error) {
            EXPECT_EQ(error.kind(), DeviceAccountError::Kind::storageFailed);
            EXPECT_TRUE(error.message().starts_with(language.opening)) << error.message();
            EXPECT_NE(error.message().find("Secret Service"), std::string::npos) << error.message();
            EXPECT_NE(error.message().find(language.remedy), std::string::npos) << error.message();
            // The token must not show up in text meant for the user.
            EXPECT_EQ(error.message().find("tok-1"), std::string::npos);
        }
        EXPECT_FALSE(m_manager.isWorking());
        EXPECT_EQ(DeviceAccountManager::storedAccountToken(m_keychain), std::nullopt);
    }
}

TEST_F(DeviceAccountManagerTest, UnreachableStoreIsTransient)
{
    // A closed port, a plain http host that the client refuses and an unparsable address all reach
    // the caller as the same transient error.
    for (const std::string& base : {std::string("http://127.0.0.1:1"), std::string("http://store.example"),
                                   std::string("not a url")}) {
        SCOPED_TRACE(base);
        // The default clock and sleeper will do, because login fails on its first request and
        // never gets to a wait.
        DeviceAccountManager manager(base, m_http, m_keychain);
        try {
            (void)manager.login("Dorvale", m_opener);
            ADD_FAILURE() << "login succeeded";
        } catch (const DeviceAccountError& error) {
            EXPECT_TRUE(error.isTransient());
            EXPECT_EQ(error.message(), "Varn 서버에 연결할 수 없습니다.");
        }
        EXPECT_FALSE(manager.isWorking());
    }
}

TEST_F(DeviceAccountManagerTest, SecondLoginIsRefusedAndCancellingClearsWorking)
{
    // This test runs on the real clock. The 600 second interval keeps the first login parked in
    // its sleeper during the second attempt, and the 3600 second lifetime keeps the code from
    // expiring meanwhile.
    authorizeWith(authorizeReply(3600, 600));
    tokenReplies({pending()});
    std::promise<void> firstWaits;
    std::stop_source stopper;
    DeviceAccountManager manager(m_server.baseURL(), m_http, m_keychain, PlatformKit::now,
                                 [&](double seconds, std::stop_token stop) {
                                     // A promise can be set only once and throws the second time;
                                     // the long interval makes sure the sleeper is entered once.
                                     firstWaits.set_value();
                                     return DeviceAccountManager::interruptibleSleep(seconds, stop);
                                 });
    // An exception leaving a thread function ends the process, so it is carried over and rethrown
    // on the test's own thread.
    std::exception_ptr firstError;
    std::thread first([&] {
        try {
            (void)manager.login("Dorvale", m_opener, stopper.get_token());
        } catch (...) {
            firstError = std::current_exception();
        }
    });
    // Once the sleeper has been entered, the first login is surely under way, so the checks that
    // follow do not race with its start.
    firstWaits.get_future().wait();
    EXPECT_TRUE(manager.isWorking());
    try {
        (void)manager.login("Dorvale", m_opener);
        ADD_FAILURE() << "second login ran";
    } catch (const DeviceAccountError& error) {
        EXPECT_EQ(error, DeviceAccountError(DeviceAccountError::Kind::transient, "기기 로그인이 이미 진행 중입니다."));
    }
    EXPECT_TRUE(manager.isWorking());  // the running sign-in is left alone

    const auto cancelledAt = std::chrono::steady_clock::now();
    stopper.request_stop();
    first.join();
    // The bound is far below the 600 second wait, so passing it means the stop woke the sleeper.
    EXPECT_LT(std::chrono::steady_clock::now() - cancelledAt, std::chrono::seconds(60));
    // A stop during a wait ends in DeviceSignInCancelled; a stop during a request gives a
    // transient error, as the next test shows.
    EXPECT_THROW(std::rethrow_exception(firstError), DeviceSignInCancelled);
    EXPECT_FALSE(manager.isWorking());
    EXPECT_EQ(storedItem(), std::nullopt);
}

TEST_F(DeviceAccountManagerTest, CancellingDuringARequestIsTransient)
{
    authorizeWith(authorizeReply());
    // The 800 ms delay holds the poll open long enough for the stop to arrive while it is in
    // flight.
    tokenReplies({ScriptedReply{.status = 200, .body = R"({"account_token":"late"})",
                                .delay = std::chrono::milliseconds(800)}});
    std::stop_source stopper;
    std::thread canceller([&] {
        // Stopping only after the server has seen the poll puts the stop inside the request, not
        // before it or in a wait.
        while (m_server.requests("/api/cli/device/token").empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        stopper.request_stop();
    });
    try {
        (void)m_manager.login("Dorvale", m_opener, stopper.get_token());
        ADD_FAILURE() << "login succeeded";
    } catch (const DeviceAccountError& error) {
        EXPECT_EQ(error, DeviceAccountError(DeviceAccountError::Kind::transient, "Varn 서버에 연결할 수 없습니다."));
    }
    canceller.join();
    EXPECT_FALSE(m_manager.isWorking());
    // The token that was on its way must not be stored after the stop.
    EXPECT_EQ(storedItem(), std::nullopt);
}

TEST_F(DeviceAccountManagerTest, ReadingBackAndRemovingTheToken)
{
    EXPECT_EQ(DeviceAccountManager::storedAccountToken(m_keychain), std::nullopt);
    ASSERT_TRUE(m_keychain.add(service, account, "tok-9\n", "aku", std::nullopt).ok());
    // storedAccountToken and storedToken drop the trailing newline, while accountToken returns the
    // value as kept.
    EXPECT_EQ(DeviceAccountManager::storedAccountToken(m_keychain), "tok-9");
    EXPECT_EQ(m_manager.storedToken(), "tok-9");
    EXPECT_EQ(m_manager.accountToken(), "tok-9\n");
    EXPECT_TRUE(m_manager.isLoggedIn());

    EXPECT_TRUE(m_manager.logout());
    EXPECT_EQ(m_keychain.item(service, account), std::nullopt);
    EXPECT_FALSE(m_manager.isLoggedIn());
    EXPECT_EQ(DeviceAccountManager::storedAccountToken(m_keychain), std::nullopt);

    // The flag is the expected isLoggedIn. Whitespace alone trims to no stored token but still
    // counts as logged in, whereas an empty value and bytes that are not valid UTF-8 do not.
    const std::pair<std::string, bool> unusable[] = {{" \n", true}, {"", false}, {"\xff\xfe", false}};
    for (const auto& [bytes, loggedIn] : unusable) {
        SCOPED_TRACE(bytes);
        (void)m_keychain.remove(service, account);
        ASSERT_TRUE(m_keychain.add(service, account, bytes, "aku", std::nullopt).ok());
        EXPECT_EQ(DeviceAccountManager::storedAccountToken(m_keychain), std::nullopt);
        // A new manager each round keeps anything m_manager has read so far out of the result.
        DeviceAccountManager fresh(m_server.baseURL(), m_http, m_keychain);
        EXPECT_EQ(fresh.isLoggedIn(), loggedIn);
    }
}

TEST_F(DeviceAccountManagerTest, KeychainThatFailsAtFirstDoesNotSignOutForGood)
{
    ASSERT_TRUE(m_keychain.add(service, account, "tok-1", "aku", std::nullopt).ok());
    m_keychain.setReadsFail(true);
    // A failed read is reported as not logged in, without an exception.
    EXPECT_FALSE(m_manager.isLoggedIn());
    EXPECT_EQ(DeviceAccountManager::storedAccountToken(m_keychain), std::nullopt);

    // Unlocked again: the same manager sees the token.
    m_keychain.setReadsFail(false);
    // The earlier failure must not be remembered, or a keychain locked at startup would leave the
    // user signed out until a restart.
    EXPECT_TRUE(m_manager.isLoggedIn());
    EXPECT_EQ(m_manager.accountToken(), "tok-1");
}

TEST_F(DeviceAccountManagerTest, DefaultSleeperWaitsAndStops)
{
    const auto start = std::chrono::steady_clock::now();
    // An empty stop token can never be stopped, so the full 0.02 seconds pass and the result is
    // true.
    EXPECT_TRUE(DeviceAccountManager::interruptibleSleep(0.02, {}));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
    std::stop_source stopped;
    stopped.request_stop();
    // The stop is already requested, so the result is false; a sleeper that ignored the token
    // would hold the test for a minute.
    EXPECT_FALSE(DeviceAccountManager::interruptibleSleep(60, stopped.get_token()));
}
