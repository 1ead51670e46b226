/*
 * Checks how an app's live Dock state is found and totalled. A probe runs an external tool and
 * parses its text, asks a RunningApplications object when the tool gives nothing usable, and
 * caches the answer per identifier, so the tests count tool runs and lookups as well as results.
 * The fake tool is steered by environment variables, which have to be set before the query that
 * starts it. The tally test needs no probe: it passes lambdas over a fixed table.
 */
#include "FleetDeskKit/FleetDeskLive.h"
#include "FleetDeskKit/FleetDeskLiveProbe.h"

#include "ChildrenOfThisProcess.h"
#include "TempHome.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Json.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>

using namespace FleetDeskKit;
using TestSupport::TempHome;

namespace {

// Answers lookups from a map that the test fills and may change later. Each test declares it
// before the probe that uses it, so it is destroyed after that probe.
class FakeApplications final : public RunningApplications {
public:
    std::optional<ActivationPolicy> activationPolicy(const std::string& bundleId) override
    {
        // Counted before the search, so a lookup that finds nothing counts too.
        ++asked;
        const auto found = policies.find(bundleId);
        return found == policies.end() ? std::nullopt : std::optional<ActivationPolicy>(found->second);
    }
    std::map<std::string, ActivationPolicy> policies;
    int asked = 0;
};

}  // namespace

TEST(FleetDeskLiveTest, ParsesTheToolsOutput)
{
    // UIElement wins when both types occur, the value must stand in quotes, and BackgroundOnly
    // gives unknown, not hidden.
    const std::vector<std::pair<std::string, FleetDeskDockPresence>> cases = {
        {R"("Tool" ASN:0x0 type="UIElement" flavor=3)", FleetDeskDockPresence::hidden},
        {R"(type="Foreground" pid=4)", FleetDeskDockPresence::onDock},
        {R"(type="Foreground" type="UIElement")", FleetDeskDockPresence::hidden},
        {R"(type="BackgroundOnly")", FleetDeskDockPresence::unknown},
        {"type=UIElement", FleetDeskDockPresence::unknown},
        {"", FleetDeskDockPresence::unknown},
    };
    for (const auto& [output, expected] : cases) {
        SCOPED_TRACE(output);
        EXPECT_EQ(FleetDeskLiveProbe::parsePresence(output), expected);
        // The yes/no parser cannot tell Foreground from unreadable text: both give false.
        EXPECT_EQ(FleetDeskLiveProbe::parseUIElement(output), expected == FleetDeskDockPresence::hidden);
    }
}

TEST(FleetDeskLiveTest, ProbeRunsTheToolOncePerCaseFoldedIdentifier)
{
    TempHome home;
    home.setEnv("FAKE_TOOL_COUNT", home.file("runs"));
    home.setEnv("FAKE_TOOL_LOG", home.file("log"));
    home.setEnv("FAKE_TOOL_STDOUT", R"(type="Foreground")");
    FakeApplications applications;
    FleetDeskLiveProbe probe(FAKE_TOOL_PATH, applications);

    EXPECT_TRUE(probe.isOnDock("net.kelvane.App"));
    // The capitals reach the entry cached by the call above, so the run count stays at 1.
    EXPECT_EQ(probe.presence("NET.KELVANE.APP"), FleetDeskDockPresence::onDock);
    EXPECT_EQ(PlatformKit::readFile(home.file("runs")), "1");
    EXPECT_EQ(PlatformKit::readFile(home.file("log")), "info\x1f-app\x1fnet.kelvane.App\n");  // as given, not folded
    // The tool's answer was usable, so the workspace was not consulted.
    EXPECT_EQ(applications.asked, 0);

    // Without its cache the probe has to run the tool again, which takes the count from 1 to 2.
    probe.resetCache();
    EXPECT_FALSE(probe.isLiveHidden("net.kelvane.app"));
    EXPECT_EQ(PlatformKit::readFile(home.file("runs")), "2");
}

TEST(FleetDeskLiveTest, WithoutAnAnswerFromTheToolTheWorkspaceDecidesAndUnknownIsCached)
{
    TempHome home;
    FakeApplications applications;
    applications.policies = {{"net.kelvane.shown", ActivationPolicy::regular},
                             {"net.kelvane.menu", ActivationPolicy::accessory},
                             {"net.kelvane.never", ActivationPolicy::prohibited}};
    // Nothing exists at this path, so the tool cannot start and each first query goes to the fake.
    FleetDeskLiveProbe missing(home.file("no-such-tool"), applications);
    EXPECT_EQ(missing.presence("net.kelvane.shown"), FleetDeskDockPresence::onDock);
    EXPECT_EQ(missing.presence("net.kelvane.menu"), FleetDeskDockPresence::hidden);
    EXPECT_EQ(missing.presence("net.kelvane.never"), FleetDeskDockPresence::hidden);
    EXPECT_EQ(missing.presence("net.kelvane.gone"), FleetDeskDockPresence::unknown);
    applications.policies["net.kelvane.gone"] = ActivationPolicy::regular;
    EXPECT_EQ(missing.presence("net.kelvane.gone"), FleetDeskDockPresence::unknown);  // cached
    // Five queries but four lookups: the second one for "gone" came from the cache, although the
    // map had an answer by then.
    EXPECT_EQ(applications.asked, 4);

    // Output that is not UTF-8 counts as no output.
    home.setEnv("FAKE_TOOL_STDOUT_HEX", "ff747970653d22466f726567726f756e6422");
    FleetDeskLiveProbe garbled(FAKE_TOOL_PATH, applications);
    // Hidden matches the fake's accessory entry, so the workspace decides here as well.
    EXPECT_EQ(garbled.presence("net.kelvane.menu"), FleetDeskDockPresence::hidden);
}

TEST(FleetDeskLiveTest, AHungToolIsStoppedAtTheDeadlineAndReaped)
{
    TempHome home;
    home.setEnv("FAKE_TOOL_IGNORE_TERM", "1");
    // The two sources disagree: this text would give onDock, while the accessory entry gives
    // hidden. The result therefore shows which one was used.
    home.setEnv("FAKE_TOOL_STDOUT", R"(type="Foreground")");
    home.setEnv("FAKE_TOOL_SLEEP", "30");
    FakeApplications applications;
    applications.policies = {{"net.kelvane.menu", ActivationPolicy::accessory}};
    FleetDeskLiveProbe probe(FAKE_TOOL_PATH, applications);

    // The steady clock is not moved by changes to the system time, so the measured span can be
    // trusted for both limits.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(probe.presence("net.kelvane.menu"), FleetDeskDockPresence::hidden);  // the tool's text is dropped
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The lower limit shows that the probe gave the tool time before stopping it; the upper one
    // shows that it did not wait for the long sleep to end.
    EXPECT_GE(seconds, 1.4);
    EXPECT_LT(seconds, 5.0);
    // An empty string means no child process is left, so the stopped tool was also waited for.
    EXPECT_EQ(TestSupport::childrenOfThisProcess(), "");
}

TEST(FleetDeskLiveTest, TallyCountsTargetsAppliedAndPending)
{
    const std::vector<FleetDeskNamedApp> apps = {
        {"net.kelvane.hidden", "Hidden"},     {"net.kelvane.shown", "Shown"},
        {"net.kelvane.neither", "Neither"},   {"net.kelvane.corvane", "Corvane"},
        {"org.example.app", "Outside"},
    };
    // Each pair holds the live hidden state, then the Dock state.
    const std::map<std::string, std::pair<bool, bool>> live = {
        {"net.kelvane.hidden", {true, false}}, {"net.kelvane.shown", {false, true}},
        {"net.kelvane.neither", {false, false}}, {"net.kelvane.corvane", {false, true}},
        {"org.example.app", {false, true}},
    };
    std::vector<std::string> askedHidden;
    std::vector<std::string> askedDock;
    const auto hidden = [&](const std::string& id) { askedHidden.push_back(id); return live.at(id).first; };
    const auto dock = [&](const std::string& id) { askedDock.push_back(id); return live.at(id).second; };
    const std::vector<std::string> defaults = {"net.kelvane.corvane", "net.kelvane.murlo"};

    // The targets are "hidden", "shown" and "neither"; corvane is on the allow list and
    // org.example.app is outside the fleet. Of the three, "hidden" is applied and "shown" is
    // pending.
    const FleetDeskLiveReport on = FleetDeskLiveReport::tally(apps, true, defaults, hidden, dock);
    EXPECT_EQ(on.hideTargets, 3);
    EXPECT_EQ(on.applied, 1);
    EXPECT_EQ(on.pending, 1);  // "neither" counts as a target only
    ASSERT_EQ(on.rows.size(), 5u);
    EXPECT_EQ(on.rows[2], FleetDeskLiveRow::make("net.kelvane.neither", "Neither", true, false, false));
    // Five calls for five apps: both states are read for every row, not just for the three
    // targets.
    EXPECT_EQ(askedHidden.size(), 5u);
    EXPECT_EQ(askedDock.size(), 5u);

    // With the switch off nothing is a target, yet the rows are still filled. No Dock callback is
    // passed here.
    const FleetDeskLiveReport off = FleetDeskLiveReport::tally(apps, false, defaults, hidden);
    EXPECT_EQ(off.hideTargets + off.applied + off.pending, 0);
    EXPECT_FALSE(off.hideEnabled);
    EXPECT_EQ(off.rows[0], FleetDeskLiveRow::make("net.kelvane.hidden", "Hidden", false, true));
    EXPECT_FALSE(off.rows[0].onDock);  // defaults to not liveHidden
    EXPECT_FALSE(off.rows[0].pending());

    // Goes through written text and back, so the totals and the rows must all survive encoding.
    EXPECT_EQ(FleetDeskLiveReport::fromJson(PlatformKit::parseJson(PlatformKit::writeJson(on.toJson()))), on);
    EXPECT_THROW((void)FleetDeskNamedApp::fromJson(nlohmann::json{{"bundleId", "x"}}), PlatformKit::JsonDecodeError);
}
