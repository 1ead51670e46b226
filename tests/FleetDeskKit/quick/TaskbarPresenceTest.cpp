#include "TaskbarPresence.h"

#include "QmlHarness.h"

#include "PrivateSessionBus.h"
#include "TempHome.h"

#include "CommandKit/CommandKitSync.h"
#include "FleetDeskKit/FleetDeskApply.h"
#include "FleetDeskKit/FleetDeskStore.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/PropertyList.h"

#include <gtest/gtest.h>

#include <QWindow>

#include <filesystem>
#include <thread>

using namespace Dorvale;
using namespace DorvaleTest;
using FleetDeskKit::ActivationPolicy;
namespace FleetDeskApply = FleetDeskKit::FleetDeskApply;

namespace {

/// The fixture program installed at a path inside a temporary home, run with commands.
class TaskbarFixture {
public:
    TaskbarFixture()
    {
        m_home.setEnv("FLEET_FIXTURE_HOMES", m_home.file("h1") + "::");
        m_home.setEnv("TARKO_APP_STATE_ROOT", m_home.file("root"));
    }

    std::string install(const std::string& relative)
    {
        const std::string path = m_home.file(relative);
        PlatformKit::createDirectories(PlatformKit::deletingLastPathComponent(path));
        std::filesystem::copy_file(TASKBAR_FIXTURE_PATH, path, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        if (const auto at = relative.find(".app/"); at != std::string::npos) {
            PlatformKit::writePropertyList(m_home.file(relative.substr(0, at + 4)) + "/Contents/Info.plist",
                                           {{"CFBundleIdentifier", "net.kelvane.tool"}, {"CFBundleExecutable", "Tool"}});
        }
        return path;
    }

    std::string run(const std::string& executable, const std::vector<std::string>& commands)
    {
        const CommandKit::CommandResult result = CommandKit::CommandKitSync::run(executable, commands, 60);
        EXPECT_EQ(result.exitCode, 0) << result.stderr;
        return result.stdout;
    }

    void hideFleetAtHome() { TestSupport::writeTestFile(m_home.file("h1/.tarko-app-state/fleet-desk.json"), R"({"hideFleetDockIcons":true})"); }

    TestSupport::TempHome m_home;
};

}  // namespace

TEST(TaskbarPresenceTest, TheAcceptedPolicyTakesAndGivesBackEveryWindowsEntry)
{
    TaskbarPresence::install();
    QWindow first;
    first.show();
    QWindow tool;  // a tool window of its own accord
    tool.setFlags(Qt::Tool);
    tool.show();
    EXPECT_TRUE(TaskbarPresence::hasTaskbarEntry(first));

    for (const ActivationPolicy hidden : {ActivationPolicy::accessory, ActivationPolicy::prohibited}) {
        SCOPED_TRACE(static_cast<int>(hidden));
        ASSERT_TRUE(FleetDeskApply::requestPolicy(hidden));
        // The policy reaches the windows on the GUI thread.
        EXPECT_TRUE(QmlHarness::waitFor([&] { return !TaskbarPresence::hasTaskbarEntry(first); }));
        EXPECT_TRUE(first.isVisible());  // the window stays shown
        QWindow later;  // shown while hidden: follows at once
        later.show();
        EXPECT_FALSE(TaskbarPresence::hasTaskbarEntry(later));

        ASSERT_TRUE(FleetDeskApply::requestPolicy(ActivationPolicy::regular));
        EXPECT_TRUE(QmlHarness::waitFor([&] { return TaskbarPresence::hasTaskbarEntry(first); }));
        EXPECT_EQ(tool.type(), Qt::Tool);
    }
}

TEST(TaskbarPresenceTest, ABundledProgramThatThePolicyHidesShowsNoTaskbarEntry)
{
    TaskbarFixture fixture;
    fixture.hideFleetAtHome();
    const std::string bundled = fixture.install("Tool.app/Contents/MacOS/Tool");
    // The hook forces accessory at launch; a regular request after it stays accessory,
    // also for a window opened later.
    EXPECT_EQ(fixture.run(bundled, {"launch", "apply-regular", "request-regular", "new-window"}),
              "wrapped=1 taskbar=0\ntaskbar=0\ntaskbar=0\nnew-window taskbar=0\n");

    // The same program in Contents/Helpers or outside a bundle is not hooked: its
    // regular request keeps the entry (the kit alone reads no home policy for it).
    for (const std::string elsewhere : {"Tool.app/Contents/Helpers/Tool", "bin/Tool"}) {
        SCOPED_TRACE(elsewhere);
        EXPECT_EQ(fixture.run(fixture.install(elsewhere), {"launch", "request-regular"}), "wrapped=0 taskbar=1\ntaskbar=1\n");
    }
}

TEST(TaskbarPresenceTest, AChangeNoticeTakesTheEntryOfARunningProgram)
{
    TaskbarFixture fixture;
    TestSupport::PrivateSessionBus bus(fixture.m_home);
    if (!bus.isRunning()) {
        GTEST_SKIP() << "dbus-daemon did not start";
    }
    fixture.m_home.setEnv("FLEET_FIXTURE_READY", fixture.m_home.file("ready"));
    const std::string program = fixture.install("Tool.app/Contents/MacOS/Tool");
    std::string output;
    std::thread running([&] { output = fixture.run(program, {"launch", "apply-regular", "apply-regular", "wait-notice"}); });
    for (int step = 0; step < 1000 && !PlatformKit::fileExists(fixture.m_home.file("ready")); ++step) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    FleetDeskKit::FleetDeskStore::save(FleetDeskKit::FleetDeskStore::Flag{true, std::nullopt});  // announced
    running.join();
    // Two applies installed one observer: the one notice is handled once.
    EXPECT_EQ(output, "wrapped=1 taskbar=1\ntaskbar=1\ntaskbar=1\ntaskbar=0 notices=1\n");
}
