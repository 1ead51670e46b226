/*
 * Lays out folders under two roots and checks that applicationBundleWithIdentifier returns the
 * .app folder whose Info.plist carries the wanted identifier. Roots are tried in the order given,
 * which decides between duplicates.
 */
#include "PlatformKit/ApplicationBundles.h"

#include "PlatformKit/PropertyList.h"

#include "TempHome.h"

#include <gtest/gtest.h>

using namespace PlatformKit;

TEST(ApplicationBundlesTest, FindsTheBundleByIdentifierInRootOrder)
{
    TestSupport::TempHome home;
    const auto bundle = [&](const std::string& path, const std::string& identifier) {
        writePropertyList(home.file(path + "/Contents/Info.plist"), {{"CFBundleIdentifier", identifier}});
    };
    // Both roots hold this identifier, so Zed.app has to win by the place of its root; its name
    // plays no part.
    bundle("first/Zed.app", "net.kelvane.helvik");
    bundle("second/Helvik.app", "net.kelvane.helvik");
    bundle("second/Other.app", "net.kelvane.other");
    bundle("second/NotAnApp", "net.kelvane.plain");
    // A list that cannot be parsed must not end the search of the root it lies in.
    TestSupport::writeTestFile(home.file("second/Broken.app/Contents/Info.plist"), "not a property list");

    // The first root does not exist and has to be passed over.
    const std::vector<std::string> roots = {home.file("missing"), home.file("first"), home.file("second")};
    EXPECT_EQ(applicationBundleWithIdentifier("net.kelvane.helvik", roots), home.file("first/Zed.app"));
    EXPECT_EQ(applicationBundleWithIdentifier("net.kelvane.other", roots), home.file("second/Other.app"));
    EXPECT_EQ(applicationBundleWithIdentifier("net.kelvane.plain", roots), std::nullopt) << "not an .app folder";
    // Identifiers are compared with their case, and an empty one matches no bundle.
    EXPECT_EQ(applicationBundleWithIdentifier("NET.KELVANE.OTHER", roots), std::nullopt);
    EXPECT_EQ(applicationBundleWithIdentifier("", roots), std::nullopt);
}
