/*
 * Drives the store's HTTP client against a scripted loopback server and checks what it sends, what
 * it retries and how it fails. A call asks the key provider for a key on each attempt, sends the
 * request, and then decodes the answer, waits and tries again, or throws. The tests therefore
 * count keys to count attempts, and read the server's record to see what really went out. Bundles
 * follow the same path but land in a file, so the temporary folder is checked for leftovers. Time
 * limits are shortened through the session's configuration.
 */
#include "VarnCoreKit/VarnAPIClient.h"

#include "VarnCoreKit/APIError.h"
#include "VarnCoreKit/DownloadBounds.h"
#include "VarnCoreKit/VarnVaultError.h"

#include "LoopbackServer.h"
#include "TempHome.h"

#include "LocalizationKit/CLILocalization.h"

#include "PlatformKit/Json.h"
#include "PlatformKit/Sha256.h"
#include "PlatformKit/URLError.h"
#include "PlatformKit/URLSession.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>

using namespace VarnCoreKit;
using PlatformKit::URLError;
using PlatformKit::URLSession;
using TestSupport::ScriptedReply;
namespace fs = std::filesystem;

namespace {

constexpr const char* libraryBody =
    R"({"items":[{"product":{"id":7,"name":"Tool"},"bundle":{"available":true,"sha256":"ab"}}]})";

// Gives each test its own server, session and temporary home, with a key counter shared by the
// clients that countingKey serves.
class VarnAPIClientTest : public ::testing::Test {
protected:
    TestSupport::TempHome home;
    TestSupport::LoopbackServer server;
    URLSession session;
    std::atomic<int> keyCalls{0};

    void SetUp() override
    {
        // Bundles without a given path go to TMPDIR; a folder of the test's own lets it demand
        // that nothing else is in there.
        fs::create_directories(home.file("tmp"));
        home.setEnv("TMPDIR", home.file("tmp"));
    }

    // Each call returns a new key, key-1, key-2 and so on, so a header shows which attempt sent
    // it.
    [[nodiscard]] APIKeyProvider countingKey()
    {
        return [this] { return "key-" + std::to_string(++keyCalls); };
    }

    // An empty base stands for the loopback server.
    [[nodiscard]] VarnAPIClient client(int attempts, const std::string& base = {})
    {
        return VarnAPIClient(base.empty() ? server.baseURL() : base, session, attempts, countingKey());
    }

    /// Answers the replies in order and notes when each request came in.
    void scriptTimed(const std::string& path, std::vector<ScriptedReply> replies)
    {
        // The last reply repeats once the list is used up. The counter sits behind a shared
        // pointer so that copies of the handler keep one count, and the lock covers it along with
        // the times.
        server.handle("GET", path, [this, replies, count = std::make_shared<std::size_t>(0)](const auto&) {
            const std::lock_guard lock(m_timesMutex);
            m_times.push_back(std::chrono::steady_clock::now());
            return replies.at(std::min((*count)++, replies.size() - 1));
        });
    }

    /// The gaps between the three timed requests are the back-off of attempt × `step`
    /// seconds. Each takes at least its wait, and a loaded machine stretches it by the time
    /// an attempt takes, which stays far below the ceiling of ten times the wait: a back-off
    /// that waits ten times too long reaches the ceiling on any machine.
    void expectBackOff(double step)
    {
        const std::lock_guard lock(m_timesMutex);
        // Three requests give two gaps, so this check also guards the comparison below against
        // running on too few entries.
        ASSERT_EQ(m_times.size(), 3u);
        for (std::size_t attempt = 1; attempt < m_times.size(); ++attempt) {
            const double wait = step * static_cast<double>(attempt);
            const double gap = std::chrono::duration<double>(m_times[attempt] - m_times[attempt - 1]).count();
            SCOPED_TRACE("the wait after attempt " + std::to_string(attempt) + ", " + std::to_string(wait) + " s");
            EXPECT_GE(gap, wait - 0.01);
            EXPECT_LT(gap, 10 * wait);
        }
    }

private:
    std::mutex m_timesMutex;
    std::vector<std::chrono::steady_clock::time_point> m_times;
};

TEST_F(VarnAPIClientTest, SendsBearerAndAcceptHeaders)
{
    server.reply("GET", "/api/library", ScriptedReply{.body = libraryBody});
    const auto items = client(3).library();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].id(), 7);
    const auto requests = server.requests("/api/library");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].headers.at("authorization"), "Bearer key-1");
    EXPECT_EQ(requests[0].headers.at("accept"), "application/json");
}

TEST_F(VarnAPIClientTest, RetriesBusyStatusWithFreshKeyPerAttempt)
{
    // Two busy answers use up two of the three attempts, and the third brings the library.
    scriptTimed("/api/library", {{.status = 503, .body = "busy"}, {.status = 503, .body = "busy"}, {.body = libraryBody}});
    EXPECT_EQ(client(3).library().size(), 1u);

    EXPECT_EQ(keyCalls, 3);
    const auto requests = server.requests("/api/library");
    ASSERT_EQ(requests.size(), 3u);
    // The provider is asked again for each attempt, so a key that was replaced in the meantime is
    // picked up by the next one.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(requests[static_cast<std::size_t>(i)].headers.at("authorization"), "Bearer key-" + std::to_string(i + 1));
    }
    // The gaps are at least 0.15 s and 0.30 s, less 10 ms of tolerance.
    expectBackOff(0.15);
}

TEST_F(VarnAPIClientTest, ReportsOtherStatusesAfterOneAttempt)
{
    // None of these is retried, not even 500 or 429, although the client has three attempts;
    // status and body reach the caller unchanged.
    for (const int status : {500, 429, 404, 401}) {
        SCOPED_TRACE(status);
        keyCalls = 0;
        server.reply("GET", "/api/library", ScriptedReply{.status = status, .body = "nope " + std::to_string(status)});
        try {
            (void)client(3).library();
            FAIL() << "no error";
        } catch (const APIError& error) {
            EXPECT_EQ(error.status(), status);
            EXPECT_EQ(error.body(), "nope " + std::to_string(status));
        }
        EXPECT_EQ(keyCalls, 1);
    }
}

TEST_F(VarnAPIClientTest, GivesUpAfterLastAttempt)
{
    struct Case {
        int attempts;
        int expectedCalls;
    };
    // Zero and negative attempts still make one request.
    for (const Case testCase : {Case{3, 3}, Case{1, 1}, Case{0, 1}, Case{-2, 1}}) {
        SCOPED_TRACE(testCase.attempts);
        keyCalls = 0;
        server.reply("GET", "/api/product-content.css",
                     {ScriptedReply{.status = 502, .body = "first"}, ScriptedReply{.status = 502, .body = "last"}});
        try {
            (void)client(testCase.attempts).productContentCss();
            FAIL() << "no error";
        } catch (const APIError& error) {
            EXPECT_EQ(error.status(), 502);
            // The error carries the answer of the final attempt: with three attempts the bodies
            // are first, last, last.
            EXPECT_EQ(error.body(), testCase.expectedCalls == 1 ? "first" : "last");
        }
        EXPECT_EQ(keyCalls, testCase.expectedCalls);
    }
}

TEST_F(VarnAPIClientTest, TimeOutsBecomeStatus504ForDataAndStayForBundles)
{
    // The idle limit of 0.1 s runs out long before the 400 ms after which the server answers.
    URLSession quick(URLSession::Configuration{.timeoutLimit = 0.1});
    server.reply("GET", "/api/library", ScriptedReply{.body = libraryBody, .delay = std::chrono::milliseconds(400)});
    server.reply("GET", "/api/products/5/bundle", ScriptedReply{.body = "zip", .delay = std::chrono::milliseconds(400)});

    VarnAPIClient api(server.baseURL(), quick, 3, countingKey());
    try {
        (void)api.library();
        FAIL() << "no time-out";
    } catch (const APIError& error) {
        EXPECT_EQ(error.status(), 504);
        EXPECT_EQ(error.body(), "요청 시간 초과 — 네트워크/서버 부하 가능");
        EXPECT_EQ(std::string(error.what()), LocalizationKit::CLILocalization::format("VarnAPIClient.return-3", {"504"})
                                                 + ": 요청 시간 초과 — 네트워크/서버 부하 가능");
    }
    // Time-outs are retried like busy answers; status 504 appears only after the third.
    EXPECT_EQ(keyCalls, 3);

    keyCalls = 0;
    try {
        (void)api.downloadBundle(5);
        FAIL() << "no time-out";
    } catch (const URLError& error) {
        EXPECT_EQ(error.code(), URLError::timedOut);
    }
    EXPECT_EQ(keyCalls, 3);
    EXPECT_TRUE(fs::is_empty(home.file("tmp"))) << "no partial download is left";
}

TEST_F(VarnAPIClientTest, OneDeadlineCoversEveryAttemptAndAnswersAreBounded)
{
    // The deadlines run 200 times faster here (0.9 s); a byte every 100 ms never lets the
    // idle limit end an attempt, so only the deadline can.
    const double scale = 0.005;
    URLSession scaled(URLSession::Configuration{.timeoutLimit = std::nullopt, .deadlineScale = scale});
    VarnAPIClient api(server.baseURL(), scaled, 3, countingKey());
    // At a byte every 100 ms the body would take several seconds, well past the deadline of about
    // 0.9 s.
    server.reply("GET", "/api/library",
                 ScriptedReply{.body = libraryBody, .trickle = std::chrono::milliseconds(100)});
    server.reply("GET", "/api/products/5/bundle",
                 ScriptedReply{.body = std::string(100, 'z'), .trickle = std::chrono::milliseconds(100)});
    struct Case {
        const char* name;
        std::function<void()> call;
        double deadline;
    };
    // The bundle's waits are 0.2 and 0.4 s, which makes 180.6 s. Its size alone would give 120 s
    // and a fraction, so the longer time allowed for the attempts applies.
    const Case cases[] = {
        // Three attempts' idle limits, set-up and waits: 3 × (45 + 15) + 0.15 + 0.3 s.
        {"library", [&] { (void)api.library(); }, 180.45 * scale},
        {"bundle", [&] { api.downloadBundle(5, home.file("tmp/b.zip"), 100, {}); }, 180.6 * scale},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        keyCalls = 0;
        const auto started = std::chrono::steady_clock::now();
        try {
            c.call();
            ADD_FAILURE() << "no time-out";
        } catch (const APIError& error) {
            // The overall deadline gives status 504 for bundles as well, unlike an idle time-out,
            // which stays a URLError for them.
            EXPECT_EQ(error.status(), 504);
            EXPECT_EQ(error.body(), "요청 시간 초과 — 네트워크/서버 부하 가능");
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
        // The time-out itself shows the deadline ended the call (the trickle would have
        // answered); a loaded machine may end it late, so there is no upper bound.
        EXPECT_GE(took.count(), c.deadline - 0.05);
        EXPECT_EQ(keyCalls, 1) << "the deadline ends the operation, no attempt follows";
        EXPECT_TRUE(fs::is_empty(home.file("tmp"))) << "no partial download is left";
    }

    // Past the declared size plus its margin the bundle is cut off, once, and nothing stays.
    VarnAPIClient plain = client(3);  // with the deadlines in full
    keyCalls = 0;
    // One byte more than the declared 100 plus the margin.
    server.reply("GET", "/api/products/6/bundle",
                 ScriptedReply{.body = std::string(100 + DownloadBounds::sizeMarginBytes + 1, 'z')});
    try {
        plain.downloadBundle(6, home.file("tmp/b.zip"), 100, {});
        ADD_FAILURE() << "downloaded past the declared size";
    } catch (const URLError& error) {
        EXPECT_EQ(error.code(), URLError::dataLengthExceedsMaximum);
        // The message names the declared size, not the larger limit that was enforced.
        EXPECT_STREQ(error.what(), "The bundle runs past the 100 bytes the catalogue gives for it.");
    }
    EXPECT_EQ(keyCalls, 1);
    EXPECT_TRUE(fs::is_empty(home.file("tmp")));
    // Exactly at the limit the same download goes through, which pins the boundary from both
    // sides.
    server.reply("GET", "/api/products/6/bundle", ScriptedReply{.body = std::string(100 + DownloadBounds::sizeMarginBytes, 'z')});
    plain.downloadBundle(6, home.file("tmp/b.zip"), 100, {});
    EXPECT_EQ(fs::file_size(home.file("tmp/b.zip")), 100 + DownloadBounds::sizeMarginBytes) << "the margin is allowed";
    // Clears the folder again after the one download here that was meant to succeed.
    fs::remove(home.file("tmp/b.zip"));

    // A data answer past its bound is refused.
    server.reply("GET", "/api/products/8/detail",
                 ScriptedReply{.body = std::string(VarnAPIClient::maximumAnswerBytes + 1, ' ')});
    // The body is blanks only, one byte too long. The size has to be refused before decoding, or a
    // JSON error would come out instead.
    try {
        (void)plain.productDetail(8);
        ADD_FAILURE() << "read an answer past the bound";
    } catch (const URLError& error) {
        EXPECT_EQ(error.code(), URLError::dataLengthExceedsMaximum);
    }
}

TEST_F(VarnAPIClientTest, ASmallBundleThatNeverAnswersEndsInThePlatformsTimeOut)
{
    // Deadlines 50 times faster and idle limits of 0.8 s: the three idle time-outs and
    // the waits of 0.2 s and 0.4 s take 3 s, past the 2.4 s a 100-byte bundle is given
    // by its size, within the attempts' own 3.6 s.
    const double scale = 0.02;
    URLSession scaled(URLSession::Configuration{.timeoutLimit = 0.8, .deadlineScale = scale});
    VarnAPIClient api(server.baseURL(), scaled, 3, countingKey());
    // The answer comes after 1.5 s, past the idle limit of 0.8 s, so each of the three attempts
    // times out on its own.
    server.reply("GET", "/api/products/5/bundle",
                 ScriptedReply{.body = std::string(100, 'z'), .delay = std::chrono::milliseconds(1500)});
    const auto started = std::chrono::steady_clock::now();
    try {
        (void)api.downloadBundle(5, home.file("tmp/b.zip"), 100, {});
        FAIL() << "no time-out";
    } catch (const URLError& error) {
        EXPECT_EQ(error.code(), URLError::timedOut);
    } catch (const APIError& error) {
        FAIL() << "the deadline cut an attempt short: " << error.status() << " " << error.what();
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    // Three idle limits and both waits, 2.4 + 0.6 s, less a small tolerance: at least 2.95 s. The
    // waits are not shortened by the deadline scale.
    EXPECT_GE(took.count(), 3 * 0.8 + 0.6 - 0.05);
    EXPECT_EQ(keyCalls, 3);
    EXPECT_TRUE(fs::is_empty(home.file("tmp"))) << "no partial download is left";
}

TEST(DownloadBoundsTest, StatedFigures)
{
    // A declared size gets 64 KiB on top, so 1000 becomes 66536. An absent or negative size falls
    // back to 4 GiB.
    EXPECT_EQ(DownloadBounds::maximumBytes(1000), 1000 + 64 * 1024);
    EXPECT_EQ(DownloadBounds::maximumBytes(std::nullopt), 4LL << 30);
    EXPECT_EQ(DownloadBounds::maximumBytes(-5), 4LL << 30);
    // 120 s plus the largest allowed size at 256 KiB per second: for 1 GiB that is 120 + 4096.25 =
    // 4216.25 s. Without a size, 4 GiB gives 120 + 16384 s.
    EXPECT_DOUBLE_EQ(DownloadBounds::deadlineSeconds(1LL << 30), 120 + ((1LL << 30) + 65536) / (256.0 * 1024));
    EXPECT_DOUBLE_EQ(DownloadBounds::deadlineSeconds(std::nullopt), 120 + 16384);
}

TEST_F(VarnAPIClientTest, KeepsBasePathAndEncodesAssetPaths)
{
    // The paths are registered in plain form, with the blank and the percent sign, while the
    // client sends them encoded.
    server.reply("GET", "/store/api/products/9/detail", ScriptedReply{.body = R"({"hero_path":"h.png"})"});
    server.reply("GET", "/store/api/products/9/content-assets/img/hero shot.png", ScriptedReply{.body = "PNG"});
    server.reply("GET", "/store/api/products/9/content-assets/100%/a", ScriptedReply{.body = "pct"});

    // A base with or without a closing slash must lead to the same paths, and its own part
    // "/store" has to stay in front.
    for (const std::string& base : {server.baseURL() + "/store", server.baseURL() + "/store/"}) {
        SCOPED_TRACE(base);
        VarnAPIClient api = client(1, base);
        EXPECT_EQ(api.productDetail(9).hero_path, "h.png");
        EXPECT_EQ(api.contentAsset(9, "img/hero shot.png"), "PNG");
        EXPECT_EQ(api.contentAsset(9, "100%/a"), "pct");
    }
    EXPECT_EQ(VarnAPIClient::encodeAssetPath("img/hero shot.png"), "img/hero%20shot.png");
    // Slashes stay as separators, and : @ = + stay as they are. A percent sign is encoded too, ü
    // becomes its two UTF-8 bytes, and ? and # must be encoded because they would otherwise start
    // a query or a fragment.
    EXPECT_EQ(VarnAPIClient::encodeAssetPath("a%b/ü?#x:@=+"), "a%25b/%C3%BC%3F%23x:@=+");
}

// The digest is taken as the bytes arrive, of the answer that is kept: a retried
// attempt's body counts for nothing.
TEST_F(VarnAPIClientTest, DigestsTheBundleItKeepsAsItArrives)
{
    scriptTimed("/api/products/42/bundle", {{.status = 504, .body = "gateway"}, {.body = "PK-zip-bytes"}});
    const std::string file = home.file("tmp/b.zip");
    // The declared size, 12, is the length of the body that is kept.
    const std::optional<std::string> digest = client(3).downloadBundle(42, file, 12, {});
    ASSERT_TRUE(digest.has_value());
    EXPECT_EQ(*digest, PlatformKit::hexLowercase(PlatformKit::sha256OfFile(file).value()));
    // The fixed value backs up the comparison above, which would also hold if both digests were
    // wrong in the same way.
    EXPECT_EQ(*digest, "1fb9bd7c8f214b764b0da4e9afbe1b57d3268f84c01c4a0d951de7f859ce7bfd");
}

TEST_F(VarnAPIClientTest, SavesBundleUnderItsNameAfterRetries)
{
    scriptTimed("/api/products/42/bundle",
                {{.status = 504, .body = "gateway"}, {.status = 504, .body = "gateway"}, {.body = "PK-zip-bytes"}});
    // Without a target path the client picks a file name itself and returns the path.
    const std::string file = client(3).downloadBundle(42);

    EXPECT_EQ(fs::path(file).parent_path(), fs::path(home.file("tmp")));
    const std::string name = fs::path(file).filename().string();
    ASSERT_TRUE(name.starts_with("varn-bundle-42-") && name.ends_with(".zip")) << name;
    // Cuts off the 15 characters of "varn-bundle-42-" in front and the 4 of ".zip" behind, which
    // must leave the 36 of a UUID in capitals.
    const std::string uuid = name.substr(15, name.size() - 15 - 4);
    EXPECT_EQ(uuid.size(), 36u);
    EXPECT_EQ(uuid.find_first_not_of("0123456789ABCDEF-"), std::string::npos) << uuid;

    std::ifstream stream(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    EXPECT_EQ(bytes.str(), "PK-zip-bytes");
    EXPECT_EQ(std::distance(fs::directory_iterator(home.file("tmp")), fs::directory_iterator()), 1)
        << "failed attempts leave no files";

    // Bundles back off in steps of 0.2 s, so the gaps are at least 0.2 s and 0.4 s, where data
    // requests use 0.15 s.
    expectBackOff(0.2);
}

TEST_F(VarnAPIClientTest, FailedBundleHasEmptyBody)
{
    server.reply("GET", "/api/products/3/bundle", ScriptedReply{.status = 403, .body = "forbidden"});
    try {
        (void)client(3).downloadBundle(3);
        FAIL() << "no error";
    } catch (const APIError& error) {
        EXPECT_EQ(error.status(), 403);
        // The server did send "forbidden", but a failed bundle reports its status alone.
        EXPECT_EQ(error.body(), "");
    }
    EXPECT_TRUE(fs::is_empty(home.file("tmp")));
}

TEST_F(VarnAPIClientTest, BodyTextHandling)
{
    // In a successful text answer a stray byte becomes U+FFFD and the rest is kept; an error body
    // with such a byte is dropped whole, as the next case shows.
    server.reply("GET", "/api/product-content.css", ScriptedReply{.body = "a{}\xff b", .contentType = "text/css"});
    EXPECT_EQ(client(1).productContentCss(), "a{}\uFFFD b");

    server.reply("GET", "/api/library", ScriptedReply{.status = 500, .body = "bad \xff"});
    try {
        (void)client(1).library();
        FAIL() << "no error";
    } catch (const APIError& error) {
        EXPECT_EQ(error.body(), "") << "a body that is not UTF-8 is not shown";
    }

    // The id comes as the string "7" and is not converted to a number.
    server.reply("GET", "/api/library", ScriptedReply{.body = R"({"items":[{"product":{"id":"7","name":"x"}}]})"});
    keyCalls = 0;
    EXPECT_THROW((void)client(3).library(), PlatformKit::JsonDecodeError);
    EXPECT_EQ(keyCalls, 1) << "decoding failures are not retried";
}

// One product's name holding a lone surrogate escape costs that name its character, not
// the whole catalogue.
TEST_F(VarnAPIClientTest, ALoneSurrogateInOneFieldLeavesTheRestOfTheLibrary)
{
    server.reply("GET", "/api/library", ScriptedReply{.body = R"({"items":[
        {"product":{"id":7,"name":"Tool \ud800","description":"d\\ud800"},"bundle":{"available":true,"sha256":"ab"}},
        {"product":{"id":8,"name":"Other \ud83d\ude00"},"bundle":{"available":true,"sha256":"cd"}}]})"});
    const auto items = client(1).library();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id(), 7);
    EXPECT_EQ(items[0].product.name, "Tool \uFFFD");
    EXPECT_EQ(items[0].product.description, "d\\ud800");
    ASSERT_TRUE(items[0].bundle);
    EXPECT_EQ(items[0].bundle->sha256, "ab");
    EXPECT_EQ(items[1].id(), 8);
    EXPECT_EQ(items[1].product.name, "Other \U0001F600");
    EXPECT_EQ(items[1].bundle->sha256, "cd");
}

TEST_F(VarnAPIClientTest, KeyProviderFailuresEndTheRequest)
{
    server.reply("GET", "/api/library", ScriptedReply{.body = libraryBody});
    int calls = 0;
    // An error of the vault's own type passes through unchanged and ends the call at the first
    // attempt, though three are allowed.
    VarnAPIClient vault(server.baseURL(), session, 3, [&]() -> std::string {
        ++calls;
        throw VarnVaultError("Vault 카드가 선택되지 않았습니다.");
    });
    EXPECT_THROW((void)vault.library(), VarnVaultError);
    EXPECT_EQ(calls, 1);

    calls = 0;
    // The first two calls fail with a lost connection and use up two attempts; the third returns a
    // key just in time.
    VarnAPIClient flaky(server.baseURL(), session, 3, [&]() -> std::string {
        if (++calls < 3) {
            throw URLError(URLError::networkConnectionLost, "lost");
        }
        return "k";
    });
    EXPECT_EQ(flaky.library().size(), 1u) << "a retryable transport error of the provider is retried";
    EXPECT_EQ(calls, 3);
    // The key is fetched before the request is sent, so the two failed attempts never reached the
    // server.
    EXPECT_EQ(server.requests("/api/library").size(), 1u);
}

TEST_F(VarnAPIClientTest, RefusesAssetPathsThatLeaveTheAssetFolder)
{
    // Once normalized, a dot segment would send the key to another path of the store.
    for (const char* path : {"../../../library", "img/../../detail", "./hero.png", "img/./hero.png", ".", "..",
                             "img/.."}) {
        SCOPED_TRACE(path);
        keyCalls = 0;
        try {
            (void)client(1).contentAsset(9, path);
            ADD_FAILURE() << "requested";
        } catch (const URLError& error) {
            EXPECT_EQ(error.code(), URLError::badURL);
        }
        // The path is refused before the key provider is asked.
        EXPECT_EQ(keyCalls, 0);
    }
    // Covers all the refused paths at once, so it has to stand before the accepted ones, which do
    // send requests.
    EXPECT_TRUE(server.requests().empty());

    // Dots inside a name are no segment of their own.
    for (const char* path : {"img/hero..png", ".well/x", "...", "a/.b/c"}) {
        SCOPED_TRACE(path);
        server.reply("GET", std::string("/api/products/9/content-assets/") + path, ScriptedReply{.body = "ok"});
        EXPECT_EQ(client(1).contentAsset(9, path), "ok");
    }
}

TEST_F(VarnAPIClientTest, BearerKeyNeverGoesOverPlainHttpToAnotherMachine)
{
    // A name, a private IPv4 address and an IPv6 address: being on a private network does not make
    // a machine local.
    for (const char* base : {"http://store.example.com", "http://10.0.0.8:8080/api", "http://[2001:db8::1]"}) {
        SCOPED_TRACE(base);
        keyCalls = 0;
        try {
            (void)client(3, base).library();
            FAIL() << "sent";
        } catch (const URLError& error) {
            EXPECT_EQ(error.code(), URLError::appTransportSecurityRequiresSecureConnection);
        }
        EXPECT_EQ(keyCalls, 0) << "the key is not even asked for";
    }

    server.reply("GET", "/api/library", ScriptedReply{.body = libraryBody});
    const std::string port = std::to_string(server.port());
    // Plain HTTP is accepted for this machine, whether it is given by name or by number.
    for (const std::string& base : {"http://localhost:" + port, "http://127.0.0.1:" + port}) {
        SCOPED_TRACE(base);
        EXPECT_EQ(client(1, base).library().size(), 1u);
    }
}

TEST_F(VarnAPIClientTest, StopRequestEndsTheWait)
{
    // The stop comes while the first busy answer is on its way, so it is there before the
    // back-off begins: the call ends cancelled with no second attempt, long before the
    // 6.75 s of back-off that ten attempts would wait (that the wait itself breaks off at
    // a stop is SleepTest's to show).
    std::stop_source stop;
    // Asking for the stop inside the handler fixes the order: the request is already out, and the
    // retry has not begun.
    server.handle("GET", "/api/library", [&stop](const auto&) {
        stop.request_stop();
        return ScriptedReply{.status = 503};
    });
    const auto started = std::chrono::steady_clock::now();
    try {
        (void)client(10).library(stop.get_token());
        FAIL() << "not cancelled";
    } catch (const URLError& error) {
        // The cancellation is reported in place of the 503 that was just received.
        EXPECT_EQ(error.code(), URLError::cancelled);
    }
    EXPECT_EQ(server.requests("/api/library").size(), 1u);
    // Ten attempts have nine waits, 0.15 × (1 + 2 + … + 9) = 6.75 s, so a limit of 5 s tells a
    // cancelled call from one that waited them all out.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

}  // namespace
