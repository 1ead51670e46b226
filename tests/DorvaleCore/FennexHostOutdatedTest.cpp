/*
 * Checks how installed host apps become update findings, from reading bundles on disk to comparing
 * feed answers with the installed builds. `hints` picks the owned bundles of a folder, `evaluate`
 * judges one feed answer against one hint, and `scan` joins the two through a fetcher. The early
 * tests need no network: they use a temporary folder or literal feed texts. The two scan tests put
 * a loopback server behind the feed URLs, because their subject is the order of answers and the
 * number of requests open together.
 */
#include "DorvaleCore/FennexHostOutdated.h"

#include "DorvaleCore/URLSessionFetcher.h"

#include "HostAppFixture.h"
#include "LoopbackServer.h"
#include "TempHome.h"

#include "InteropKit/FennexCDNFeed.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/JsonDecodeError.h"
#include "PlatformKit/PropertyList.h"
#include "PlatformKit/URLSession.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

using namespace DorvaleCore;
using namespace DorvaleCoreTest;
using FennexHostOutdated::Finding;
using FennexHostOutdated::Hint;

namespace {

// Wraps the code in an optional so that the case tables can put `std::nullopt` beside it for an
// answer that was not HTTP.
std::optional<PlatformKit::HTTPURLResponse> status(int code)
{
    return PlatformKit::HTTPURLResponse{code, "https://cdn.example/feed.xml"};
}

/// Feeds over the URL session without the product fetcher's few seconds per feed, which a
/// loaded machine opening hundreds of connections can spend before the last one is asked:
/// no request here gives up before ctest's time-out ends the test.
class PatientFetcher final : public NativeFennexReceive::AppcastFetching {
public:
    // Keeps only a reference, so the session has to outlive the fetcher.
    explicit PatientFetcher(const PlatformKit::URLSession& session) : m_session(session) {}

    // Builds one request per URL in the order given and hands them over in a single call, so how
    // many run together is up to the session and not to this class.
    [[nodiscard]] std::vector<PlatformKit::DataResult> dataAll(const std::vector<std::string>& urls) const override
    {
        // 24 * 60 * 60 is 86,400 seconds, far longer than a test run.
        constexpr double aDay = 24.0 * 60 * 60;
        std::vector<PlatformKit::URLRequest> requests;
        for (const std::string& url : urls) {
            requests.push_back(PlatformKit::URLRequest{.url = url, .timeout = aDay});
        }
        return m_session.dataAll(requests);
    }

private:
    const PlatformKit::URLSession& m_session;
};

}  // namespace

// One folder holds every kind of bundle at once, so the expected list proves both what is kept and
// what is skipped. The order is by plain text, where capitals come before small letters: Beta,
// Cam, Mac, then alpha.
TEST(FennexHostOutdatedTest, HintsAreTheOwnedAppsInNameOrder)
{
    const TestSupport::TempHome home;
    const std::string apps = home.file("Applications");
    // The blank before the address and the line break after it must be trimmed: the expected hint
    // has the bare URL.
    writeHostApp(apps, "alpha.app", hostAppInfo("net.kelvane.alpha", "7", std::string(" https://feeds.example/a.xml\n")));
    // A feed of nothing but white space counts as no feed, so this app gets the CDN address made
    // from its bundle id.
    writeHostApp(apps, "Beta.app", hostAppInfo("net.kelvane.beta", "3", std::string(" \n\t")));
    writeHostApp(apps, "Cam.app", {{"CFBundleIdentifier", "net.kelvane.cam"}});  // no build
    // Starts with the same letters but has no dot after "net.kelvane", so it is not an owned app.
    writeHostApp(apps, "Joined.app", hostAppInfo("net.kelvaneviewer", "1"));
    writeHostApp(apps, "Foreign.app", hostAppInfo("org.kelvane.viewer", "1"));
    // The prefix is matched with case, so capitals in the identifier keep this app out.
    writeHostApp(apps, "Upper.app", hostAppInfo("NET.KELVANE.upper", "1"));
    // A missing identifier, or one that is a number as in the next bundle, drops the app without
    // an exception.
    writeHostApp(apps, "Nameless.app", {{"CFBundleVersion", "1"}});
    writeHostApp(apps, "NumberID.app", {{"CFBundleIdentifier", 5}});
    auto phone = hostAppInfo("net.kelvane.phone", "1");
    // The flag counts by its value and not by its presence: true drops the app here, while false
    // on Mac.app below keeps it.
    phone["LSRequiresIPhoneOS"] = true;
    writeHostApp(apps, "Phone.app", phone);
    auto mac = hostAppInfo("net.kelvane.mac", "2");
    mac["LSRequiresIPhoneOS"] = false;
    mac["FXPublicEDKey"] = "a2V5";
    writeHostApp(apps, "Mac.app", mac);
    PlatformKit::createDirectories(apps + "/Empty.app");                       // no Info.plist
    // A property list that cannot be parsed must cost only its own bundle, not the whole listing.
    TestSupport::writeTestFile(apps + "/Broken.app/Contents/Info.plist", "not a list");
    // This one parses, but its root is an array and so has no keys to read.
    PlatformKit::writePropertyList(apps + "/Array.app/Contents/Info.plist", nlohmann::json::array({"x"}));
    writeHostApp(apps + "/Utilities", "Deep.app", hostAppInfo("net.kelvane.deep", "1"));  // not descended
    // The ".app" ending is matched with case, so this owned identifier gives no hint.
    writeHostApp(apps, "Suffix.APP", hostAppInfo("net.kelvane.suffix", "1"));
    TestSupport::writeTestFile(apps + "/notes.txt", "x");

    // Takes the fallback address from the feed library, so the test pins which bundle id is used
    // and not how the address is spelled.
    const auto cdn = [](const std::string& bundleID) {
        return InteropKit::FennexCDNFeed::feedURL(bundleID, InteropKit::FennexCDNFeed::defaultBaseURL);
    };
    // Cam.app shows that a missing build becomes an empty string and does not drop the app. Only
    // Mac.app has a key, so the other rows leave that member at its default.
    const std::vector<Hint> expected = {
        {"Beta.app", "net.kelvane.beta", apps + "/Beta.app", "3", cdn("net.kelvane.beta")},
        {"Cam.app", "net.kelvane.cam", apps + "/Cam.app", "", cdn("net.kelvane.cam")},
        {"Mac.app", "net.kelvane.mac", apps + "/Mac.app", "2", cdn("net.kelvane.mac"), "a2V5"},
        {"alpha.app", "net.kelvane.alpha", apps + "/alpha.app", "7", "https://feeds.example/a.xml"},
    };
    EXPECT_EQ(FennexHostOutdated::hints(apps, FennexHostOutdated::ownedBundlePrefix), expected);
    // A folder that does not exist and a path that is a plain file both give an empty list, not an
    // error.
    EXPECT_TRUE(FennexHostOutdated::hints(home.file("missing"), "net.kelvane.").empty());
    EXPECT_TRUE(FennexHostOutdated::hints(apps + "/notes.txt", "net.kelvane.").empty());
}

TEST(FennexHostOutdatedTest, EvaluatesOneFeedsAnswer)
{
    // Build 1.9 against the feed's 1.10 tells number order from text order: 10 is above 9, while
    // as text "1.10" sorts before "1.9".
    const Hint hint{"Viewer.app", "net.kelvane.viewer", "/Apps/Viewer.app", "1.9", "https://cdn.example/feed.xml"};
    // The feed's enclosure length (10) and what the hint read of the key are carried.
    const Finding newer{"Viewer.app", "net.kelvane.viewer", "/Apps/Viewer.app", "1.9", "1.10", "1.1",
                        "https://cdn.example/v.zip", "c2ln", 10, true};
    // Each refused row differs from an accepted one in what its name says. The 304, 404 and
    // non-HTTP rows still carry the newer build 1.10, so the response alone must turn them down.
    const struct {
        const char* name;
        std::string feed;
        std::optional<PlatformKit::HTTPURLResponse> response;
        std::optional<Finding> expected;
    } cases[] = {
        {"newer, signature carried", appcastOf("1.10", "1.1", "https://cdn.example/v.zip", "c2ln"), status(200), newer},
        {"206 is a success", appcastOf("1.10", "1.1", "https://cdn.example/v.zip", "c2ln"), status(206), newer},
        {"not modified", appcastOf("1.10", "1.1", "https://cdn.example/v.zip"), status(304), std::nullopt},
        {"not found", appcastOf("1.10", "1.1", "https://cdn.example/v.zip"), status(404), std::nullopt},
        {"not HTTP", appcastOf("1.10", "1.1", "https://cdn.example/v.zip"), std::nullopt, std::nullopt},
        {"the same build", appcastOf("1.9", "1.0", "https://cdn.example/v.zip"), status(200), std::nullopt},
        {"an older build", appcastOf("1.8", "1.0", "https://cdn.example/v.zip"), status(200), std::nullopt},
        {"empty enclosure", appcastOf("2", "2.0", ""), status(200), std::nullopt},
        {"plain http to another machine", appcastOf("2", "2.0", "http://cdn.example/v.zip"), status(200), std::nullopt},
        {"not a web address", appcastOf("2", "2.0", "file:///tmp/v.zip"), status(200), std::nullopt},
        {"not a URL", appcastOf("2", "2.0", "v.zip"), status(200), std::nullopt},
        {"not a feed", "<html>", status(200), std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(FennexHostOutdated::evaluate(hint, testCase.feed, testCase.response), testCase.expected);
    }
    // Plain http is accepted for the loopback address, though the table above refuses it for
    // another machine. The scan tests depend on this, since their server speaks plain http.
    const auto loopback = FennexHostOutdated::evaluate(hint, appcastOf("2", "2.0", "http://127.0.0.1:9/v.zip"), status(200));
    // Has to be an ASSERT, because the next lines read through the optional.
    ASSERT_TRUE(loopback);
    EXPECT_EQ(loopback->enclosureURL, "http://127.0.0.1:9/v.zip");
    // A feed without a signature gives no value, which differs from an empty signature.
    EXPECT_EQ(loopback->edSignature, std::nullopt);
    // A copy with only the key changed, so the key seen in the finding can come from nowhere but
    // the hint.
    Hint keyed = hint;
    keyed.publicKey = "a2V5";
    EXPECT_EQ(FennexHostOutdated::evaluate(keyed, appcastOf("2", "2.0", "https://cdn.example/v.zip"), status(200))
                  ->scannedPublicKey,
              "a2V5");

    // The order of builds: any build is newer than a missing one; "+5" has no order
    // against 5; a release before a beta of the installed build is no update.
    for (const auto& [published, installed, isNewer] :
         {std::tuple{"12", "9", true}, {"9", "12", false}, {"+5", "5", false}, {"5", "+5", false}, {"1.10", "1.9", true},
          {"2", "", true}, {"abc", "abc", false}, {"99a", "100", false}, {"1", "2.0b1", false}, {"3", "2.0b1", true}}) {
        // Both values are C string pointers, which + cannot join, so the first is turned into a
        // string.
        SCOPED_TRACE(std::string(published) + " against " + installed);
        // "99a" against "100" shows that text order is not used: as text it would sort after "100"
        // and count as newer.
        EXPECT_EQ(FennexHostOutdated::publishedIsNewer(published, installed), isNewer);
    }
}

// The signature is set on purpose and must be absent from the JSON, which holds seven keys and no
// more.
TEST(FennexHostOutdatedTest, FindingsKeepTheirSevenJsonKeys)
{
    const Finding finding{"Viewer.app", "net.kelvane.viewer", "/Apps/Viewer.app", "9", "12", "1.2",
                          "https://cdn.example/v.zip", "c2ln"};
    const nlohmann::json json = finding.toJson();
    EXPECT_EQ(json, nlohmann::json::parse(R"({"name":"Viewer.app","bundleID":"net.kelvane.viewer",
        "appPath":"/Apps/Viewer.app","installedBuild":"9","publishedBuild":"12","publishedShort":"1.2",
        "enclosureURL":"https://cdn.example/v.zip"})"));
    // Reading the JSON back cannot restore the signature, so the expected value is a copy without
    // it. The members after the signature were left at their defaults and compare equal.
    Finding withoutSignature = finding;
    withoutSignature.edSignature.reset();
    EXPECT_EQ(Finding::fromJson(json), withoutSignature);
    // Every key is required and has to be a string: it is first removed and then replaced by the
    // number 1, and both must raise the decode error.
    for (const char* key : {"name", "bundleID", "appPath", "installedBuild", "publishedBuild", "publishedShort",
                            "enclosureURL"}) {
        SCOPED_TRACE(key);
        nlohmann::json missing = json;
        missing.erase(key);
        EXPECT_THROW((void)Finding::fromJson(missing), PlatformKit::JsonDecodeError);
        // Starts again from the full JSON, so that the wrong type is the only thing wrong with it.
        nlohmann::json number = json;
        number[key] = 1;
        EXPECT_THROW((void)Finding::fromJson(number), PlatformKit::JsonDecodeError);
    }
}

TEST(FennexHostOutdatedTest, ScanReportsNewerFeedsInNameOrderWhateverOrderTheyAnswerIn)
{
    const TestSupport::TempHome home;
    TestSupport::LoopbackServer server;
    const std::string apps = home.file("Applications");
    const std::string base = server.baseURL();
    // The first names answer last.
    writeHostApp(apps, "Alpha.app", hostAppInfo("net.kelvane.alpha", "1.9", base + "/alpha.xml"));
    writeHostApp(apps, "Beta.app", hostAppInfo("net.kelvane.beta", "4", base + "/beta.xml"));
    // No reply is registered for this feed below, so it must end without a finding and leave the
    // others alone.
    writeHostApp(apps, "Gone.app", hostAppInfo("net.kelvane.gone", "1", base + "/gone.xml"));
    writeHostApp(apps, "Same.app", hostAppInfo("net.kelvane.same", "5", base + "/same.xml"));
    writeHostApp(apps, "Stale.app", hostAppInfo("net.kelvane.stale", "5", base + "/stale.xml"));
    // A feed value that is not a URL must not stop the scan of the remaining apps.
    writeHostApp(apps, "Typo.app", hostAppInfo("net.kelvane.typo", "1", std::string("not a url")));
    // Has no installed build, and any published build is newer than none, so even build 1 is
    // reported.
    writeHostApp(apps, "Zed.app", hostAppInfo("net.kelvane.zed", "", base + "/zed.xml"));
    writeHostApp(apps, "Other.app", hostAppInfo("org.example.other", "1", base + "/other.xml"));
    using std::chrono::milliseconds;
    // With all feeds asked together, Zed answers at once, Beta after 300 ms and Alpha after 600
    // ms, the reverse of the order the findings must have.
    server.reply("GET", "/alpha.xml", {.body = appcastOf("1.10", "1.1", base + "/alpha.zip"), .delay = milliseconds(600)});
    server.reply("GET", "/beta.xml", {.body = appcastOf("5", "5.0", base + "/beta.zip"), .delay = milliseconds(300)});
    server.reply("GET", "/same.xml", {.body = appcastOf("5", "5.0", base + "/same.zip")});
    // The body offers build 6 over the installed 5, so only the 304 status keeps this app out of
    // the findings.
    server.reply("GET", "/stale.xml", {.status = 304, .body = appcastOf("6", "6.0", base + "/stale.zip")});
    server.reply("GET", "/zed.xml", {.body = appcastOf("1", "0.1", base + "/zed.zip")});

    const PlatformKit::URLSession session;
    const NativeFennexReceive::URLSessionFetcher fetcher(session);
    const auto findings = FennexHostOutdated::scan(apps, fetcher);
    const std::vector<Finding> expected = {
        {"Alpha.app", "net.kelvane.alpha", apps + "/Alpha.app", "1.9", "1.10", "1.1", base + "/alpha.zip", {}, 10, true},
        {"Beta.app", "net.kelvane.beta", apps + "/Beta.app", "4", "5", "5.0", base + "/beta.zip", {}, 10, true},
        {"Zed.app", "net.kelvane.zed", apps + "/Zed.app", "", "1", "0.1", base + "/zed.zip", {}, 10, true},
    };
    EXPECT_EQ(findings, expected);
    // A foreign app is dropped before the network step: its feed is never even asked for.
    EXPECT_TRUE(server.requests("/other.xml").empty());
    for (const auto& request : server.requests()) {
        EXPECT_EQ(request.headers.count("authorization"), 0U) << request.path;  // feeds are public
    }
    EXPECT_TRUE(FennexHostOutdated::scan(home.file("missing"), fetcher).empty());
}

TEST(FennexHostOutdatedTest, ScanHasEveryFeedInFlightAtOnce)
{
    const TestSupport::TempHome home;
    // Declared before the server, whose handlers use them until it stops.
    std::mutex mutex;
    std::condition_variable arrived;
    // The three counters are shared by the server's handler threads and are touched only while the
    // mutex is held. `asked` only grows; `inFlight` rises and falls.
    int asked = 0;
    int inFlight = 0;
    int mostInFlight = 0;
    TestSupport::LoopbackServer server;
    const std::string apps = home.file("Applications");
    constexpr int count = 200;
    for (int i = 0; i < count; ++i) {
        // Counting from 1000 gives every name four digits, so text order equals number order. With
        // plain numbers "App10" would sort before "App2".
        const std::string name = "App" + std::to_string(1000 + i);
        writeHostApp(apps, name + ".app", hostAppInfo("net.kelvane." + name, "1", server.baseURL() + "/" + name + ".xml"));
    }
    // Each feed answers only once every feed has been asked for, so the scan ends only
    // when all of them were in flight together: one that asked one after another, or in
    // small batches, never ends, and ctest's time-out stops it.
    for (int i = 0; i < count; ++i) {
        const std::string name = "App" + std::to_string(1000 + i);
        // The name is captured by value because it ends with each turn of the loop; the counters
        // are captured by reference because all handlers must share them.
        server.handle("GET", "/" + name + ".xml", [&, name](const TestSupport::RecordedRequest&) {
            std::unique_lock lock(mutex);
            ++asked;
            mostInFlight = std::max(mostInFlight, ++inFlight);
            arrived.notify_all();
            // Waiting gives up the mutex, so the next request can get in and count itself. The
            // condition looks at `asked` and not at `inFlight`: once request 200 arrives, handlers
            // start to leave, and a late waker would find `inFlight` below 200 and wait for ever.
            arrived.wait(lock, [&] { return asked >= count; });
            --inFlight;
            return TestSupport::ScriptedReply{.body = appcastOf("2", "2.0", "https://cdn.example/" + name + ".zip")};
        });
    }
    // Its own thread start-up would otherwise hold the server's first burst back.
    server.reserveWorkers(count);
    const PlatformKit::URLSession session;
    const auto findings = FennexHostOutdated::scan(apps, PatientFetcher(session));
    // An ASSERT, since `front` and `back` below need a list that is not empty.
    ASSERT_EQ(findings.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(findings.front().name, "App1000.app");
    EXPECT_EQ(findings.back().name, "App1199.app");
    // The server is still alive here, so the counters are read under the same lock its handlers
    // use.
    const std::scoped_lock lock(mutex);
    EXPECT_EQ(asked, count);
    EXPECT_EQ(mostInFlight, count);
}
