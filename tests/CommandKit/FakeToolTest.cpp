// The fake child's own contract: later tests of every module rely on it.
#include "ChildTestSupport.h"

#include "CommandKit/CommandKitSync.h"

#include <gtest/gtest.h>

using namespace CommandKit;
using namespace CommandKitTests;

namespace {

class FakeToolTest : public ChildProcessFixture {};

TEST_F(FakeToolTest, ScriptReplaysTheLongestMatchingPrefix)
{
    const std::string folder = home.file("script");
    // Script files are named after the leading arguments joined by underscores. For list apps
    // --json the longest match is list_apps, which wins over list; default answers when no prefix
    // matches, also when there are no arguments.
    TestSupport::writeTestFile(folder + "/list.out", "list output");
    TestSupport::writeTestFile(folder + "/list_apps.out", "apps output");
    TestSupport::writeTestFile(folder + "/list_apps.err", "apps warning");
    TestSupport::writeTestFile(folder + "/list_apps.code", "3\n");
    TestSupport::writeTestFile(folder + "/default.out", "default output");
    fake("SCRIPT", folder);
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
        SCOPED_TRACE(testCase.arguments.size());
        EXPECT_EQ(CommandKitSync::run(fakeTool, testCase.arguments), testCase.expected);
    }
    fake("EXIT", "9");  // overrides the script's code
    // The script alone would give 3 here, as in the first case above.
    EXPECT_EQ(CommandKitSync::run(fakeTool, {"list", "apps"}).exitCode, 9);
}

TEST_F(FakeToolTest, ArgumentsAreCommandsWithoutEnvironment)
{
    const Stopwatch stopwatch;
    // Arguments are read as pairs of command and value and carried out in order, so exit 4 ends
    // the child before the last pair prints.
    EXPECT_EQ(CommandKitSync::run(fakeTool, {"stdout", "a", "stderr", "b", "sleep", "0.2", "exit", "4", "stdout", "never"}),
              (CommandResult{"a", "b", 4}));
    EXPECT_GE(stopwatch.seconds(), 0.2);
    // An unknown command ends the child with code 2.
    EXPECT_EQ(CommandKitSync::run(fakeTool, {"bogus", "1"}).exitCode, 2);
}

TEST_F(FakeToolTest, PrintsRequestedVariables)
{
    // Names are split at the comma and printed one per line in the order given; an unset variable
    // gets its own wording, without an equals sign.
    fake("PRINT_ENV", "FAKE_SET,FAKE_UNSET");
    home.setEnv("FAKE_SET", "value with spaces");
    home.setEnv("FAKE_UNSET", std::nullopt);
    EXPECT_EQ(CommandKitSync::run(fakeTool, {}).stdout, "FAKE_SET=value with spaces\nFAKE_UNSET unset\n");
}

}  // namespace
