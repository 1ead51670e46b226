/*
 * Runs copies of a fixture program as separate processes to check that a second instance finds the
 * first, then checks the guard and the app delegate inside the test process. The instances meet
 * through XDG_RUNTIME_DIR, which points into the temporary home, and the identifier in their
 * bundle's Info.plist. Both must be in place before a fixture starts. Each fixture prints one word
 * about how it ended, and run hands that output back for comparison.
 */
#include "AppWindowKit/SingleInstanceGuard.h"
#include "AppWindowKit/StandardWindowAppDelegate.h"

#include "FleetDeskKit/FleetDeskApply.h"

#include "FleetDeskHookC/HomeCandidates.h"

#include "TempHome.h"

#include "CommandKit/CommandKitSync.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/PropertyList.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

using namespace AppWindowKit;
using TestSupport::TempHome;

namespace {

// Copies the fixture program to a path in the home. If the path leads through a bundle, it also
// writes an Info.plist there, with an identifier only when one is given.
std::string installFixture(const TempHome& home, const std::string& relative, const std::optional<std::string>& bundleId)
{
    const std::string path = home.file(relative);
    PlatformKit::createDirectories(PlatformKit::deletingLastPathComponent(path));
    std::filesystem::copy_file(APP_WINDOW_FIXTURE_PATH, path);
    if (const auto at = relative.find(".app/"); at != std::string::npos) {
        nlohmann::json info = nlohmann::json::object();
        if (bundleId) {
            info["CFBundleIdentifier"] = *bundleId;
        }
        // Adding 4 keeps ".app" and drops the slash: for Window.app/Contents/MacOS/Window the
        // match is at 6, so the first 10 characters, Window.app, are kept.
        PlatformKit::writePropertyList(home.file(relative.substr(0, at + 4)) + "/Contents/Info.plist", info);
    }
    return path;
}

std::string run(const std::string& program, const std::string& mode)
{
    return CommandKit::CommandKitSync::run(program, {mode}, 30).stdout;
}

// The provider takes no arguments, so it reads the home from here; set this before installing it.
std::string homeForCandidates;
FleetDeskHookC::HomeCandidates temporaryHomes()
{
    return {homeForCandidates, homeForCandidates, homeForCandidates};
}

}  // namespace

TEST(SingleInstanceGuardTest, ASecondInstanceActivatesTheFirstAndEnds)
{
    TempHome home;
    home.setEnv("XDG_RUNTIME_DIR", home.file("runtime"));
    PlatformKit::createDirectories(home.file("runtime"));
    home.setEnv("APP_FIXTURE_READY", home.file("ready"));
    const std::string program = installFixture(home, "Window.app/Contents/MacOS/Window", "net.kelvane.window");

    EXPECT_EQ(run(program, "second"), "running\n");  // nobody there yet

    std::string first;
    // The first instance needs a thread because run returns only when the program has ended. The
    // string first may be read only after join.
    std::thread running([&] { first = run(program, "first"); });
    // Waits at most 500 times 20 ms, that is 10 s, for the file the first instance writes once its
    // listener exists. Starting the others sooner could find nobody listening.
    for (int step = 0; step < 500 && !PlatformKit::fileExists(home.file("ready")); ++step) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(PlatformKit::readFile(home.file("ready")), "listening\n");
    EXPECT_EQ(run(program, "lenient"), "running\n");  // not enforced: both run, nothing is asked
    // Has to come last, because its activation makes the first instance finish.
    EXPECT_EQ(run(program, "second"), "terminated\n");
    running.join();
    EXPECT_EQ(first, "activated\n");
}

TEST(SingleInstanceGuardTest, WithoutABundleIdentifierThereIsNeverADuplicate)
{
    TempHome home;
    home.setEnv("XDG_RUNTIME_DIR", home.file("runtime"));
    PlatformKit::createDirectories(home.file("runtime"));
    EXPECT_FALSE(SingleInstanceGuard::isDuplicate(true, std::nullopt));
    // An empty identifier is treated like a missing one.
    EXPECT_FALSE(SingleInstanceGuard::isDuplicate(true, std::string()));
    const SingleInstanceGuard::Listener none(std::nullopt, [] {});
    EXPECT_FALSE(none.isListening());
    EXPECT_EQ(run(installFixture(home, "NoId.app/Contents/MacOS/NoId", std::nullopt), "second"), "running\n");

    // In-process: a listener for an identifier makes it a duplicate, activation or not.
    int activations = 0;
    {
        const SingleInstanceGuard::Listener listener(std::string("net.kelvane.probe"), [&] { ++activations; });
        ASSERT_TRUE(listener.isListening());
        // With false as first argument the duplicate is reported but the listener is not
        // activated, so the count below stays 0.
        EXPECT_TRUE(SingleInstanceGuard::isDuplicate(false, std::string("net.kelvane.probe")));
        EXPECT_FALSE(SingleInstanceGuard::isDuplicate(false, std::string("net.kelvane.other")));
    }
    EXPECT_EQ(activations, 0);
    EXPECT_FALSE(SingleInstanceGuard::isDuplicate(true, std::string("net.kelvane.probe")));  // gone with its listener
}

TEST(StandardWindowAppDelegateTest, LaunchAppliesThePreferredPolicyAndActivates)
{
    TempHome home;
    homeForCandidates = home.path();
    FleetDeskHookC::setHomeCandidatesProvider(&temporaryHomes);

    // Overrides the policy and the closing rule, while the plain delegate further down shows the
    // defaults for both.
    struct Accessory final : StandardWindowAppDelegate {
        using StandardWindowAppDelegate::StandardWindowAppDelegate;
        FleetDeskKit::ActivationPolicy activationPolicy() const override { return FleetDeskKit::ActivationPolicy::accessory; }
        bool terminatesAfterLastWindowClosed() const override { return false; }
    };
    int activations = 0;
    Accessory accessory({{}, [&] { ++activations; }});
    accessory.applicationDidFinishLaunching();
    // The policy is read back from shared state, so each check must follow its own delegate's
    // launch; the regular delegate replaces this value.
    EXPECT_EQ(FleetDeskKit::FleetDeskApply::currentPolicy(), FleetDeskKit::ActivationPolicy::accessory);
    EXPECT_FALSE(accessory.applicationShouldTerminateAfterLastWindowClosed());

    StandardWindowAppDelegate regular({{}, [&] { ++activations; }});
    regular.applicationDidFinishLaunching();
    EXPECT_EQ(FleetDeskKit::FleetDeskApply::currentPolicy(), FleetDeskKit::ActivationPolicy::regular);
    EXPECT_TRUE(regular.applicationShouldTerminateAfterLastWindowClosed());
    // One activation for each of the two launches, whatever the policy.
    EXPECT_EQ(activations, 2);
    EXPECT_EQ(standardWindowSizing(900, 600), (StandardWindowSizing{900, 600, true}));

    // The provider outlives this test, so it is removed before the temporary home goes away.
    FleetDeskHookC::setHomeCandidatesProvider(nullptr);
}
