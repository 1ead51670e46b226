// The fake child's own contract: later tests of every module rely on it.
#include "TempHome.h"

#include "CommandKit/CommandKitSync.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

using namespace CommandKit;

namespace {

const std::string fakeTool = FAKE_TOOL_PATH;

class FakeToolTest : public ::testing::Test {
protected:
    // Takes the name without its prefix: fake("EXIT", "9") sets FAKE_TOOL_EXIT.
    void fake(const std::string& name, const std::optional<std::string>& value) { home.setEnv("FAKE_TOOL_" + name, value); }

    TestSupport::TempHome home;
};

TEST_F(FakeToolTest, ScriptReplaysTheLongestMatchingPrefix)
{
    const std::string folder = home.file("script");
    TestSupport::writeTestFile(folder + "/list.out", "list output");
    TestSupport::writeTestFile(folder + "/list_apps.out", "apps output");
    TestSupport::writeTestFile(folder + "/list_apps.err", "apps warning");
    TestSupport::writeTestFile(folder + "/list_apps.code", "3\n");
    TestSupport::writeTestFile(folder + "/default.out", "default output");
    fake("SCRIPT", folder);
    // The first case has no list_apps_json files, so it falls back to list_apps, whose code file
    // "3\n" must read as 3 despite the line break. "list tools" falls back to list, where the
    // absent .err and .code files mean empty and 0.
    const struct {
        std::vector<std::string> arguments;
        CommandResult expected;
    } cases[] = {
        {{"list", "apps", "--json"}, {"apps output", "apps warning", 3}},
        {{"list", "tools"}, {"list output", "", 0}},
        {{"status"}, {"default output", "", 0}},
        {{}, {"default output", "", 0}},
    };
    for (const auto& testCase : cases) {
        // The argument counts 3, 2, 1 and 0 differ, so the count alone names the failing case.
        SCOPED_TRACE(testCase.arguments.size());
        EXPECT_EQ(CommandKitSync::run(fakeTool, testCase.arguments), testCase.expected);
    }
    // Set only after the loop, as it would replace the codes 3 and 0 expected there.
    fake("EXIT", "9");  // overrides the script's code
    EXPECT_EQ(CommandKitSync::run(fakeTool, {"list", "apps"}).exitCode, 9);
}

TEST_F(FakeToolTest, ArgumentsAreCommandsWithoutEnvironment)
{
    const auto start = std::chrono::steady_clock::now();
    // Commands run from left to right, and "never" would show up in the output if exit did not end
    // the run.
    EXPECT_EQ(CommandKitSync::run(fakeTool, {"stdout", "a", "stderr", "b", "sleep", "0.2", "exit", "4", "stdout", "never"}),
              (CommandResult{"a", "b", 4}));
    // Only a lower bound, so a slow machine cannot fail it.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_EQ(CommandKitSync::run(fakeTool, {"bogus", "1"}).exitCode, 2);
}

TEST_F(FakeToolTest, PrintsRequestedVariables)
{
    fake("PRINT_ENV", "FAKE_SET,FAKE_UNSET");
    home.setEnv("FAKE_SET", "value with spaces");
    // Unset explicitly, so a value inherited from the caller's environment cannot change the
    // result.
    home.setEnv("FAKE_UNSET", std::nullopt);
    EXPECT_EQ(CommandKitSync::run(fakeTool, {}).stdout, "FAKE_SET=value with spaces\nFAKE_UNSET unset\n");
}

}  // namespace
