/*
 * Checks how a bundle finds and reads its Info.plist, both in an application, where it lies under
 * Contents, and in a flat bundle, where it lies at the top. The file is read again on each query,
 * so one bundle object follows changes on disk.
 */
#include "LocalizationKit/Bundle.h"

#include "TempHome.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/PropertyList.h"

#include <gtest/gtest.h>

#include <string>

using namespace LocalizationKit;
using TestSupport::TempHome;
using TestSupport::writeTestFile;

TEST(BundleTest, ReadsTheInformationDictionaryOfApplicationAndFlatBundlesAfresh)
{
    TempHome home;
    const std::string app = home.file("Tool.app");
    PlatformKit::createDirectories(app + "/Contents/MacOS");
    PlatformKit::writePropertyList(app + "/Contents/Info.plist",
                                   {{"CFBundleIdentifier", "net.kelvane.tool"}, {"LSUIElement", 1}});
    // Tool itself is not written, just its folder, so the bundle is found without the executable
    // being there.
    const Bundle appBundle = Bundle::forExecutable(app + "/Contents/MacOS/Tool");
    EXPECT_EQ(appBundle.bundleIdentifier(), "net.kelvane.tool");
    EXPECT_EQ(appBundle.infoValue("LSUIElement"), nlohmann::json(1));
    EXPECT_EQ(appBundle.infoString("LSUIElement"), std::nullopt);  // a number is not a text
    EXPECT_EQ(appBundle.infoValue("FXFeedURL"), std::nullopt);

    // appBundle is kept while its file is replaced. The identifier treats the empty text as none,
    // whereas infoString returns it unchanged.
    PlatformKit::writePropertyList(app + "/Contents/Info.plist", {{"CFBundleIdentifier", ""}});
    EXPECT_EQ(appBundle.bundleIdentifier(), std::nullopt);  // empty counts as none, read anew
    EXPECT_EQ(appBundle.infoString("CFBundleIdentifier"), "");

    const std::string flat = home.file("Kit.bundle");
    writeTestFile(flat + "/Info.plist", "not a property list");
    // A file that cannot be parsed gives an empty dictionary, and opening the bundle still
    // succeeds.
    EXPECT_TRUE(Bundle::open(flat)->infoDictionary().empty());
    PlatformKit::writePropertyList(flat + "/Info.plist", {{"CFBundleIdentifier", "net.kelvane.kit"}});
    EXPECT_EQ(Bundle::open(flat)->bundleIdentifier(), "net.kelvane.kit");
}
