/*
 * Checks where command-line tools and application bundles are looked for. The lookup test takes
 * one tool name through a temporary home, from absent to found, changing one condition at a time.
 * The others compare fixed names with literal paths and bundle ids and need no files.
 */
#include "DorvaleCore/DorvalePaths.h"
#include "DorvaleCore/InstalledToolBundles.h"
#include "DorvaleCore/ValidationToolLaunch.h"

#include "TempHome.h"

#include <gtest/gtest.h>

using namespace DorvaleCore;

namespace {

TEST(DorvalePathsTest, LookupFindsOnlyExecutablesInTheStandardFolders)
{
    TestSupport::TempHome home;
    // The name must not exist in a standard folder of the machine running the test, or the first
    // expectation fails.
    const std::string name = "dorvale-lookup-probe-tool";
    EXPECT_EQ(DorvalePaths::lookupCLI(name), std::nullopt);

    TestSupport::writeTestFile(home.file("bin/" + name), "#!/bin/sh\n", 0755);
    home.setEnv("PATH", home.file("bin"));
    EXPECT_EQ(DorvalePaths::lookupCLI(name), std::nullopt) << "PATH is not consulted";

    TestSupport::writeTestFile(home.file(".local/bin/" + name), "#!/bin/sh\n", 0644);
    EXPECT_EQ(DorvalePaths::lookupCLI(name), std::nullopt) << "not executable";

    // Same path and content as before, with only the mode changed from 0644 to 0755, so the
    // execute permission decides the result.
    TestSupport::writeTestFile(home.file(".local/bin/" + name), "#!/bin/sh\n", 0755);
    EXPECT_EQ(DorvalePaths::lookupCLI(name), home.file(".local/bin/" + name));
}

TEST(DorvalePathsTest, BundlePaths)
{
    // With one argument, the bundle name also serves as the executable name.
    EXPECT_EQ(DorvalePaths::applicationMacOSExecutable("Ordwin"), DorvalePaths::ordwinAppBinary());
    EXPECT_EQ(DorvalePaths::ordwinAppBinary(), "/Applications/Ordwin.app/Contents/MacOS/Ordwin");
    EXPECT_EQ(DorvalePaths::applicationMacOSExecutable("Ordwin", "ordwin"),
              "/Applications/Ordwin.app/Contents/MacOS/ordwin");
}

TEST(InstalledToolBundlesTest, NamesAndPathsTable)
{
    struct Case {
        const char* cli;
        std::vector<std::string> paths;
        std::optional<std::string> bundleID;
    };
    // Lookup is case-sensitive: "ordwin" has paths, "Ordwin" has none. Its two equal paths are
    // both kept, and "sentrel" shows that a tool can have paths without a bundle id.
    const std::vector<Case> cases{
        {"probitt", {"/Applications/Probitt.app", "/Applications/probitt.app"}, "kr.varn.probitt"},
        {"ordwin", {"/Applications/Ordwin.app", "/Applications/Ordwin.app"}, "net.kelvane.ordwin"},
        {"sentrel", {"/Applications/Sentrel.app", "/Applications/Sentrel.app"}, std::nullopt},
        {"Ordwin", {}, std::nullopt},
        {"unknown", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cli);
        EXPECT_EQ(InstalledToolBundles::applicationBundlePaths(c.cli), c.paths);
        EXPECT_EQ(InstalledToolBundles::names(c.cli).size(), c.paths.size());
        EXPECT_EQ(ValidationToolLaunch::bundleID(c.cli), c.bundleID);
    }
    // Pins the total, so adding or removing an id fails here even if the table above does not name
    // it.
    EXPECT_EQ(ValidationToolLaunch::bundleIDs().size(), 4u);
}

}  // namespace
