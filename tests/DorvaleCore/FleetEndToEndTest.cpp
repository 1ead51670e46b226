/*
 * Drives the lifecycle service through list, install, list and uninstall with a real child process
 * and real files in a temporary home. A shell script plays the build tool, and the service finds
 * it through the lookup function passed in. Each step depends on the files the step before left
 * behind, so the order cannot change.
 */
#include "DorvaleCore/AppLifecycleService.h"

#include "CommandKit/ProcessCommandRunner.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Json.h"

#include "ChildProcess.h"
#include "FleetFixture.h"
#include "ServiceFixture.h"
#include "TempHome.h"

#include <gtest/gtest.h>

using namespace DorvaleCore;

namespace {

// The whole developer round in a temporary home: a monorepo, an old bundle in
// ~/Applications, and a build tool that installs the source's version.
TEST(FleetEndToEndTest, ListInstallListUninstall)
{
    TestSupport::TempHome home;
    const std::string root = home.file("mono");
    const std::string applications = home.file("Applications");
    FleetFixture::writeApp(root, "pendrel-tarko",
                           {{"CFBundleDisplayName", "Pendrel"},
                            {"CFBundleShortVersionString", "2.0"},
                            {"CFBundleIdentifier", "net.kelvane.pendrel"}});
    // The installed version 1.0 is below the source's 2.0, and the build is a Unix time well
    // before the source files were written. The first listing therefore shows both a version
    // update and a stale source.
    const std::string bundle = FleetFixture::writeBundle(
        applications, "Pendrel", {{"CFBundleShortVersionString", "1.0"}, {"CFBundleVersion", "1700000000"}});
    const std::string ordwin = home.file("bin/ordwin");
    // The script exits with 64 unless it gets exactly "install pendrel-tarko release", so a pass
    // proves that the short id "pendrel" was expanded. It then rewrites the installed property
    // list with version 2.0 and the current time as the build, and its one line of output becomes
    // the log. Mode 0755 lets it be run.
    TestSupport::writeTestFile(
        ordwin,
        "#!/bin/sh\n"
        "[ \"$1 $2 $3\" = 'install pendrel-tarko release' ] || exit 64\n"
        "printf '<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
        "<key>CFBundleShortVersionString</key><string>2.0</string>"
        "<key>CFBundleVersion</key><string>%s</string></dict></plist>' \"$(date +%s)\" "
        "> \"$HOME/Applications/Pendrel.app/Contents/Info.plist\"\n"
        "echo built pendrel 2.0\n",
        0755);

    CommandKit::ProcessCommandRunner runner;
    DorvaleCoreTest::FakeWorkspace workspace;
    // The lookup knows only "ordwin", so a request for any other tool finds nothing.
    const AppLifecycleService service(
        runner, LibraryCatalog(root, std::vector<std::string>{applications}),
        [&](const std::string& word) { return word == "ordwin" ? std::optional(ordwin) : std::nullopt; }, workspace,
        home.file("Ordwin.app/Contents/MacOS/Ordwin"));

    // Checks with EXPECT because ASSERT cannot be used in a function that returns a value. An
    // empty list yields a default app, so `front` is never called on it.
    const auto only = [&] {
        const auto status = service.list();
        EXPECT_EQ(status.catalogSource, "monorepo+local");
        EXPECT_EQ(status.apps.size(), 1u);
        return status.apps.empty() ? VarnLibraryApp{} : status.apps.front();
    };

    const VarnLibraryApp before = only();
    EXPECT_TRUE(before.installed);
    EXPECT_EQ(before.installPath, bundle);
    EXPECT_EQ(before.installedVersion, "1.0");
    EXPECT_TRUE(before.versionUpdate);
    EXPECT_TRUE(before.sourceStale);
    EXPECT_TRUE(before.updateAvailable);

    const auto installed = service.install("pendrel", "release");
    EXPECT_TRUE(installed.ok) << installed.message;
    EXPECT_EQ(installed.log, "built pendrel 2.0\n");

    // The fresh build time clears the stale flag and version 2.0 clears the version flag, so no
    // update is left to offer.
    const VarnLibraryApp after = only();
    EXPECT_EQ(after.installedVersion, "2.0");
    EXPECT_FALSE(after.versionUpdate);
    EXPECT_FALSE(after.sourceStale);
    EXPECT_FALSE(after.updateAvailable);

    // The uninstall runs in a child process, so its result comes back as JSON text and is decoded
    // below.
    const std::string trashed = TestSupport::inChildProcess(
        [&] { return PlatformKit::writeJson(service.uninstall("Pendrel", true).toJson()); });
    const auto uninstalled = VarnLifecycleResult::fromJson(PlatformKit::parseJson(trashed));
    EXPECT_TRUE(uninstalled.ok) << uninstalled.message;
    EXPECT_EQ(uninstalled.log, bundle);
    // The bundle must be moved to the trash with its contents, not deleted.
    EXPECT_TRUE(PlatformKit::fileExists(home.file(".local/share/Trash/files/Pendrel.app/Contents/Info.plist")));

    // The row stays in the list because the source is still in the monorepo; only its installed
    // state is gone.
    const VarnLibraryApp gone = only();
    EXPECT_FALSE(gone.installed);
    EXPECT_EQ(gone.installPath, std::nullopt);
}

}  // namespace
