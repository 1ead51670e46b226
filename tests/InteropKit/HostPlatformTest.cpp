/*
 * Checks that a CLI name is appended to the Homebrew bin folder byte for byte, and that the
 * standard folders and the PATH prefix built from them are worked out from the current home folder
 * on each call.
 */
#include "InteropKit/HostPlatform.h"

#include "TempHome.h"

#include <gtest/gtest.h>

using namespace InteropKit;

TEST(HostPlatformTest, CliBinPathAppendsTheNameUnchanged)
{
    const std::pair<std::string, std::string> cases[] = {
        {"tool", "/opt/homebrew/bin/tool"},
        {"", "/opt/homebrew/bin/"},
        {" spaced ", "/opt/homebrew/bin/ spaced "},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(HostPlatform::cliBinPath(name), expected);
    }
}

TEST(HostPlatformTest, StandardBinPathsFollowTheHomeFolderOnEveryCall)
{
    std::vector<std::string> first;
    {
        TestSupport::TempHome home;
        first = HostPlatform::standardBinPaths();
        EXPECT_EQ(first, (std::vector<std::string>{"/opt/homebrew/bin", "/usr/local/bin", home.path() + "/.local/bin"}));
        EXPECT_EQ(HostPlatform::pathPrefix(), "/opt/homebrew/bin:/usr/local/bin:" + home.path() + "/.local/bin");
    }
    TestSupport::TempHome other;
    // The first TempHome is gone by now, so a list remembered from the earlier call would still
    // name its folder.
    EXPECT_NE(HostPlatform::standardBinPaths(), first);
    EXPECT_EQ(HostPlatform::standardBinPaths().back(), other.path() + "/.local/bin");
}
