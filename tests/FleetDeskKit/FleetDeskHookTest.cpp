/*
 * Runs the fixture program as a process of its own and compares everything it prints, because the
 * hook acts according to where a program is installed. FixtureRun copies the program into the
 * test's home, writes the policy files and runs it with a list of commands. In the output, policy
 * 0 is regular, 1 is accessory and 2 is prohibited. Environment and files have to be in place
 * before the program starts; only the change notice test alters the policy while it runs.
 */
#include "FleetDeskKit/FleetDeskApply.h"
#include "FleetDeskKit/FleetDeskStore.h"

#include "FleetDeskTestHome.h"
#include "PollUntil.h"
#include "PrivateSessionBus.h"

#include "CommandKit/CommandKitSync.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/PropertyList.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

using namespace FleetDeskKit;
using TestSupport::writeTestFile;

namespace {

/// The fixture program installed at a path inside the test's home, run with commands.
class FixtureRun {
public:
    explicit FixtureRun(FleetDeskTestHome& home) : m_home(home)
    {
        // The homes are listed in order of preference, and policyAtHome picks one of them by its
        // number. A home without a file is passed over.
        m_home.temp().setEnv("FLEET_FIXTURE_HOMES", home.file("h1") + ":" + home.file("h2") + ":" + home.file("h3"));
    }

    /// Copies the fixture to <home>/<relative> and, for a bundle, writes its Info.plist.
    std::string install(const std::string& relative, const nlohmann::json& info = nlohmann::json::object())
    {
        const std::string path = m_home.file(relative);
        // copy_file creates no folders, so the parent has to exist first.
        PlatformKit::createDirectories(PlatformKit::deletingLastPathComponent(path));
        std::filesystem::copy_file(FLEET_DESK_FIXTURE_PATH, path, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        // Adding 4 keeps ".app" and drops the slash: in "Tool.app/Contents/MacOS/Tool" the match
        // is at 4, so the first 8 characters, "Tool.app", name the bundle. "bin/Tool" has no match
        // and gets no Info.plist.
        if (const auto at = relative.find(".app/"); at != std::string::npos) {
            PlatformKit::writePropertyList(m_home.file(relative.substr(0, at + 4)) + "/Contents/Info.plist", info);
        }
        return path;
    }

    std::string run(const std::string& executable, const std::vector<std::string>& commands)
    {
        // A generous limit: a loaded machine may take long to start the instrumented program.
        const CommandKit::CommandResult result = CommandKit::CommandKitSync::run(executable, commands, 120);
        // An EXPECT does not stop the run, so the output is still returned and the caller's
        // comparison fails as well, next to the program's own error text.
        EXPECT_EQ(result.exitCode, 0) << result.stderr;
        return result.stdout;
    }

    // The candidate must be 1, 2 or 3; any other number writes to a home that the fixture is not
    // told about.
    void policyAtHome(int candidate, const std::string& json)
    {
        // Appended, not prefixed: g++ 12 takes a temporary prefixed with a literal for an
        // overlapping copy (-Wrestrict) at -O2.
        std::string name = "h";
        name += std::to_string(candidate);
        writeTestFile(m_home.file(name) + "/.tarko-app-state/fleet-desk.json", json);
    }

private:
    // Only a reference, so the test home has to be declared before the FixtureRun and outlive it.
    FleetDeskTestHome& m_home;
};

// An identifier that belongs to the fleet and is not on the default list, so a policy that is
// switched on does apply to it.
const nlohmann::json toolInfo = {{"CFBundleIdentifier", "net.kelvane.tool"}, {"CFBundleExecutable", "Tool"}};

}  // namespace

TEST(FleetDeskHookTest, OnlyAProgramInContentsMacOSIsHooked)
{
    FleetDeskTestHome home;
    FixtureRun fixture(home);
    fixture.policyAtHome(1, R"({"hideFleetDockIcons":true})");
    const std::string bundled = fixture.install("Tool.app/Contents/MacOS/Tool", toolInfo);
    // Only the regular request is turned, into 1. Prohibited and accessory go through as asked.
    EXPECT_EQ(fixture.run(bundled, {"state", "request-regular", "request-prohibited", "request-accessory"}),
              "wrapped=1\npolicy=1\npolicy=2\npolicy=1\n");

    // The policy in h1 is still on here, so the location alone explains the 0. Installing into
    // Helpers also rewrites the Info.plist of the same Tool.app with an empty one, so the bundled
    // program has to run before this loop.
    for (const std::string& elsewhere : {std::string("Tool.app/Contents/Helpers/Tool"), std::string("bin/Tool")}) {
        SCOPED_TRACE(elsewhere);
        EXPECT_EQ(fixture.run(fixture.install(elsewhere), {"state", "request-regular"}), "wrapped=0\npolicy=0\n");
    }
}

TEST(FleetDeskHookTest, TheHooksReaderDecidesEachRegularRequest)
{
    struct Case {
        const char* name;
        // There is no column for h2: it stays without a file, so the row that uses h3 also shows
        // two missing files being passed over.
        std::string h1, h3;  // "" = no file
        std::string bundleId;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"switch off", R"({"hideFleetDockIcons":false})", "", "net.kelvane.tool", "policy=0\n"},
        {"first home decides", R"({"hideFleetDockIcons":false})", R"({"hideFleetDockIcons":true})", "net.kelvane.tool",
         "policy=0\n"},
        {"a later home when the first has no file", "", R"({"hideFleetDockIcons":true})", "net.kelvane.tool",
         "policy=1\n"},
        {"number 1 is on for the hook only", R"({"hideFleetDockIcons":1})", "", "net.kelvane.tool",
         "policy=1\nkit-enabled=0\n"},
        {"hub never forced", R"({"hideFleetDockIcons":true})", "", "net.kelvane.Quorvel-Bar", "policy=0\n"},
        {"allow list in any case", R"({"hideFleetDockIcons":true})", "", "NET.Kelvane.Murlo", "policy=0\n"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        FleetDeskTestHome home;
        FixtureRun fixture(home);
        if (!testCase.h1.empty()) fixture.policyAtHome(1, testCase.h1);
        if (!testCase.h3.empty()) fixture.policyAtHome(3, testCase.h3);
        const std::string program =
            fixture.install("Tool.app/Contents/MacOS/Tool", {{"CFBundleIdentifier", testCase.bundleId}});
        std::vector<std::string> commands = {"request-regular"};
        // Only a row that expects a kit-enabled line asks for it. That row shows the two readers
        // disagree about the number 1: the hook forces accessory while the kit reports the switch
        // as off.
        if (testCase.expected.find("kit-enabled") != std::string::npos) {
            commands.push_back("kit-enabled");
        }
        EXPECT_EQ(fixture.run(program, commands), testCase.expected);
    }
}

TEST(FleetDeskHookTest, LaunchForcesAccessoryAndInstallsTheObserver)
{
    FleetDeskTestHome home;
    FixtureRun fixture(home);
    fixture.policyAtHome(2, R"({"hideFleetDockIcons":true})");
    const std::string program = fixture.install("Tool.app/Contents/MacOS/Tool", toolInfo);
    // The launch notice alone is enough to reach 1, without any request, and asking for regular
    // afterwards does not bring the icon back.
    EXPECT_EQ(fixture.run(program, {"launch", "apply-regular"}), "policy=1 observer=1\npolicy=1\n");
    EXPECT_EQ(fixture.run(fixture.install("bin/Tool"), {"launch"}), "policy=0 observer=0\n");  // no handler
}

TEST(FleetDeskHookTest, SyncFollowsTheStateRootAndLeavesUIElementsAlone)
{
    struct Case {
        const char* name;
        std::string stateRootPolicy;
        std::optional<std::string> uiElement;
        std::vector<std::string> commands;
        std::string expected;
    };
    // The second and third rows run the same commands under the same policy and differ only in
    // LSUIElement: without it the sync goes back to 0, with it the policy stays 1. Both "1" and
    // "YES" count as the mark.
    const std::vector<Case> cases = {
        // Launch reads only the home folders; a sync reads the state root.
        {"state root hides on sync", R"({"hideFleetDockIcons":true})", std::nullopt, {"apply-regular", "sync"},
         "policy=0\npolicy=1\n"},
        {"sync shows again when allowed", R"({"hideFleetDockIcons":false})", std::nullopt,
         {"request-accessory", "sync"}, "policy=1\npolicy=0\n"},
        {"a UI element is left as it is", R"({"hideFleetDockIcons":false})", std::string("1"),
         {"request-accessory", "sync"}, "policy=1\npolicy=1\n"},
        {"a UI element is still hidden by the policy", R"({"hideFleetDockIcons":true})", std::string("YES"),
         {"request-regular", "sync"}, "policy=0\npolicy=1\n"},
        {"an accessory preference is never turned", R"({"hideFleetDockIcons":false})", std::nullopt,
         {"apply-accessory"}, "policy=1\n"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        FleetDeskTestHome home;
        FixtureRun fixture(home);
        // The state root is a folder apart from h1 to h3, which stay empty, so the hook finds no
        // policy and a change after "sync" comes from this file.
        home.temp().setEnv("TARKO_APP_STATE_ROOT", home.file("root"));
        writeTestFile(home.file("root/.tarko-app-state/fleet-desk.json"), testCase.stateRootPolicy);
        nlohmann::json info = toolInfo;
        // Without a value the key is left out of the Info.plist, which is not the same as writing
        // it as false.
        if (testCase.uiElement) {
            info["LSUIElement"] = *testCase.uiElement;
        }
        EXPECT_EQ(fixture.run(fixture.install("Tool.app/Contents/MacOS/Tool", info), testCase.commands),
                  testCase.expected);
    }
}

TEST(FleetDeskHookTest, AChangeNoticeReappliesThePolicyOnceDespiteTwoApplies)
{
    FleetDeskTestHome home;
    // The bus has to be up before the fixture starts, because the notice travels between the two
    // processes over it.
    TestSupport::PrivateSessionBus bus(home.temp());
    if (!bus.isRunning()) {
        GTEST_SKIP() << "dbus-daemon did not start";
    }
    FixtureRun fixture(home);
    home.temp().setEnv("TARKO_APP_STATE_ROOT", home.file("root"));
    home.temp().setEnv("FLEET_FIXTURE_READY", home.file("ready"));
    const std::string program = fixture.install("Tool.app/Contents/MacOS/Tool", toolInfo);

    std::string output;
    // run blocks until the program ends, so it needs its own thread while the test changes the
    // policy. The output is read only after the join, so it needs no lock.
    std::thread running([&] { output = fixture.run(program, {"apply-regular", "apply-regular", "wait-notice"}); });
    // The ready file appears after both applies are done, so the change cannot arrive too early.
    // This has to stay an EXPECT: an ASSERT would leave the test with the thread unjoined, and its
    // destructor would end the whole process.
    EXPECT_TRUE(TestSupport::pollUntil([&home] { return PlatformKit::fileExists(home.file("ready")); }));
    FleetDeskStore::save(FleetDeskStore::Flag{true, std::nullopt});  // the primary location: announced
    running.join();
    // No command asks for the last 1; the notice brings it about. Had each apply registered its
    // own handler, the count could reach 2, and the fixture's short wait at the end leaves time
    // for that to show.
    EXPECT_EQ(output, "policy=0\npolicy=0\npolicy=1 notices=1\n");
}

TEST(FleetDeskHookTest, WithoutAHookTheKitStillDecidesByTheNamedFile)
{
    FleetDeskTestHome home;
    const std::string file = home.file("p.json");
    writeTestFile(file, R"({"hideFleetDockIcons":true})");
    EXPECT_FALSE(FleetDeskApply::isSetterWrapped());  // a test program is never hooked
    // The three calls change one argument at a time. A request for accessory has nothing to force,
    // and net.kelvane.corvane is exempt through the default list, as the file names none of its
    // own.
    EXPECT_TRUE(FleetDeskApply::forcesAccessory(ActivationPolicy::regular, "net.kelvane.tool", file));
    EXPECT_FALSE(FleetDeskApply::forcesAccessory(ActivationPolicy::accessory, "net.kelvane.tool", file));
    EXPECT_FALSE(FleetDeskApply::forcesAccessory(ActivationPolicy::regular, "net.kelvane.corvane", file));
}
