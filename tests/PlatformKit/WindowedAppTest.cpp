/*
 * Lays out small bundles in a temporary home and asks isWindowedAppExecutable about paths in and
 * around them. A path counts when it lies in Contents/MacOS of an .app folder whose Info.plist
 * names a bundle identifier. The executables are never created, so the answers cannot depend on
 * their existence.
 */
#include "PlatformKit/WindowedApp.h"

#include "TempHome.h"

#include <gtest/gtest.h>

using namespace PlatformKit;
using TestSupport::TempHome;
using TestSupport::writeTestFile;

namespace {

// The entry is inserted as raw XML. An empty one leaves a valid property list that lacks the
// identifier.
std::string infoPlist(const std::string& identifierEntry)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict><key>CFBundleExecutable</key><string>Tool</string>)" +
           identifierEntry + "</dict></plist>";
}

}  // namespace

TEST(WindowedAppTest, OnlyTheMainExecutableOfAnIdentifiedBundleCounts)
{
    TempHome home;
    const std::string app = home.file("Tool.app");
    writeTestFile(app + "/Contents/Info.plist", infoPlist("<key>CFBundleIdentifier</key><string>net.example.tool</string>"));
    const std::string bare = home.file("Bare.app");
    writeTestFile(bare + "/Contents/Info.plist", infoPlist(""));
    const std::string notApp = home.file("Tool.bundle");
    // This one has an identifier, so the folder's ending is what rules it out.
    writeTestFile(notApp + "/Contents/Info.plist", infoPlist("<key>CFBundleIdentifier</key><string>x</string>"));

    struct Case {
        std::string executable;
        bool windowed;
    };
    const Case cases[] = {
        {app + "/Contents/MacOS/Tool", true},
        {app + "/Contents/Helpers/tool", false},
        {app + "/Contents/Resources/Tool", false},
        {bare + "/Contents/MacOS/Tool", false},    // no bundle identifier
        {notApp + "/Contents/MacOS/Tool", false},  // not an application bundle
        {home.file("MacOS/Tool"), false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.executable);
        EXPECT_EQ(isWindowedAppExecutable(c.executable), c.windowed);
    }
    EXPECT_FALSE(isRunningAsWindowedApp());
}
