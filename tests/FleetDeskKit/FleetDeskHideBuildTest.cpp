/*
 * Checks the two ways a bundle counts as able to hide its Dock icon: an Info.plist that marks it
 * as a UI element, or a program in Contents/MacOS that contains the hook's routines.
 */
#include "FleetDeskKit/FleetDeskHideBuild.h"

#include "TempHome.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/PropertyList.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace FleetDeskKit;
using TestSupport::TempHome;
using TestSupport::writeTestFile;

TEST(FleetDeskHideBuildTest, ABundleCanHideByItsPlistOrByCarryingTheHook)
{
    TempHome home;
    // This bundle has no Info.plist either, so a missing one simply counts as no mark.
    const std::string plain = home.file("Plain.app");
    writeTestFile(plain + "/Contents/MacOS/Plain", "no routine names here");
    PlatformKit::createDirectories(plain + "/Contents/MacOS/FleetDeskShouldForceAccessory.dir");  // folders are skipped
    EXPECT_FALSE(FleetDeskHideBuild::canHideDockIcon(plain));

    const std::string element = home.file("Element.app");
    PlatformKit::createDirectories(element + "/Contents");
    PlatformKit::writePropertyList(element + "/Contents/Info.plist", {{"LSUIElement", "1"}});
    EXPECT_TRUE(FleetDeskHideBuild::canHideDockIcon(element));  // no Contents/MacOS needed

    const std::string noMacOS = home.file("Empty.app");
    PlatformKit::createDirectories(noMacOS + "/Contents");
    // The key is present but "0", so its value decides, and the absent Contents/MacOS must give
    // false.
    PlatformKit::writePropertyList(noMacOS + "/Contents/Info.plist", {{"LSUIElement", "0"}});
    EXPECT_FALSE(FleetDeskHideBuild::canHideDockIcon(noMacOS));

    // A real program that links the kit carries the hook's routines.
    const std::string built = home.file("Built.app");
    PlatformKit::createDirectories(built + "/Contents/MacOS");
    // Without an Info.plist here, only the copied program's content can make the answer true.
    std::filesystem::copy_file(FLEET_DESK_FIXTURE_PATH, built + "/Contents/MacOS/Built");
    EXPECT_TRUE(FleetDeskHideBuild::canHideDockIcon(built));
}
