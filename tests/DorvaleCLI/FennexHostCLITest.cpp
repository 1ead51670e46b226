// The host-application phase in process: a temporary applications folder, a fake feed
// fetcher and a fake installer; signed out, so the store phase is skipped.

#include "DorvaleCLI/FennexHostCLI.h"

#include "HostAppFixture.h"
#include "HostCLIRun.h"
#include "TempHome.h"

#include "PlatformKit/Json.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace DorvaleCLI;
using DorvaleCLITest::HostOutcome;
using DorvaleCore::FennexHostOutdated::Finding;

namespace {

class FakeFetcher final : public DorvaleCore::NativeFennexReceive::AppcastFetching {
public:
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

    std::map<std::string, std::string> feeds;
};

class FennexHostCLITest : public ::testing::Test {
protected:
    FennexHostCLITest()
    {
        home.setEnv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.file("no-session-bus"));
        home.setEnv("LANG", "en_US.UTF-8");
        const std::string apps = home.file("Applications");
        DorvaleCoreTest::writeHostApp(apps, "Alpha.app",
                                      DorvaleCoreTest::hostAppInfo("net.kelvane.alpha", "1", "https://feeds.example/a.xml"));
        DorvaleCoreTest::writeHostApp(apps, "Beta.app",
                                      DorvaleCoreTest::hostAppInfo("net.kelvane.beta", "5", "https://feeds.example/b.xml"));
        fetcher.feeds["https://feeds.example/a.xml"] = DorvaleCoreTest::appcastOf("2", "1.2", "https://cdn.example/a.zip");
        fetcher.feeds["https://feeds.example/b.xml"] = DorvaleCoreTest::appcastOf("5", "2.0", "https://cdn.example/b.zip");
    }

    HostOutcome run(const std::vector<std::string>& rest)
    {
        const FennexHostCLI host(home.file("Applications"), fetcher, [this](const Finding& finding) {
            installed.push_back(finding.bundleID);
            if (failing.contains(finding.bundleID)) {
                throw std::runtime_error("boom");
            }
        });
        return runHost(host, rest, services);
    }

    TestSupport::TempHome home;
    FakeFetcher fetcher;
    CLIServices services;
    std::vector<std::string> installed;
    std::set<std::string> failing;
};

}  // namespace

TEST_F(FennexHostCLITest, OutdatedListsFindingsAndExitsOneWhenAny)
{
    HostOutcome outcome = run({"outdated"});
    EXPECT_EQ(outcome.out, "software outdated=1\n  Alpha.app 1 → 2 1.2\n");
    EXPECT_EQ(outcome.status, 1);
    outcome = run({"--json", "outdated", "--json"});
    EXPECT_EQ(outcome.status, 1);
    const nlohmann::json json = PlatformKit::parseJson(outcome.out);
    ASSERT_EQ(json.size(), 1u);
    EXPECT_EQ(json[0].at("bundleID"), "net.kelvane.alpha");
    EXPECT_EQ(json[0].at("enclosureURL"), "https://cdn.example/a.zip");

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
        installed.clear();
        failing = c.failing;
        const HostOutcome outcome = run(c.rest);
        EXPECT_TRUE(outcome.handled);
        std::string expected;
        for (const std::string& line : c.expectedLines) {
            expected += line + "\n";
        }
        EXPECT_TRUE(outcome.out.starts_with(expected + c.closing)) << outcome.out;
        EXPECT_EQ(std::count(outcome.out.begin(), outcome.out.end(), '\n'), static_cast<long>(c.expectedLines.size() + 1));
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(installed, c.installed);
    }
}

TEST_F(FennexHostCLITest, OtherSubcommandsAreNotItsOwn)
{
    for (const std::vector<std::string>& rest :
         std::vector<std::vector<std::string>>{{}, {"list"}, {"update", "7"}, {"--all", "show", "7"}}) {
        SCOPED_TRACE(testing::PrintToString(rest));
        const HostOutcome outcome = run(rest);
        EXPECT_FALSE(outcome.handled);
        EXPECT_EQ(outcome.out, "");
    }
    const HostOutcome refused = run({"outdated", "--all"});
    EXPECT_EQ(refused.status, 64);
    EXPECT_EQ(refused.out, "");
}
