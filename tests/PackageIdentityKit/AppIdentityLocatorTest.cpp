/*
 * Lays out small bundles and source trees in a temporary home and checks which property list and
 * identity file AppIdentityLocator settles on for a given executable or folder. Two layouts
 * matter: a bundle with Contents/Info.plist, and a source tree with a Packaging folder. The tests
 * write their files first, then call the locator and compare the merged fields and the paths it
 * reports. Paths are compared as plain strings, so the expected ones are built from the same
 * TempHome that the files were written to.
 */
#include "PackageIdentityKit/AppIdentityLocator.h"

#include "TempHome.h"

#include "PlatformKit/PropertyList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace PackageIdentityKit;
using TestSupport::TempHome;
using TestSupport::writeTestFile;
using nlohmann::json;

namespace {

void writePlist(const std::string& path, const json& value)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    PlatformKit::writePropertyList(path, value);
}

/// A tool's source tree: Packaging/{Info.plist, package-identity.json} under `root`.
void writePackaging(const std::string& root)
{
    // The two files disagree about the purpose and the version, so the value found tells which
    // file won: 3.1 comes from the property list, 0.9 from the identity file.
    writePlist(root + "/Packaging/Info.plist",
               json{{"QuorvelPurpose", "source purpose"}, {"CFBundleShortVersionString", "3.1"}, {"CFBundleName", "Tool"}});
    writeTestFile(root + "/Packaging/package-identity.json",
                  R"({"purpose": "identity purpose", "cli": "tool", "display": "Tool Display", "version": "0.9"})");
}

// Nests `depth` folders below `base` and returns the deepest: depth 3 gives base/d0/d1/d2, and
// depth 0 gives `base` itself.
std::string folderWithDepth(const std::string& base, int depth)
{
    std::string folder = base;
    for (int level = 0; level < depth; ++level) {
        folder += "/d" + std::to_string(level);
    }
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace

// The same bundle is approached from its main program, from a helper and through a symbolic link
// outside it. The link has to be resolved, because bin/tool has no bundle above it by its own
// path.
TEST(AppIdentityLocatorTest, ExecutableInsideABundleReadsItsPropertyListAlone)
{
    TempHome home;
    const std::string app = home.file("Tool.app");
    writePlist(app + "/Contents/Info.plist", json{{"QuorvelPurpose", "bundle purpose"}, {"CFBundleIdentifier", "x.tool"}});
    // A decoy: if this file were merged in, cli would be "tool" and packageIdentityURL would be
    // set.
    writeTestFile(app + "/Contents/Resources/package-identity.json", R"({"cli": "tool", "purpose": "ignored"})");
    writeTestFile(app + "/Contents/MacOS/Tool", "", 0755);
    writeTestFile(app + "/Contents/Helpers/tool", "", 0755);
    std::filesystem::create_directories(home.file("bin"));
    std::filesystem::create_symlink(app + "/Contents/Helpers/tool", home.file("bin/tool"));

    for (const std::string& executable : {app + "/Contents/MacOS/Tool", app + "/Contents/Helpers/tool", home.file("bin/tool")}) {
        SCOPED_TRACE(executable);
        const auto identity = AppIdentityLocator::locate(executable);
        ASSERT_TRUE(identity);
        EXPECT_EQ(identity->purpose, "bundle purpose");
        EXPECT_EQ(identity->bundleIdentifier, "x.tool");
        EXPECT_EQ(identity->cli, std::nullopt);
        EXPECT_EQ(identity->packageIdentityURL, std::nullopt);
        EXPECT_EQ(identity->plistURL, app + "/Contents/Info.plist");
    }
    // Without an executable path there is nowhere to start from, and the result is empty rather
    // than an error.
    EXPECT_EQ(AppIdentityLocator::locate(std::nullopt), std::nullopt);
}

// A good Packaging folder lies in the home, above the broken bundle. A search that climbed on
// after failing to read the bundle's list would return that identity, so the empty result shows
// that a bundle ends the search even when its list cannot be parsed.
TEST(AppIdentityLocatorTest, UnreadableBundlePropertyListStopsTheSearch)
{
    TempHome home;
    writePackaging(home.path());
    const std::string app = home.file("Broken.app");
    writeTestFile(app + "/Contents/Info.plist", "this is no property list");
    writeTestFile(app + "/Contents/MacOS/Broken", "", 0755);
    EXPECT_EQ(AppIdentityLocator::locate(app + "/Contents/MacOS/Broken"), std::nullopt);
}

TEST(AppIdentityLocatorTest, BuildProductClimbsToItsSourceTree)
{
    TempHome home;
    const std::string source = home.file("apps/tool");
    writePackaging(source);
    // The product is build/d0/d1/d2/tool, so the climb passes d2, d1, d0 and build before it
    // reaches the folder that holds Packaging.
    const std::string product = folderWithDepth(source + "/build", 3) + "/tool";
    writeTestFile(product, "", 0755);

    const auto identity = AppIdentityLocator::locate(product);
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->purpose, "source purpose");  // the property list wins
    EXPECT_EQ(identity->version, "3.1");
    EXPECT_EQ(identity->display, "Tool Display");    // the identity file wins
    EXPECT_EQ(identity->cli, "tool");
    // sourceURL depends on the entry point: here it is the folder of the executable, where the
    // climb began, while locateApplication below reports the folder it was given.
    EXPECT_EQ(identity->sourceURL, std::filesystem::path(product).parent_path().string());
    EXPECT_EQ(identity->packageIdentityURL, source + "/Packaging/package-identity.json");
    const auto fromFolder = AppIdentityLocator::locateApplication(source);
    ASSERT_TRUE(fromFolder);
    EXPECT_EQ(fromFolder->sourceURL, source);
    EXPECT_EQ(fromFolder->purpose, "source purpose");
}

// The start folder counts towards the twenty-four. At depth 23 the folders d22 to d0 make 23 and
// `near` is the 24th, still looked at; at depth 24 `far` would be the 25th.
TEST(AppIdentityLocatorTest, ClimbReachesTwentyFourFoldersAndNoFurther)
{
    TempHome home;
    writePackaging(home.file("near"));
    EXPECT_TRUE(AppIdentityLocator::climbToPackaging(folderWithDepth(home.file("near"), 23)));
    writePackaging(home.file("far"));
    EXPECT_EQ(AppIdentityLocator::climbToPackaging(folderWithDepth(home.file("far"), 24)), std::nullopt);
    EXPECT_EQ(AppIdentityLocator::packageIdentityURL(folderWithDepth(home.file("far"), 24)), std::nullopt);
}

TEST(AppIdentityLocatorTest, IdentityFileThatIsNoObjectGivesNothing)
{
    TempHome home;
    // This is valid JSON, but an array. Neither the climb nor a direct load accepts it, although
    // the file exists and can be read.
    writeTestFile(home.file("arr/Packaging/package-identity.json"), R"(["cli", "tool"])");
    EXPECT_EQ(AppIdentityLocator::climbToPackaging(home.file("arr")), std::nullopt);
    EXPECT_EQ(AppIdentity::load(std::nullopt, home.file("arr/Packaging/package-identity.json"), std::nullopt), std::nullopt);
}

TEST(AppIdentityLocatorTest, NearestFileStartsFromAFolderOrFromTheFolderOfAFile)
{
    TempHome home;
    writePackaging(home.path());
    // With this second identity file the start folder decides the result: a search from the home
    // itself would meet the outer Packaging/package-identity.json first.
    writeTestFile(home.file("Packaging/Packaging/package-identity.json"), R"({"cli": "inner"})");
    // Given the Packaging folder itself, the search starts inside it and finds the inner file.
    EXPECT_EQ(AppIdentityLocator::packageIdentityURL(home.file("Packaging")),
              home.file("Packaging/Packaging/package-identity.json"));
    // Given a file inside it, the search starts from the file's folder, the same one.
    EXPECT_EQ(AppIdentityLocator::packageIdentityURL(home.file("Packaging/Info.plist")),
              home.file("Packaging/Packaging/package-identity.json"));
    // The inner Packaging folder has no Info.plist of its own; the one found lies in the folder
    // above it.
    EXPECT_EQ(AppIdentityLocator::packagingInfoPlistURL(home.file("Packaging/Packaging/package-identity.json")),
              home.file("Packaging/Info.plist"));
}

TEST(AppIdentityLocatorTest, ApplicationFolderDoesNotClimb)
{
    TempHome home;
    writePackaging(home.path());
    std::filesystem::create_directories(home.file("Plain"));
    // The home above Plain has a Packaging folder, so the empty result shows that an application
    // folder is judged by its own contents and not by its parents'.
    EXPECT_EQ(AppIdentityLocator::locateApplication(home.file("Plain")), std::nullopt);
    writePlist(home.file("Plain.app/Contents/Info.plist"), json{{"CFBundleName", "Plain"}});
    // A list with nothing but CFBundleName is enough for an identity, since displayName() can fall
    // back to it.
    const auto identity = AppIdentityLocator::locateApplication(home.file("Plain.app"));
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->displayName(), "Plain");
    EXPECT_EQ(identity->sourceURL, home.file("Plain.app"));
    // The home succeeds where Plain failed, because Packaging lies directly in it.
    const auto source = AppIdentityLocator::locateApplication(home.path());
    ASSERT_TRUE(source);
    EXPECT_EQ(source->cli, "tool");
}
