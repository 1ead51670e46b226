// The host-application phase in process: a temporary applications folder, a fake feed
// fetcher and a fake installer; signed out, so the store phase is skipped.

#include "DorvaleCLI/FennexHostCLI.h"

#include "DorvaleCore/FennexHostInstall.h"
#include "DorvaleCore/URLSessionFetcher.h"
#include "DorvaleCore/URLSessionZipDownloader.h"

#include "FeedFixture.h"
#include "HostAppFixture.h"
#include "HostCLIRun.h"
#include "LoopbackServer.h"
#include "SigningKey.h"
#include "TempHome.h"
#include "ZipFixture.h"

#include "VarnCoreKit/DownloadEngine.h"
#include "VarnCoreKit/DownloadError.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Json.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace DorvaleCLI;
using DorvaleCLITest::HostOutcome;
using DorvaleCLITest::runHost;
using DorvaleCore::FennexHostOutdated::Finding;

namespace {

// Drives the host-application phase in process, at two depths. The first fixture feeds
// FennexHostCLI canned appcasts from a map and records what the install callback is handed; the
// second joins the real fetcher and installer to a loopback HTTP server that holds signed zips. In
// both, a test puts bundles and feeds in place and then calls run, which builds a new
// FennexHostCLI over the temporary applications folder and returns its output, its status and
// whether it took the words at all.
class FakeFetcher final : public DorvaleCore::NativeFennexReceive::AppcastFetching {
public:
    // Answers one result for each url in the order given, repeats included. An unknown url gets a
    // 404 with an empty body, so a mistyped feed address surfaces as an HTTP answer and not as an
    // exception from here.
    std::vector<PlatformKit::DataResult> dataAll(const std::vector<std::string>& urls) const override
    {
        std::vector<PlatformKit::DataResult> results;
        for (const std::string& url : urls) {
            const auto found = feeds.find(url);
            PlatformKit::DataResult result;
            result.response = PlatformKit::DataResponse{found == feeds.end() ? "" : found->second,
                                                        PlatformKit::HTTPURLResponse{found == feeds.end() ? 404 : 200, url}};
            results.push_back(result);
        }
        return results;
    }

    // Appcast text by exact url: a key must match the feed address in the bundle's Info.plist
    // letter for letter. A test may replace an entry between runs, and the next run reads the new
    // text.
    std::map<std::string, std::string> feeds;
};

class FennexHostCLITest : public ::testing::Test {
protected:
    // Sets up one outdated and one current application: Alpha is at build 1 with build 2 on offer,
    // Beta at build 5 with build 5 on offer. The counts of 1 expected in the tests rest on this
    // pair; the short version 2.0 in Beta's feed must not make it a finding.
    FennexHostCLITest()
    {
        // No socket is made at this address, so a connection to the session bus fails here and
        // cannot reach the desktop session of whoever runs the tests.
        home.setEnv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.file("no-session-bus"));
        // The tests compare whole English lines, so the locale is fixed and not taken from the
        // machine.
        home.setEnv("LANG", "en_US.UTF-8");
        const std::string apps = home.file("Applications");
        DorvaleCoreTest::writeHostApp(apps, "Alpha.app",
                                      DorvaleCoreTest::hostAppInfo("net.kelvane.alpha", "1", "https://feeds.example/a.xml"));
        DorvaleCoreTest::writeHostApp(apps, "Beta.app",
                                      DorvaleCoreTest::hostAppInfo("net.kelvane.beta", "5", "https://feeds.example/b.xml"));
        fetcher.feeds["https://feeds.example/a.xml"] = DorvaleCoreTest::appcastOf("2", "1.2", "https://cdn.example/a.zip");
        fetcher.feeds["https://feeds.example/b.xml"] = DorvaleCoreTest::appcastOf("5", "2.0", "https://cdn.example/b.zip");
    }

    // The callback notes the bundle identifier before it may throw, so a failed attempt shows in
    // `installed` too. It changes no bundle on disk: Alpha is still outdated after a successful
    // update, which lets the rows of a table follow one another without writing the folder anew.
    HostOutcome run(const std::vector<std::string>& rest)
    {
        const FennexHostCLI host(home.file("Applications"), fetcher, [this](const Finding& finding) {
            installed.push_back(finding.bundleID);
            if (failing.contains(finding.bundleID)) {
                // The message is expected back word for word at the end of the fail line.
                throw std::runtime_error("boom");
            }
        });
        return runHost(host, rest, services);
    }

    TestSupport::TempHome home;
    FakeFetcher fetcher;
    CLIServices services;
    // Identifiers handed to the callback, in call order, over all runs since a test last cleared
    // it.
    std::vector<std::string> installed;
    // Identifiers whose install is to throw. It is looked up at the time of the call, so a test
    // may change it between runs.
    std::set<std::string> failing;
};

}  // namespace

TEST_F(FennexHostCLITest, OutdatedListsFindingsAndExitsOneWhenAny)
{
    // The status doubles as the answer: 1 with Alpha outdated, 0 once nothing is. `installed` is
    // not cleared in this test, so the check at the end covers each run above it.
    HostOutcome outcome = run({"outdated"});
    EXPECT_EQ(outcome.out, "software outdated=1\n  Alpha.app 1 → 2 1.2\n");
    EXPECT_EQ(outcome.status, 1);
    // The flag stands both before and after the subcommand, and the repetition is no error.
    outcome = run({"--json", "outdated", "--json"});
    EXPECT_EQ(outcome.status, 1);
    const nlohmann::json json = PlatformKit::parseJson(outcome.out);
    ASSERT_EQ(json.size(), 1u);
    EXPECT_EQ(json[0].at("bundleID"), "net.kelvane.alpha");
    EXPECT_EQ(json[0].at("enclosureURL"), "https://cdn.example/a.zip");

    // The feed now offers the very build that is installed, 1 against 1, and equal builds are no
    // update.
    fetcher.feeds["https://feeds.example/a.xml"] = DorvaleCoreTest::appcastOf("1", "1.0", "https://cdn.example/a.zip");
    outcome = run({"outdated"});
    EXPECT_EQ(outcome.out, "software outdated=0\n");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(run({"outdated", "--json"}).out, "[\n\n]\n");
    EXPECT_TRUE(installed.empty());
}

TEST_F(FennexHostCLITest, UpdateAllReplacesHostAppsThenSkipsTheStoreSignedOut)
{
    struct Case {
        std::vector<std::string> rest;
        std::set<std::string> failing;
        std::vector<std::string> expectedLines;  // before the closing line
        std::string closing;                     // its beginning
        std::int32_t status;
        std::vector<std::string> installed;
    };
    // In "done fennex=a/b" b counts the findings and a those replaced, so one failed install gives
    // 0/1 and status 1. In the second row the id 42 stands beside --all and narrows nothing. A dry
    // run also ends with 0/1 and status 1, but prints no line for the application and leaves the
    // installer uncalled.
    const std::vector<Case> cases = {
        {{"update", "--all"}, {},
         {"software update --all fennex-host=1", "fennex 1/1 Alpha.app", "ok fennex net.kelvane.alpha"},
         "done fennex=1/1 store=skipped ", 0, {"net.kelvane.alpha"}},
        {{"update", "42", "--all"}, {"net.kelvane.alpha"},
         {"software update --all fennex-host=1", "fennex 1/1 Alpha.app", "fail fennex net.kelvane.alpha: boom"},
         "done fennex=0/1 store=skipped ", 1, {"net.kelvane.alpha"}},
        // Options before "update" count: this is a dry run, and pending work is a finding.
        {{"--dry-run", "update", "--all"}, {}, {"software update --all fennex-host=1"}, "done fennex=0/1 store=skipped ",
         1, {}},
        {{"update", "--all", "--dry-run"}, {}, {"software update --all fennex-host=1"}, "done fennex=0/1 store=skipped ",
         1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.rest));
        // The fixture outlives the rows, so without this the second row would find Alpha in the
        // record twice.
        installed.clear();
        failing = c.failing;
        const HostOutcome outcome = run(c.rest);
        EXPECT_TRUE(outcome.handled);
        std::string expected;
        for (const std::string& line : c.expectedLines) {
            expected += line + "\n";
        }
        EXPECT_TRUE(outcome.out.starts_with(expected + c.closing)) << outcome.out;
        // The prefix match above would let further lines follow the closing one, so the line
        // breaks are counted as well: three expected lines and the closing one make 4, a dry run
        // makes 2.
        EXPECT_EQ(std::count(outcome.out.begin(), outcome.out.end(), '\n'), static_cast<long>(c.expectedLines.size() + 1));
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(installed, c.installed);
    }
}

TEST_F(FennexHostCLITest, OtherSubcommandsAreNotItsOwn)
{
    // Words meant for others are declined without output, so the caller can still pass them on. An
    // update with an id but no --all is declined, and so is --all with another subcommand.
    for (const std::vector<std::string>& rest :
         std::vector<std::vector<std::string>>{{}, {"list"}, {"update", "7"}, {"--all", "show", "7"}}) {
        SCOPED_TRACE(testing::PrintToString(rest));
        const HostOutcome outcome = run(rest);
        EXPECT_FALSE(outcome.handled);
        EXPECT_EQ(outcome.out, "");
    }
    // `outdated` does belong to this phase but takes no --all, so the call is refused with 64, the
    // usage error of sysexits.h, instead of being declined.
    const HostOutcome refused = run({"outdated", "--all"});
    EXPECT_EQ(refused.status, 64);
    EXPECT_EQ(refused.out, "");
}

namespace {

// The real fetcher and installer over a loopback CDN, and an installed Viewer.app of the
// given build whose feed is the CDN's appcast.xml, signed by `publisher`.
class FennexHostCLIEndToEndTest : public ::testing::Test {
protected:
    // Puts the publisher's public key into Info.plist, which the signatures made in publish match.
    // It may be called again to set another build in place, as the second test does to go from
    // 1.0.2 back to 1.0.1.
    void installViewer(const std::string& build)
    {
        home.setEnv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.file("no-session-bus"));
        home.setEnv("LANG", "en_US.UTF-8");
        // Programs that honour TMPDIR expect the folder to exist, so it is made before the
        // variable names it.
        PlatformKit::createDirectories(home.file("tmp"));
        home.setEnv("TMPDIR", home.file("tmp"));
        app = DorvaleCoreTest::writeHostApp(
            applications, "Viewer.app",
            DorvaleCoreTest::hostAppInfo(bundleID, build, cdn.baseURL() + "/appcast.xml", publisher.publicKeyBase64()));
        TestSupport::writeTestFile(app + "/Contents/MacOS/Viewer", "binary " + build, 0755);
    }

    /// Serves a genuinely signed zip of Viewer.app at the build, and answers its feed item.
    DorvaleCoreTest::FeedItem publish(const std::string& build)
    {
        const std::string zip = home.file("viewer-" + build + ".zip");
        // The build goes into both version keys and into the text of the binary, so the archive
        // holds the version its feed item states, and a test can read from disk which build was
        // unpacked.
        TestSupport::makeZip(zip, {{"Viewer.app/Contents/Info.plist",
                                    R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)"
                                    "<key>CFBundleIdentifier</key><string>" + bundleID + "</string>"
                                    "<key>CFBundleVersion</key><string>" + build + "</string>"
                                    "<key>CFBundleShortVersionString</key><string>" + build + "</string></dict></plist>"},
                                   {"Viewer.app/Contents/MacOS/Viewer", "binary " + build, std::nullopt, 0755}});
        // The served body, the stated length and the signature all come from this one string. If
        // they differed, a genuine release would look altered.
        const std::string bytes = *PlatformKit::readFile(zip);
        cdn.reply("GET", "/viewer-" + build + ".zip", {.body = bytes, .contentType = "application/zip"});
        return {.build = build,
                .url = cdn.baseURL() + "/viewer-" + build + ".zip",
                .length = static_cast<std::int64_t>(bytes.size()),
                .signature = publisher.sign(bytes)};
    }

    // Serves the feed at the path installViewer wrote into the bundle. The items come from
    // publish, so the zips they point to are already being served.
    void serveFeed(const std::vector<DorvaleCoreTest::FeedItem>& items)
    {
        cdn.reply("GET", "/appcast.xml", {.body = DorvaleCoreTest::appcast(items), .contentType = "application/rss+xml"});
    }

    // Here the callback applies the finding for real, so a successful update changes the
    // applications folder and a later `outdated` sees the new build.
    HostOutcome run(const std::vector<std::string>& rest)
    {
        const FennexHostCLI host(applications, fetcher, [this](const Finding& finding) { install.apply(finding); });
        return runHost(host, rest, services);
    }

    // Members are constructed in the order declared: `applications` needs `home`, `fetcher` and
    // `downloader` take `session`, and `install` takes `engine` and `downloader`. Moving one above
    // what it uses would hand it an object not yet constructed.
    TestSupport::TempHome home;
    TestSupport::LoopbackServer cdn;
    const TestSupport::SigningKey publisher;
    const std::string bundleID = "net.kelvane.viewer";
    const std::string applications = home.file("Applications");
    // Path of the bundle written last, empty until installViewer has run.
    std::string app;
    const PlatformKit::URLSession session;
    const DorvaleCore::NativeFennexReceive::URLSessionFetcher fetcher{session};
    const VarnCoreKit::DownloadEngine engine;
    const DorvaleCore::URLSessionZipDownloader downloader{session};
    const DorvaleCore::FennexHostInstall install{engine, downloader};
    CLIServices services;
};

}  // namespace

// A replay: the feed offers a genuine, correctly signed release whose build is older than
// the installed one by the order of builds ("1" before "2.0b1"). Over a loopback CDN with
// the real fetcher and installer, neither command takes it, and the installer's own guard
// refuses it when it is offered anyway.
TEST_F(FennexHostCLIEndToEndTest, ASignedReleaseOlderThanTheInstalledBuildIsNeitherOfferedNorInstalled)
{
    installViewer("2.0b1");
    // Taken before any command runs; both later comparisons of the tree rest on it.
    const std::string before = TestSupport::treeSnapshot(app);
    const DorvaleCoreTest::FeedItem older = publish("1");
    serveFeed({older});

    HostOutcome outcome = run({"outdated"});
    EXPECT_EQ(outcome.out, "software outdated=0\n");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(run({"outdated", "--json"}).out, "[\n\n]\n");
    outcome = run({"update", "--all"});
    EXPECT_TRUE(outcome.out.starts_with("software update --all fennex-host=0\ndone fennex=0/0 ")) << outcome.out;
    EXPECT_EQ(outcome.status, 0);
    // A feed that was never asked for would give zero findings as well, so the request has to be
    // shown for the counts above to mean anything.
    EXPECT_FALSE(cdn.requests("/appcast.xml").empty()) << "the feed was read";
    EXPECT_TRUE(cdn.requests("/viewer-1.zip").empty()) << "the older zip was not even fetched";
    EXPECT_EQ(TestSupport::treeSnapshot(app), before);

    // Handed a finding for it all the same (the window passes findings on), the installer
    // refuses the signed zip for its build once it has read it.
    const Finding offered{.name = "Viewer.app", .bundleID = bundleID, .appPath = app, .installedBuild = "2.0b1",
                          .publishedBuild = "1", .publishedShort = "", .enclosureURL = *older.url,
                          .edSignature = older.signature, .scanned = true,
                          .scannedPublicKey = publisher.publicKeyBase64()};
    // A quiet return is caught by the explicit failure. An exception of another type is not caught
    // here, and GoogleTest reports it as a failure of the test.
    try {
        install.apply(offered);
        ADD_FAILURE() << "replaced";
    } catch (const VarnCoreKit::DownloadError& error) {
        EXPECT_EQ(error.kind(), VarnCoreKit::DownloadError::Kind::olderBuild) << error.what();
    }
    // The count was zero before apply, so this one request is its own: the refusal came after the
    // download, and no second try followed.
    EXPECT_EQ(cdn.requests("/viewer-1.zip").size(), 1u);
    EXPECT_EQ(TestSupport::treeSnapshot(app), before);
}

// An honest feed lists its releases newest first, the betas of 1.0 after them. Its newest
// is 1.0.2 whatever the order: the installed 1.0.2 is current and stays, and an installed
// 1.0.1 is replaced by 1.0.2, never by a beta.
TEST_F(FennexHostCLIEndToEndTest, AFeedWithItsBetasLastOffersItsNewestRelease)
{
    installViewer("1.0.2");
    std::vector<DorvaleCoreTest::FeedItem> items;
    // A reader that took the last item would offer 1.0b1, and one that ranked 1.0b2 above 1.0.2
    // would offer a beta, so the expected result needs the builds themselves compared.
    for (const std::string build : {"1.0.2", "1.0.1", "1.0", "1.0b2", "1.0b1"}) {
        items.push_back(publish(build));
    }
    serveFeed(items);
    const std::string current = TestSupport::treeSnapshot(app);
    EXPECT_EQ(run({"outdated"}).out, "software outdated=0\n");
    HostOutcome outcome = run({"update", "--all"});
    EXPECT_TRUE(outcome.out.starts_with("software update --all fennex-host=0\ndone fennex=0/0 ")) << outcome.out;
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(TestSupport::treeSnapshot(app), current);

    // The feed stays as it is; only the installed bundle goes back by one release, so that 1.0.2
    // now has something to replace.
    installViewer("1.0.1");
    outcome = run({"outdated"});
    EXPECT_TRUE(outcome.out.starts_with("software outdated=1\n  Viewer.app 1.0.1 → 1.0.2")) << outcome.out;
    outcome = run({"update", "--all"});
    EXPECT_TRUE(outcome.out.starts_with("software update --all fennex-host=1\nfennex 1/1 Viewer.app\nok fennex " +
                                        bundleID + "\ndone fennex=1/1 "))
        << outcome.out;
    EXPECT_EQ(outcome.status, 0);
    // The ok line alone does not show that the new files arrived, so the binary is read back from
    // disk.
    EXPECT_EQ(PlatformKit::readFile(app + "/Contents/MacOS/Viewer"), std::optional<std::string>("binary 1.0.2"));
    // 1.0.2 is left out because its zip had to be fetched. The server is the same for the whole
    // test, so this covers the runs of both halves.
    for (const std::string beta : {"1.0b2", "1.0b1", "1.0", "1.0.1"}) {
        EXPECT_TRUE(cdn.requests("/viewer-" + beta + ".zip").empty()) << beta;
    }
    // The bundle just replaced counts as current, so the same update is not offered twice.
    EXPECT_EQ(run({"outdated"}).out, "software outdated=0\n");
}
