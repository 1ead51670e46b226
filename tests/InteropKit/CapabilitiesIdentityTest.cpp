/*
 * Checks how the path of an executable leads to the purpose and state root declared for it. The
 * identity comes either from the property list of the app bundle around the executable or from a
 * package-identity.json in the source tree it was built in. The fixture lays out both forms in a
 * temporary home and returns the tool's path, which the tests pass to the lookups. The two sources
 * use different key names, which is why `stringValue` takes one of each.
 */
#include "InteropKit/CapabilitiesIdentity.h"

#include "TempHome.h"

#include "PlatformKit/PropertyList.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace InteropKit;

namespace {

// <home>/Tool.app with a command-line helper and a property list of the given entries.
class CapabilitiesIdentityTest : public ::testing::Test {
protected:
    std::string makeBundle(const nlohmann::json& plist)
    {
        const std::string contents = home.file("Tool.app/Contents");
        PlatformKit::writePropertyList(contents + "/Info.plist", plist);
        TestSupport::writeTestFile(contents + "/Helpers/tool", "#!/bin/sh\n", 0755);
        return contents + "/Helpers/tool";
    }

    // <home>/src with Packaging/package-identity.json and an executable in build/bin.
    std::string makeSourceTree(const nlohmann::json& identity)
    {
        // The identity lies in Packaging and the tool in build/bin, so the lookup has to start
        // from the tool and arrive at src, the folder they share.
        TestSupport::writeTestFile(home.file("src/Packaging/package-identity.json"), identity.dump());
        TestSupport::writeTestFile(home.file("src/build/bin/tool"), "#!/bin/sh\n", 0755);
        return home.file("src/build/bin/tool");
    }

    TestSupport::TempHome home;
};

}  // namespace

TEST_F(CapabilitiesIdentityTest, ReadsPurposeAndStateRootOfTheBundleAroundAHelper)
{
    const std::string helper = makeBundle({{"CFBundleIdentifier", "net.kelvane.tool"},
                                           {"QuorvelPurpose", "Installs the maker's apps"},
                                           {"QuorvelStateRootEnv", "TOOL_STATE_ROOT"}});
    std::filesystem::create_directories(home.file(".local/bin"));
    std::filesystem::create_symlink(helper, home.file(".local/bin/tool"));

    // The link in .local/bin has to give the same answers as the helper itself, so the lookups
    // must resolve links first.
    for (const std::string& path : {helper, home.file(".local/bin/tool")}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(CapabilitiesIdentity::purpose(path), "Installs the maker's apps");
        EXPECT_EQ(CapabilitiesIdentity::stateRoot(path), (Capabilities::StateRoot{"TOOL_STATE_ROOT"}));
        EXPECT_EQ(CapabilitiesIdentity::stringValue(path, "CFBundleIdentifier", "bundle_id"), "net.kelvane.tool");
        EXPECT_EQ(CapabilitiesIdentity::stringValue(path, "Missing", "missing"), std::nullopt);
    }
    EXPECT_EQ(CapabilitiesIdentity::resolveExecutable(home.file(".local/bin/tool")), helper);
    EXPECT_EQ(CapabilitiesIdentity::contentsInfoPlist(helper), home.file("Tool.app/Contents/Info.plist"));
    // Unlike the lookups above, this one takes the path as it stands: the link has no Contents
    // folder around it, so a caller must pass it through `resolveExecutable` first.
    EXPECT_EQ(CapabilitiesIdentity::contentsInfoPlist(home.file(".local/bin/tool")), std::nullopt);
}

TEST_F(CapabilitiesIdentityTest, AnIdentityWithoutStateRootVariableHasNone)
{
    const std::string tool = makeSourceTree({{"purpose", "Checks the fleet"}, {"cli", "tool"}});
    EXPECT_EQ(CapabilitiesIdentity::purpose(tool), "Checks the fleet");
    EXPECT_EQ(CapabilitiesIdentity::stateRoot(tool), std::nullopt);
    // The first key names a property list entry and the second a member of the identity file. In a
    // source tree the second decides, so "cli" yields "tool" whatever the first one says.
    EXPECT_EQ(CapabilitiesIdentity::stringValue(tool, "QuorvelPurpose", "cli"), "tool");
    EXPECT_EQ(CapabilitiesIdentity::packageIdentityURL(tool), home.file("src/Packaging/package-identity.json"));
}

TEST_F(CapabilitiesIdentityTest, AnExecutableOutsideAnyIdentityHasNeither)
{
    TestSupport::writeTestFile(home.file("loose/tool"), "#!/bin/sh\n", 0755);
    // A missing purpose shows as an empty string, while the other two lookups report absence with
    // nullopt.
    EXPECT_EQ(CapabilitiesIdentity::purpose(home.file("loose/tool")), "");
    EXPECT_EQ(CapabilitiesIdentity::stateRoot(home.file("loose/tool")), std::nullopt);
    EXPECT_EQ(CapabilitiesIdentity::stringValue(home.file("loose/tool"), "QuorvelPurpose", "purpose"), std::nullopt);
}

TEST_F(CapabilitiesIdentityTest, TheManifestTakesItsStateRootFromTheRunningExecutable)
{
    // The test program lies in no bundle, so its own manifest has no state root, while
    // the constructor that is given the owned parts keeps the one it is given.
    const Capabilities own("t", "p", "1", "t", {}, {}, {}, {}, {}, {}, {});
    EXPECT_EQ(own.stateRoot, CapabilitiesIdentity::stateRoot());
    EXPECT_EQ(own.stateRoot, std::nullopt);
    const Capabilities owned("t", "p", "1", "t", {}, {}, {}, Capabilities::Owned{{}, {}, {}, {}, Capabilities::StateRoot{"X"}});
    EXPECT_EQ(owned.stateRoot, (Capabilities::StateRoot{"X"}));
}

TEST_F(CapabilitiesIdentityTest, KeyNamesAreThoseOfThePackageIdentity)
{
    // The names are spelled out because bundles and identity files contain them literally.
    // Changing a constant would make entries in files already written impossible to find.
    EXPECT_EQ(CapabilitiesIdentity::purposePlistKey, "QuorvelPurpose");
    EXPECT_EQ(CapabilitiesIdentity::stateRootEnvPlistKey, "QuorvelStateRootEnv");
    EXPECT_EQ(CapabilitiesIdentity::identityPurposeKey, "purpose");
    EXPECT_EQ(CapabilitiesIdentity::identityStateRootEnvKey, "state_root_env");
}
