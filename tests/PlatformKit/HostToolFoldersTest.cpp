/*
 * Checks the fixed path built for a named tool and the override read from an environment variable,
 * which counts only when it names an executable file.
 */
#include "PlatformKit/HostToolFolders.h"

#include "TempHome.h"

#include <gtest/gtest.h>

using namespace PlatformKit;

TEST(HostToolFoldersTest, CliBinPathIsThePackageManagersFolder)
{
    EXPECT_EQ(HostToolFolders::cliBinPath("helvik"), "/opt/homebrew/bin/helvik");
}

TEST(HostToolFoldersTest, OverridingToolTakesOnlyAnExecutableFile)
{
    TestSupport::TempHome home;
    const std::string tool = home.file("bin/tool");
    const std::string plain = home.file("bin/plain");
    TestSupport::writeTestFile(tool, "#!/bin/sh\nexit 0\n", 0755);
    TestSupport::writeTestFile(plain, "text\n");
    // An unusable override gives nullopt, not an error. The folder case matters because folders
    // normally carry execute bits too, so testing that bit alone would accept one. The bin/../bin
    // case shows that an accepted path comes back unnormalised.
    const struct {
        const char* what;
        EnvironmentMap environment;
        std::optional<std::string> expected;
    } cases[] = {
        {"unset", {{"OTHER_CLI_PATH", tool}}, std::nullopt},
        {"an executable file, taken as given", {{"TOOL_CLI_PATH", home.file("bin/../bin/tool")}},
         home.file("bin/../bin/tool")},
        {"a file without the execute bit", {{"TOOL_CLI_PATH", plain}}, std::nullopt},
        {"a folder", {{"TOOL_CLI_PATH", home.file("bin")}}, std::nullopt},
        {"missing", {{"TOOL_CLI_PATH", home.file("bin/none")}}, std::nullopt},
        {"empty", {{"TOOL_CLI_PATH", ""}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(HostToolFolders::overridingTool(c.environment, "TOOL_CLI_PATH"), c.expected);
    }
}
